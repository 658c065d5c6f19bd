/*
 * Shows the session's messages live and saves them on request. The constructor first copies the
 * entries already in the journal, then follows its signal, so one append routine serves both old
 * and new lines. Saving goes through the journal itself, which writes its own entries and not the
 * text of the window.
 */
#include "app/journal_window.h"

#include "app/dialogs.h"
#include "app/file_names.h"
#include "app/message_journal.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace grivo {

JournalWindow::JournalWindow(MessageJournal& journal, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), journal_(journal), dialogs_(dialogs) {
    setObjectName("Journal");
    setWindowTitle("Journal des messages");
    Journal_texte = new QPlainTextEdit(this);
    Journal_texte->setObjectName("Journal_texte");
    Journal_texte->setReadOnly(true);
    Journal_texte->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Journal_texte->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Journal_enregistrer = new QPushButton("Enregistrer sous...", this);
    Journal_enregistrer->setObjectName("Journal_enregistrer");
    auto* fermer = new QPushButton("Fermer", this);
    fermer->setObjectName("Journal_fermer");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Journal_enregistrer);
    buttons->addWidget(fermer);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Journal_texte);
    layout->addLayout(buttons);
    resize(640, 320);

    // Replayed before the connection below is made: each past entry is shown once, and later ones
    // arrive by the signal.
    for (const JournalEntry& e : journal.entries())
        append(QString::fromStdString(journal_line(e)), e.kind == JournalKind::Defaut);
    connect(&journal, &MessageJournal::added, this, &JournalWindow::append);
    connect(Journal_enregistrer, &QPushButton::clicked, this, &JournalWindow::enregistrerSous);
    // Closing only hides the window, as it is not set to delete itself. It goes on receiving lines
    // and shows them when opened again.
    connect(fermer, &QPushButton::clicked, this, &QWidget::close);
}

void JournalWindow::ouvrir() {
    show();
    raise();
    activateWindow();
}

void JournalWindow::append(const QString& line, bool fault) {
    QScrollBar* bar = Journal_texte->verticalScrollBar();
    // Must be read before the insertion, which raises the maximum and would make a view at the end
    // look scrolled back.
    const bool atEnd = bar->value() == bar->maximum();
    QTextCharFormat format;
    format.setForeground(fault ? QColor(178, 0, 0) : palette().color(QPalette::Text));
    // A cursor of its own, so that the operator's selection and caret are not used for the
    // insertion.
    QTextCursor cursor(Journal_texte->document());
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the block an empty document already has; a new block there would
    // leave a blank line on top.
    if (!Journal_texte->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(line, format);
    if (atEnd) bar->setValue(bar->maximum()); // follows the newest unless the operator scrolled
}

void JournalWindow::enregistrerSous() {
    const auto path = dialogs_.saveFile("journal.txt", "Texte (*.txt)|*.txt|Tous (*.*)|*.*|");
    // No path means the dialog was cancelled, and nothing is written or reported.
    if (!path) return;
    // On failure the journal also adds a note of its own, which appears in this window through the
    // signal.
    if (!journal_.enregistrer(path_bytes(*path)))
        dialogs_.message(QString("Impossible d'enregistrer le journal dans %1").arg(*path));
}

} // namespace grivo
