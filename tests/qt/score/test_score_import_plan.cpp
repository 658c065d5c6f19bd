// What the window shows after opening a MIDI file: the punch list and its stops, the bounds,
// the service message, the notes the scale lacks, too many entries, and a reader failure.

#include "import_session.h"

#include "run/run_state_keeper.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {
// Design settings (10 motor steps of 0.083 mm, 60 mm/s, punch 3 mm): a note from 1000 ms
// lasting 500 ms is the slot 74 to 107 with stops every 3 punch steps between.
QStringList slot_74_107(const QString& note) {
    QStringList out{"0000074 " + note + " NOTE 0000107"};
    // The stops are 77, 80 and so on to 104, ten in all, padded to seven digits: 77 gives "0000077
    // ##### PASY". With the opening and closing entries the slot makes 12 lines.
    for (int stop = 77; stop <= 104; stop += 3)
        out << QString("%1 ##### PASY").arg(stop, 7, 10, QChar('0'));
    // The space after NTOF is part of the entry, and the comparisons are exact.
    out << "0000107 " + note + " NTOF ";
    return out;
}

// Writes the file, queues it as the dialog's answer and runs the opening handler. The conversion
// is over when the call returns, so callers can check the window at once.
QString open_one(ImportSession& s, const QString& name, const std::string& bytes) {
    const QString path = s.write(name, bytes);
    s.dialogs.openAnswers.push_back({path});
    s.f.scoreImport->Ouvre_midi_Click();
    return path;
}
} // namespace

TEST(ScoreImportPlan, WorkedExampleThroughTheMenu) {
    ImportSession s;
    Form1& f = s.f;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const std::string bytes = chord({60});
    const QString path = s.write("exemple.mid", bytes);
    s.dialogs.openAnswers.push_back({path});
    // Both flags start true so that the false expected at the end proves the opening clears them.
    f.v.FinModifiee = true;
    f.v.ModeSimulation = true;

    // What the window shows while the handler waits, and a second start meanwhile.
    struct During {
        // The starting values differ from what is expected during the wait, so a field that was
        // never filled cannot pass for a good one.
        bool seen = false;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        QString message;
        bool perforer = true;
        int gaugeMax = 0, gaugeValue = 0;
    } during;
    // The timer is armed before the menu is triggered and fires when the handler lets events run.
    // The lambda therefore sees the window in the middle of the conversion.
    QTimer::singleShot(0, &f, [&] {
        during.seen = true;
        if (const QCursor* c = QApplication::overrideCursor()) during.cursor = c->shape();
        during.message = f.Frame3->Label_defautP->text();
        during.perforer = f.Frame3->Command11->isEnabled();
        during.gaugeMax = f.Frame3->gauge1->maximum();
        during.gaugeValue = f.Frame3->gauge1->value();
        // The path is queued again so that a second start, if it were not ignored, would have a
        // file to open. The single filter recorded below shows that it never reached the dialog.
        s.dialogs.openAnswers.push_back({path});
        f.scoreImport->Ouvre_midi_Click(); // ignored: one is running
    });
    // The action must be enabled, since a disabled one ignores trigger().
    f.menus->Ouvre_midi->setEnabled(true);
    f.menus->Ouvre_midi->trigger();

    // If the timer did not fire during the handler, the values below would only be the defaults,
    // so the test stops here.
    ASSERT_TRUE(during.seen);
    EXPECT_EQ(during.cursor, Qt::WaitCursor);
    EXPECT_EQ(during.message, "Analyse et conversion du fichier Midi");
    EXPECT_FALSE(during.perforer);
    EXPECT_EQ(during.gaugeMax, int(bytes.size()) + 101);
    // At that moment the gauge is 100 short of its maximum, already past the file's size in bytes.
    EXPECT_EQ(during.gaugeValue, int(bytes.size()) + 1);
    EXPECT_EQ(s.dialogs.filters.size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    EXPECT_EQ(items(f.Frame3->List3), slot_74_107("00060"));
    // The second list holds the ten stops alone: mid(1, 10) drops the NOTE entry at the front and
    // the NTOF at the back.
    EXPECT_EQ(items(f.Frame3->List5), slot_74_107("00060").mid(1, 10));
    EXPECT_EQ(s.valeurs().PunchList.size(), 12u);
    EXPECT_EQ(QString::fromStdString(s.valeurs().PunchList.entry(11)), "0000107 00060 NTOF ");
    EXPECT_EQ(f.Frame3->Label9->text(), " 12");
    EXPECT_EQ(f.Frame3->gauge1->maximum(), 10);
    EXPECT_EQ(f.Frame3->gauge1->value(), 0);

    // E = 107 punch steps of 13.8333 ms: 1480 ms of music, 0.0888 m of cardboard.
    EXPECT_EQ(f.Frame3->Label_defautP->text(),
              "Prêt à perforer - Durée: 0 mn 01 s - Longueur carton: 0,09 m");
    EXPECT_EQ(f.Frame3->Text7->text(), "0");
    EXPECT_EQ(f.Frame3->Text8->text(), "1480");
    // 107 steps of 13.8333 ms come to 1480.17, kept as 1480. That is one whole second, shown in
    // the end fields, and 480 ms left over.
    EXPECT_EQ(s.valeurs().duree_morceau, 1480);
    EXPECT_EQ(s.valeurs().reste_fin_ms, 480);
    EXPECT_NEAR(s.valeurs().duree_pas_ms, 13.8333, 1e-4);
    // Ten motor steps of 0.083 mm make a punch step of 0.83 mm, and at 60 mm/s that takes 13.8333
    // ms.
    EXPECT_NEAR(f.v.pas_perfo_mm, 0.83, 1e-9);
    EXPECT_EQ(f.Frame3->Deb_perf_mn->text(), "0");
    EXPECT_EQ(f.Frame3->Deb_perf_sec->text(), "0");
    EXPECT_EQ(f.Frame3->Fin_perf_mn->text(), "0");
    EXPECT_EQ(f.Frame3->Fin_perf_sec->text(), "1");
    EXPECT_FALSE(f.v.FinModifiee);
    EXPECT_FALSE(f.v.ModeSimulation);
    EXPECT_EQ(f.Frame3->Label4->text(), path);
    EXPECT_EQ(s.valeurs().nom_midi, "exemple");
    EXPECT_TRUE(f.Frame3->Command11->isEnabled());
    EXPECT_TRUE(f.menus->perfo_retard->isEnabled());
    // The intermediate file must be gone once the opening is over.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(f.v.chemin_midid)));
    EXPECT_TRUE(s.dialogs.messages.isEmpty());
}

// Opens the same file twice in one session, with the box ticked and then not. Only the message and
// the count change; the note outside the scale stays in the plan both times.
TEST(ScoreImportPlan, NotesOutsideTheScaleAreCountedOnlyWithCheck5) {
    ImportSession s;
    Form1& f = s.f;
    const std::string bytes = chord({60, 61}); // 61 is not in the design scale
    f.Frame9->Check5->setChecked(true);
    open_one(s, "hors_gamme.mid", bytes);
    EXPECT_EQ(f.Frame3->Label_defautP->text(),
              "ATTENTION :  1 note n'est pas dans la gamme de l'orgue");
    EXPECT_EQ(s.valeurs().notes_hors_gamme, 1);
    EXPECT_TRUE(items(f.Frame3->List3).contains("0000074 00061 NOTE 0000107"));
    EXPECT_TRUE(items(f.Frame3->List3).contains("0000107 00061 NTOF "));
    // The two notes share one slot and its stops: 2 NOTE entries, 10 stops and 2 NTOF make 14.
    EXPECT_EQ(f.Frame3->Label9->text(), " 14");

    f.Frame9->Check5->setChecked(false);
    open_one(s, "hors_gamme.mid", bytes);
    EXPECT_EQ(f.Frame3->Label_defautP->text(),
              "Prêt à perforer - Durée: 0 mn 01 s - Longueur carton: 0.09 m");
    // The count of the first opening must not survive into the second.
    EXPECT_EQ(s.valeurs().notes_hors_gamme, 0);
    EXPECT_EQ(f.Frame3->Label9->text(), " 14");
}

TEST(ScoreImportPlan, TooManyEntriesAbandonTheConversionAndKeepTheProgram) {
    ImportSession s;
    Form1& f = s.f;
    // Bridge period of one punch step: a minute of one note at 600 mm/s is a hole at every one
    // of some 43,000 punch steps.
    f.Frame4->vitesse->setText("600");
    // At 600 mm/s and 0.83 mm a step, about 723 steps pass each second, hence some 43,400 in the
    // 60 seconds of the note.
    f.Frame8->PontY->setText("-2");
    // An old entry and an enabled button are set first, so that the emptied list and the disabled
    // button can only come from the abandoned conversion.
    fill(f.Frame3->List3, {"ancien"});
    f.runState->planMontre(true);
    open_one(s, "long.mid", chord({60}, 0, 60000));

    EXPECT_EQ(s.dialogs.messages,
              QStringList{"Nombre d'évènements trop important\r\nSuggestion :\r\nAugmenter le "
                          "seuil d'insertion des ponts"});
    EXPECT_EQ(f.Frame3->Label_defautP->text(), "Conversion abandonnée : trop d'évènements");
    // Unlike a cancelled dialog or refused settings, which keep the old list, an abandoned
    // conversion leaves no plan at all.
    EXPECT_EQ(f.Frame3->List3->count(), 0);
    EXPECT_TRUE(s.valeurs().PunchList.empty());
    EXPECT_EQ(f.Frame3->Label9->text(), " 0");
    EXPECT_FALSE(f.Frame3->Command11->isEnabled());
    EXPECT_FALSE(f.menus->perfo_retard->isEnabled());
    // The wait cursor and the busy mark must be released on this path as well, or the next opening
    // would be ignored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(s.f.scoreImport->enCours());
}

TEST(ScoreImportPlan, ReaderFailureIsShownAndWhatWasReadIsConvertedButNotAnnouncedReady) {
    ImportSession s;
    Form1& f = s.f;
    f.Frame3->Label4->setText("avant");
    // With false as its last argument, chord gives a file that ends too early for the reader,
    // though its note is complete.
    const QString path = open_one(s, "tronque.mid", chord({60}, 1000, 500, false));

    EXPECT_EQ(s.valeurs().code_lecture, score::ReadCode::UnexpectedEof);
    // The message is read by index below, so there must be exactly one before going on.
    ASSERT_EQ(s.dialogs.messages.size(), 1);
    EXPECT_EQ(s.dialogs.messages[0], QString::fromStdString(s.valeurs().message_lecture));
    EXPECT_TRUE(s.dialogs.messages[0].startsWith("*** Midifile corrupt, unexpected EOF.\r\n"));
    EXPECT_EQ(items(f.Frame3->List3), slot_74_107("00060"));
    EXPECT_EQ(f.Frame3->Label_defautP->text(),
              "Fichier Midi lu incomplètement - Durée: 0 mn 01 s - Longueur carton: 0.09 m");
    // The listing has no HEAD record, yet the plan shown is this file's.
    EXPECT_EQ(f.Frame3->Label4->text(), path);
    // Punching stays possible because there is a plan; only the words announcing it as ready are
    // withheld.
    EXPECT_TRUE(f.Frame3->Command11->isEnabled());
}

// Covers bytes that are not MIDI, a file cut short and a sound file without notes. Each ends with
// an empty list and punching disabled, but the file's name is still shown.
TEST(ScoreImportPlan, AReadThatGivesNoPlanLeavesPunchingDisabled) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    score::SmfBuilder empty(0, 500);
    empty.endOfTrack();
    // In a standard MIDI file the header takes 14 bytes and a track's own heading 8, so a cut at
    // 30 leaves only 8 bytes of the first track's events.
    const Case cases[] = {
        {"texte.mid", "pas un fichier midi", "Fichier Midi lu incomplètement - "},
        {"coupe.mid", chord({60}, 1000, 500, false).substr(0, 30),
         "Fichier Midi lu incomplètement - "},
        {"vide.mid", empty.bytes(), "Aucune note à perforer dans ce fichier Midi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSession s;
        Form1& f = s.f;
        // Punching is enabled beforehand, so finding it disabled shows that the opening turned it
        // off.
        f.runState->planMontre(true);
        const QString path = open_one(s, c.name, c.bytes);
        EXPECT_EQ(f.Frame3->List3->count(), 0);
        EXPECT_TRUE(f.Frame3->Label_defautP->text().startsWith(c.message))
            << f.Frame3->Label_defautP->text().toStdString();
        EXPECT_FALSE(f.Frame3->Label_defautP->text().contains("Prêt à perforer"));
        EXPECT_FALSE(f.Frame3->Command11->isEnabled());
        EXPECT_FALSE(f.menus->perfo_retard->isEnabled());
        EXPECT_EQ(f.Frame3->Label4->text(), path);
    }
}

TEST(ScoreImportPlan, AFileChosenByItsShownNameIsReadByItsBytes) {
    ImportSession s;
    Form1& f = s.f;
    // "air_é.mid" with the é of Latin-1 (not UTF-8): the dialog gives back the name as shown.
    const std::string bytes_path = s.dir.path().toStdString() + "/air_\xe9.mid";
    const std::string midi = chord({60});
    // The file is created with the C library so that the raw byte reaches the file system without
    // passing through Qt's conversion of names.
    std::FILE* out = std::fopen(bytes_path.c_str(), "wb");
    // Stops here if the file cannot be created under that name, as writing to a null stream is not
    // allowed.
    ASSERT_NE(out, nullptr);
    std::fwrite(midi.data(), 1, midi.size(), out);
    std::fclose(out);
    // Under a UTF-8 locale the lone byte E9 cannot be decoded, so turning the shown name back into
    // bytes would name a different file. The opening has to find the real one.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(bytes_path));
    s.dialogs.openAnswers.push_back({shown});
    f.scoreImport->Ouvre_midi_Click();
    // The two forms live side by side: the stored path keeps the bytes of the disk, while the
    // label keeps the name as the dialog gave it.
    EXPECT_EQ(s.valeurs().fichier_midi, bytes_path);
    EXPECT_EQ(s.valeurs().code_lecture, score::ReadCode::Ok);
    EXPECT_EQ(items(f.Frame3->List3), slot_74_107("00060"));
    EXPECT_EQ(f.Frame3->Label4->text(), shown);
    EXPECT_TRUE(f.Frame3->Command11->isEnabled());
}

TEST(ScoreImportPlan, AFolderChosenAsAMidiFileIsRefusedWithItsName) {
    ImportSession s;
    Form1& f = s.f;
    // The folder carries a MIDI extension, so its name alone does not tell it from a file.
    QDir(s.dir.path()).mkdir("dossier.mid");
    s.dialogs.openAnswers.push_back({s.dir.filePath("dossier.mid")});
    f.scoreImport->Ouvre_midi_Click();
    ASSERT_EQ(s.dialogs.messages.size(), 1);
    EXPECT_TRUE(s.dialogs.messages[0].startsWith("Impossible d'ouvrir le fichier Midi "))
        << s.dialogs.messages[0].toStdString();
    // The name must appear in the message, so that the user knows which choice was refused.
    EXPECT_TRUE(s.dialogs.messages[0].contains("dossier.mid"));
    EXPECT_FALSE(f.Frame3->Command11->isEnabled());
    EXPECT_FALSE(f.Frame3->Label_defautP->text().contains("Prêt à perforer"));
}
