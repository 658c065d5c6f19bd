// Reactions of the option boxes, whether the operator clicks or code writes the value: note
// names and caption (Check3), mechanical reading (Check4), the talon reminder (Check6), and the
// punch pulse field that follows the automatic cycle (Check2).

#include "app/backgrounds.h"
#include "app/dialogs.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;

namespace {
// Runs each option box through both routes, a click and a setChecked(), with a new window for
// each, and expects the same effects. A reaction therefore has to follow the change of state,
// since setChecked() does not emit clicked(). The tests then read the captions, note names, fields
// and messages that the reaction left behind.
enum class Way { Click, Code };

// Changes the box as the operator does (a click on an enabled box) or as a file load does.
void change(QCheckBox* box, bool checked, Way way) {
    if (way == Way::Code) {
        box->setChecked(checked);
        return;
    }
    // click() does nothing on a disabled box, so the box is enabled first.
    box->setEnabled(true);
    // A click toggles, so it is skipped when the box already has the wanted state; no reaction
    // runs then, just as setChecked() with an unchanged value emits no toggled().
    if (box->isChecked() != checked) box->click();
}

struct Session {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Form1 f{dir.path().toStdString()};
    Session() {
        f.setDialogs(&dialogs);
        f.exitSequence->terminator = [] {};
    }
};

const Way kWays[] = {Way::Click, Way::Code};
} // namespace

TEST(NoteOptions, Check3RenamesTheNotesAndItsCaption) {
    for (Way way : kWays) {
        Session s;
        Form1& f = s.f;
        // The names are still empty here: the first change of the box fills them.
        EXPECT_TRUE(f.optionReactions->nom_note()[60].empty());
        EXPECT_EQ(f.Frame9->Check3->text(), "Do Ré mi");
        // The box starts checked, so it has to be cleared first to get a reaction at all.
        change(f.Frame9->Check3, false, way);
        EXPECT_EQ(f.Frame9->Check3->text(), "  A B C ");
        // Names repeat every 12 notes from 60: 64 is 4 above it, hence "E", and 70 is 10 above it,
        // hence "A#".
        EXPECT_EQ(f.optionReactions->nom_note()[64], "E");
        EXPECT_EQ(f.optionReactions->nom_note()[70], "A#");
        change(f.Frame9->Check3, true, way);
        EXPECT_EQ(f.Frame9->Check3->text(), "Do Ré Mi ");
        EXPECT_EQ(f.optionReactions->nom_note()[60], "Do");
        // 119 is 59 above 60, and 59 = 4 x 12 + 11, the last name of the octave. Entry 120 exists
        // but stays empty.
        EXPECT_EQ(f.optionReactions->nom_note()[119], "Si");
        EXPECT_TRUE(f.optionReactions->nom_note()[120].empty());
    }
}

TEST(NoteOptions, Check4PreparesMechanicalReading) {
    for (Way way : kWays) {
        Session s;
        Form1& f = s.f;
        f.Frame4->NbpasY->setText("10");
        f.Frame8->PontY->setText("2");
        change(f.Frame9->Check4, true, way);
        EXPECT_TRUE(f.Frame9->Text16->isEnabled());
        EXPECT_EQ(f.Frame4->NbpasY->text(), "1");
        EXPECT_EQ(f.Frame8->PontY->text(), "0");
        // New values typed while the box is checked; clearing it must keep 7 and 3 rather than
        // bring back 10 and 2.
        f.Frame4->NbpasY->setText("7");
        f.Frame8->PontY->setText("3");
        change(f.Frame9->Check4, false, way);
        EXPECT_FALSE(f.Frame9->Text16->isEnabled());
        EXPECT_EQ(f.Frame4->NbpasY->text(), "7");
        EXPECT_EQ(f.Frame8->PontY->text(), "3");
    }
}

TEST(NoteOptions, Check6RemindsTheTalonEitherWay) {
    for (Way way : kWays) {
        Session s;
        change(s.f.Calcul_X->Check6, true, way);
        change(s.f.Calcul_X->Check6, false, way);
        // Comparing the whole list checks the count too: one reminder for each change, none extra.
        EXPECT_EQ(s.dialogs.messages, QStringList({"Penser à vérifier la valeur du talon",
                                                   "Penser à vérifier la valeur du talon"}));
    }
}

TEST(NoteOptions, Check2DecidesWhetherThePulseCanBeEdited) {
    for (Way way : kWays) {
        Session s;
        Form1& f = s.f;
        // If the box is already clear this changes nothing, and the checks below then describe the
        // starting state.
        change(f.axe->Check2, false, way);
        EXPECT_TRUE(f.axe->TempoZ->isEnabled());
        EXPECT_EQ(background(f.axe->TempoZ), normalBackground());
        change(f.axe->Check2, true, way);
        EXPECT_FALSE(f.axe->TempoZ->isEnabled());
        EXPECT_EQ(background(f.axe->TempoZ), greyBackground());
    }
}
