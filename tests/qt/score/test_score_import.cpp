// Which MIDI file the window opens: the dialog, the next file of a sequence, the file of a
// restored context, a cancelled dialog, and settings that cannot give a plan.

#include "import_session.h"

#include "run/run_state_keeper.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {
// Descriptions and patterns alternate between the bars. The tests compare the string whole, so any
// change to the dialog's filter must be made here too.
const QString kFilter = "Fichiers Midi (*.mid *.midi *.kar)|*.mid;*.midi;*.kar|Tous (*.*)|*.*|";

// Looks for one exact entry, with the note padded to five digits, as "00062". The slot 74 to 107
// is that of a chord written with the default start and length, so the helper does not suit other
// timings.
bool holds_note(const QListWidget* list, const QString& note) {
    return items(list).contains("0000074 " + note + " NOTE 0000107");
}
} // namespace

// Chooses three files at once, then asks for the second by its index, checking after each step the
// file list, the sequence and the plan shown.
TEST(ScoreImportChoice, ThreeFilesFromTheDialogThenTheNextOneWithoutIt) {
    ImportSession s;
    Form1& f = s.f;
    const QStringList chosen = {s.write("premier.mid", chord({62})),
                                s.write("second.mid", chord({64})),
                                s.write("troisieme.mid", chord({65}))};
    // An older sequence, at index 5 with 1 file left, is put in place first. The 0 and 3 expected
    // below can then come only from the new choice.
    f.scoreImport->restitueSequence({5, 1}, {"/ailleurs/a.mid"});
    s.dialogs.openAnswers.push_back(chosen);
    f.scoreImport->Ouvre_midi_Click();

    EXPECT_EQ(s.dialogs.filters, QStringList{kFilter});
    EXPECT_EQ(s.dialogs.initialPaths, QStringList{QString()});
    EXPECT_EQ(items(f.Frame3->Liste_fichiers), chosen);
    EXPECT_EQ(f.scoreImport->sequence.fichiers_restants, 3);
    EXPECT_EQ(f.scoreImport->sequence.index_fichier, 0);
    EXPECT_EQ(f.Frame3->Label4->text(), chosen[0]);
    EXPECT_EQ(s.valeurs().nom_midi, "premier");
    EXPECT_TRUE(holds_note(f.Frame3->List3, "00062"));

    f.scoreImport->ouvre_suivant(1);
    EXPECT_EQ(s.dialogs.filters.size(), 1); // no second dialog
    EXPECT_EQ(items(f.Frame3->Liste_fichiers), chosen);
    // Opening the next file does not count down: the sequence still says 3.
    EXPECT_EQ(f.scoreImport->sequence.fichiers_restants, 3);
    EXPECT_EQ(s.valeurs().fichier_midi, chosen[1].toStdString());
    EXPECT_EQ(f.Frame3->Label4->text(), chosen[1]);
    EXPECT_TRUE(holds_note(f.Frame3->List3, "00064"));
    // The second plan replaces the first instead of being added to it.
    EXPECT_FALSE(holds_note(f.Frame3->List3, "00062"));
}

TEST(ScoreImportChoice, RestoreConvertsItsFileAndKeepsTheSequence) {
    ImportSession s;
    Form1& f = s.f;
    const QString restored = s.write("repris.mid", chord({67}));
    // The pair is the index, then the files left: index 1 and 2 files, as checked below.
    f.scoreImport->restitueSequence({1, 2}, {"/ailleurs/a.mid", "/ailleurs/b.mid"});
    f.Frame3->Frame6->Text9->setText("5173");
    f.scoreImport->ouvre_restitue(restored.toStdString());

    EXPECT_TRUE(s.dialogs.filters.isEmpty());
    // The outer parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(items(f.Frame3->Liste_fichiers), (QStringList{"/ailleurs/a.mid", "/ailleurs/b.mid"}));
    EXPECT_EQ(f.scoreImport->sequence.index_fichier, 1);
    EXPECT_EQ(f.scoreImport->sequence.fichiers_restants, 2);
    EXPECT_EQ(f.Frame3->Label4->text(), restored);
    EXPECT_EQ(s.valeurs().nom_midi, "repris");
    EXPECT_TRUE(holds_note(f.Frame3->List3, "00067"));
    // Simulation is on after this restore, whereas an opening from the menu turns it off.
    EXPECT_TRUE(f.v.ModeSimulation);
    EXPECT_TRUE(f.Frame3->Command11->isEnabled());
}

TEST(ScoreImportChoice, CancelClearsTheFileListAndNothingElse) {
    ImportSession s;
    Form1& f = s.f;
    f.scoreImport->restitueSequence({1, 2}, {"/ailleurs/a.mid", "/ailleurs/b.mid"});
    // Old values are planted in the list and the label, so that anything the cancelled opening
    // touches shows as a difference.
    fill(f.Frame3->List3, {"ancien"});
    const std::string before = s.valeurs().fichier_midi;
    f.Frame3->Label4->setText("avant");
    const QString message = f.Frame3->Label_defautP->text();
    // A disabled QAction ignores trigger(), and the dialog would then never be asked for.
    f.menus->Ouvre_midi->setEnabled(true);
    f.menus->Ouvre_midi->trigger(); // no answer queued: the dialog is cancelled

    EXPECT_EQ(s.dialogs.filters, QStringList{kFilter});
    EXPECT_EQ(f.Frame3->Liste_fichiers->count(), 0);
    EXPECT_EQ(f.scoreImport->sequence.index_fichier, 1);
    EXPECT_EQ(f.scoreImport->sequence.fichiers_restants, 2);
    EXPECT_EQ(s.valeurs().fichier_midi, before);
    EXPECT_EQ(f.Frame3->Label4->text(), "avant");
    EXPECT_EQ(f.Frame3->Label_defautP->text(), message);
    EXPECT_EQ(items(f.Frame3->List3), QStringList{"ancien"});
    // The busy mark must be released on this path too, since an opening is ignored while one is
    // running.
    EXPECT_FALSE(s.f.scoreImport->enCours());
}

TEST(ScoreImportChoice, SettingsWithoutAPlanAreRefusedBeforeAnyChoice) {
    struct Case {
        const char* field;
        const char* text;
        bool perforer; // "Perforer" before, and so after
    };
    // Both states of the button appear among the cases, so a refusal that forced it on or off
    // would fail in one of them.
    const Case cases[] = {
        {"Poincon", "0.5", true}, // punch shorter than a punch step
        {"vitesse", "0", false},
        {"PontY", "deux", true},
        {"PontY", "-3", false}, // bridge period 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ImportSession s;
        Form1& f = s.f;
        // An answer is queued although no dialog is expected: if the settings were checked too
        // late, the opening would go through and the checks below would see it.
        s.dialogs.openAnswers.push_back({s.write("morceau.mid", chord({60}))});
        fill(f.Frame3->Liste_fichiers, {"/ailleurs/a.mid"});
        fill(f.Frame3->List3, {"ancien"});
        f.runState->planMontre(c.perforer);
        f.fields->edit(c.field)->setText(c.text);
        f.scoreImport->Ouvre_midi_Click();

        EXPECT_TRUE(f.Frame3->Label_defautP->text().startsWith("Conversion impossible : "))
            << f.Frame3->Label_defautP->text().toStdString();
        // No filter recorded means the dialog was never shown, so the refusal came before the
        // choice.
        EXPECT_TRUE(s.dialogs.filters.isEmpty());
        EXPECT_EQ(items(f.Frame3->Liste_fichiers), QStringList{"/ailleurs/a.mid"});
        EXPECT_EQ(items(f.Frame3->List3), QStringList{"ancien"});
        EXPECT_EQ(f.Frame3->Command11->isEnabled(), c.perforer);
        // A null override cursor shows that no wait cursor was left behind by the refusal.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}
