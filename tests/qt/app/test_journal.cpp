// The message journal: every service and fault message with its time, the window under
// "Fenêtre", the file saved beside the context file at a fault stop and kept up to date until
// the run goes on.

#include "app/journal_window.h"
#include "app/message_journal.h"
#include "app/run_progress.h"
#include "window_parts.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace grivo;

namespace {

// Members are destroyed in reverse order, so the window goes first, while the scripted dialogs it
// was given by address and the temporary folder it works in still exist. Keep `f` last.
struct JournalSession {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Form1 f{dir.path().toStdString()};
    JournalSession() {
        f.setDialogs(&dialogs);
        // An empty terminator, so that closing the window cannot end the test process.
        f.exitSequence->terminator = [] {};
    }
    QString journalFile() const { return dir.filePath("Perfo_en_cours.journal.txt"); }
    // A file that cannot be opened reads as empty, just like an empty file, so the tests that need
    // a file to be absent ask QFile::exists instead.
    QByteArray read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The kind fills a column of eight characters, then one space precedes the text. "Service" and
// "Message" have seven letters and are written here without their padding: their second space
// falls into the final ".*", so this pattern does not check it. The exact spacing is compared in
// the fault stop test below.
const QRegularExpression
    kLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  (Service|Défaut  |Message|Note    ) .*$)");

} // namespace

TEST(Journal, EveryMessageOfBothLinesWithItsTimeInTheWindow) {
    JournalSession s;
    // Over 200 characters, so that any shortening on the way to the journal or its window would
    // show.
    const QString longMessage = QString("Défaut de positionnement ") + QString(200, 'x');
    s.f.messages->service("Perforation en cours");
    s.f.messages->fault(longMessage);
    s.f.messages->service("Contexte sauvegardé - Cliquer Continuer pour reprendre");
    // The lines keep only the last text; the journal keeps them all, whole.
    ASSERT_EQ(s.f.journal->entries().size(), 3u);
    // Entries keep the order of arrival: index 1 is the fault sent between the two service
    // messages.
    EXPECT_EQ(s.f.journal->entries()[1].kind, JournalKind::Defaut);
    EXPECT_EQ(QString::fromStdString(s.f.journal->entries()[1].text), longMessage);

    // Opened only after the three messages, so the window must fill itself from entries that
    // already exist.
    s.f.menus->journal_messages->trigger();
    ASSERT_TRUE(s.f.Journal->isVisible());
    EXPECT_EQ(s.f.Journal->windowTitle(), "Journal des messages");
    const QStringList lines = s.f.Journal->Journal_texte->toPlainText().split('\n');
    // Three entries give exactly three lines, so the window's text has no line break at its end;
    // one would add an empty fourth item. The assertion also protects the access to lines[1].
    ASSERT_EQ(lines.size(), 3);
    for (const QString& l : lines)
        EXPECT_TRUE(kLine.match(l).hasMatch()) << l.toStdString();
    EXPECT_TRUE(lines[1].endsWith(longMessage));
    // Sent while the window is open: the new entry must appear at the end without opening it
    // again.
    s.f.messages->service("Perforation terminée");
    EXPECT_TRUE(s.f.Journal->Journal_texte->toPlainText().endsWith("Perforation terminée"));

    // "Enregistrer sous..." writes the whole journal where the operator says.
    const QString chosen = s.dir.filePath("mon_journal.txt");
    // The answer has to be queued before the click, since the click is what asks for the file
    // name.
    s.dialogs.saveAnswers.push_back(chosen);
    s.f.Journal->Journal_enregistrer->click();
    EXPECT_EQ(QString::fromUtf8(s.read(chosen)), s.f.journal->text());
}

// Five calls leave four entries. The first empty fault follows a real one and is logged as a
// cleared line, while the second changes nothing and adds no entry. The end-of-run text sent to
// the fault line is kept as a plain message, not as a fault.
TEST(Journal, TheNormalEndIsNoFaultAndFaultsAreRed) {
    JournalSession s;
    s.f.messages->fault("Erreur cycle de perforation");
    s.f.messages->fault(QString()); // RAZ
    s.f.messages->fault(QString()); // nothing more to tell
    s.f.messages->service("Perforation terminée");
    s.f.messages->fault("Perforation terminée");
    const auto& e = s.f.journal->entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].kind, JournalKind::Defaut);
    EXPECT_EQ(e[1].kind, JournalKind::Message);
    EXPECT_EQ(e[1].text, "(ligne des défauts effacée)");
    EXPECT_EQ(e[2].kind, JournalKind::Service);
    EXPECT_EQ(e[3].kind, JournalKind::Message);
    EXPECT_EQ(e[3].text, "Perforation terminée");

    // In the window only the fault is red.
    s.f.menus->journal_messages->trigger();
    QTextBlock block = s.f.Journal->Journal_texte->document()->firstBlock();
    std::vector<bool> red;
    // Each entry is one text block, and the colour of its first fragment stands for the whole
    // line.
    for (; block.isValid(); block = block.next())
        red.push_back(block.begin().fragment().charFormat().foreground().color() ==
                      QColor(178, 0, 0));
    EXPECT_EQ(red, (std::vector<bool>{true, false, false, false}));
}

// What decides is the first argument of runPaused: false writes no file, true does. From then on
// each new message reaches the file, until runResumed stops the updates.
TEST(Journal, SavedBesideTheContextFileAtAFaultStopUntilTheRunGoesOn) {
    JournalSession s;
    s.f.messages->service("Perforation en cours");
    EXPECT_FALSE(QFile::exists(s.journalFile()));
    emit s.f.progress->runPaused(false, QString()); // the operator's pause: no file
    EXPECT_FALSE(QFile::exists(s.journalFile()));

    // The signal comes before the two messages that describe the fault, so they are in the file
    // only if it is written again after the stop.
    emit s.f.progress->runPaused(true, "Défaut poinçon");
    s.f.messages->fault("Défaut poinçon");
    s.f.messages->service("Défaut poinçon - Contexte sauvegardé");
    const QByteArray saved = s.read(s.journalFile());
    // One line each for the message sent before the stop and the two sent after it: the pause
    // signal adds no entry of its own, and the last line also ends with a line break.
    EXPECT_EQ(saved.count('\n'), 3);
    EXPECT_TRUE(saved.contains("Défaut   Défaut poinçon\n"));
    EXPECT_TRUE(saved.endsWith("Service  Défaut poinçon - Contexte sauvegardé\n"));

    emit s.f.progress->runResumed();
    s.f.messages->service("Perforation en cours");
    EXPECT_EQ(s.read(s.journalFile()), saved); // the file is the fault's
}

TEST(Journal, AJournalThatCannotBeSavedSaysSoInTheJournalOnly) {
    JournalSession s;
    const QString service = s.f.messages->serviceText();
    // The folder "absent" was never created, so the file cannot be opened for writing. The call
    // reports this by returning false and by adding a note as the last entry.
    EXPECT_FALSE(s.f.journal->enregistrer(s.dir.filePath("absent/journal.txt").toStdString()));
    ASSERT_FALSE(s.f.journal->entries().empty());
    EXPECT_EQ(s.f.journal->entries().back().kind, JournalKind::Note);
    EXPECT_NE(s.f.journal->entries().back().text.find("Journal non enregistré"), std::string::npos);
    EXPECT_EQ(s.f.messages->serviceText(), service); // the message lines are not touched
}
