// The track calculator on the page of the notes: "Valider" unlocks it, "Calculer" writes the
// track positions in order and locks it again; and the millimetre displays of the axis panel.

#include "app/dialogs.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace grivo;

namespace {
// Follows the calculator through its lock cycle: Valcalc enables the inputs and the button, and a
// press of Calculer_pas_X disables them again whether it wrote positions or refused. Session
// listens to the 63 Position fields and logs each change in writes, so a test can check the order
// of the writes as well as the final texts. The last test covers the axis panel alone.
struct Session {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Form1 f{dir.path().toStdString()};
    std::vector<int> writes; // tracks whose Position field was written, in order

    Session() {
        f.setDialogs(&dialogs);
        f.exitSequence->terminator = [] {};
        for (int i = 1; i <= 63; ++i) {
            // The marker is set before the connection, so it is not logged. Being no number, it
            // also makes the first calculated value a real change; textChanged is not emitted for
            // an identical text.
            f.Frame2->Position[i]->setText("-");
            QObject::connect(f.Frame2->Position[i], &QLineEdit::textChanged,
                             [this, i] { writes.push_back(i); });
        }
    }

    std::vector<QWidget*> lockable() const {
        return {f.Calcul_X->Calculer_pas_X, f.Calcul_X->Text12, f.Calcul_X->Text13,
                f.Calcul_X->NBTouches, f.Calcul_X->Check6};
    }
    // Together with unlocked() this leaves a gap on purpose: a partly enabled panel satisfies
    // neither.
    bool locked() const {
        for (QWidget* w : lockable())
            if (w->isEnabled()) return false;
        return !f.Calcul_X->Valcalc->isChecked();
    }
    bool unlocked() const {
        for (QWidget* w : lockable())
            if (!w->isEnabled()) return false;
        return f.Calcul_X->Valcalc->isChecked();
    }
    QString position(int i) const { return f.Frame2->Position[i]->text(); }
};
} // namespace

TEST(TrackCalculator, DefaultsGiveTheTracksInWriteOrder) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "normal");
        Session s;
        ASSERT_TRUE(s.locked());
        s.f.Calcul_X->Valcalc->click();
        ASSERT_TRUE(s.unlocked());
        s.f.Calcul_X->Check6->setChecked(reverse);
        s.f.Calcul_X->Calculer_pas_X->click();

        std::vector<int> order;
        for (int k = 1; k <= 29; ++k) {
            // In reverse k = 1 gives track 29 and k = 29 gives track 1.
            const int track = reverse ? 30 - k : k;
            order.push_back(track);
            // The positions follow k, not the track: k = 1 gives 30 and k = 29 gives 590, so in
            // reverse track 29 holds 30 and track 1 holds 590.
            EXPECT_EQ(s.position(track), QString::number(30 + 20 * (k - 1))) << "track " << track;
        }
        // Equality of the vectors also rules out a track written twice or one outside 1 to 29.
        EXPECT_EQ(s.writes, order);
        EXPECT_EQ(s.position(30), "-");
        EXPECT_TRUE(s.locked());
    }
}

TEST(TrackCalculator, CalculerNeedsValiderAgain) {
    Session s;
    s.f.Calcul_X->Valcalc->click();
    s.f.Calcul_X->Calculer_pas_X->click();
    ASSERT_TRUE(s.locked());
    s.writes.clear();
    // setText() works on a disabled field, so the new start is in place although the button cannot
    // use it yet.
    s.f.Calcul_X->Text12->setText("0");
    s.f.Calcul_X->Calculer_pas_X->click(); // disabled: nothing happens
    EXPECT_TRUE(s.writes.empty());
    EXPECT_EQ(s.position(1), "30");

    s.f.Calcul_X->Valcalc->click();
    EXPECT_TRUE(s.unlocked());
    s.f.Calcul_X->Calculer_pas_X->click();
    EXPECT_EQ(s.position(1), "0");
    // Only the start moved, from 30 to 0; the spacing is still 20.
    EXPECT_EQ(s.position(2), "20");
}

TEST(TrackCalculator, RefusalsWriteNothingAndLockAgain) {
    struct Case {
        const char* nbTouches;
        const char* text11;
        int messages;
    };
    // A zero in Text11 and 64 tracks, one more than the 63 fields, each give a message; a count of
    // zero or below is refused silently.
    const Case cases[] = {{"29", "0", 1}, {"64", "0.21", 1}, {"0", "0.21", 0}, {"-3", "0.21", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nbTouches) + " / " + c.text11);
        Session s;
        s.f.Calcul_X->Valcalc->click();
        s.f.Calcul_X->NBTouches->setText(c.nbTouches);
        s.f.Frame7->Text11->setText(c.text11);
        s.f.Calcul_X->Calculer_pas_X->click();
        EXPECT_TRUE(s.writes.empty());
        // Has to be an ASSERT, since messages[0] is read next.
        ASSERT_EQ(s.dialogs.messages.size(), c.messages);
        if (c.messages) {
            EXPECT_TRUE(s.dialogs.messages[0].startsWith("Calcul impossible"));
        }
        EXPECT_TRUE(s.locked());
    }
}

TEST(TrackCalculator, AxisPanelShowsMillimetres) {
    Session s;
    s.f.Frame1->Text2->setText("100");
    // 100 steps give 23 and -10 give -2.3, so 0.23 mm a step; the leading space stands where the
    // minus sign would be.
    EXPECT_EQ(s.f.Frame1->Label1[0]->text(), " 23");
    s.f.Frame1->Text2->setText("-10");
    EXPECT_EQ(s.f.Frame1->Label1[0]->text(), "-2.3");

    s.f.menus->fenetre_moteurs->trigger(); // computes pas_perfo_mm: 10 x 0.083 mm
    s.f.Frame1->Text4->setText("100");
    // 10 x 0.083 = 0.83 mm a step, so 100 steps make 83 mm.
    EXPECT_EQ(s.f.Frame1->Label1[1]->text(), " 83");
    EXPECT_EQ(s.f.Frame1->Label1[0]->text(), "-2.3");
}
