// The three pages: frames shown, window size, menu enabling, the RAZ request cleared, the
// detector poll stopped, the bridge planner closed without applying.

#include "app/clock.h"
#include "app/dialogs.h"
#include "run/axis_primitives.h"
#include "run/run_state_keeper.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

using namespace grivo;

namespace {
// The window is declared last and so destroyed first, before the dialogs and the folder it uses.
struct Window {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> f;
    Window() : f(std::make_unique<Form1>(dir.path().toStdString())) {
        f->setDialogs(&dialogs);
        f->exitSequence->terminator = [] {};
    }
};

// None stands for a window on which no page entry has been triggered yet.
enum class Page { None, Perforation, Moteurs, Notes };

// Pages are changed through their menu actions, as the operator does it; None matches no branch
// and leaves the window as built.
void show(Form1& f, Page p) {
    if (p == Page::Perforation) f.menus->fenetre_perforation->trigger();
    if (p == Page::Moteurs) f.menus->fenetre_moteurs->trigger();
    if (p == Page::Notes) f.menus->fenetre_notes->trigger();
}

// Every name here is checked in every case, so a frame missing from a case's set must be hidden.
// "Calc_ponts" is in none of the sets: no page switch may leave it shown.
const char* const kFrames[] = {"Frame3",    "Frame2", "Calcul_X",         "Frame9",    "Origine_N",
                               "Perfoman",  "Frame4", "Frame5",           "Frame7",    "axe",
                               "Détecteur", "Frame8", "Calibration_axes", "Calc_ponts"};

struct PageCase {
    const char* title;
    Page before;
    Page page;
    std::set<std::string> shown; // every other frame of kFrames hidden
    QSize twips;
    bool sauveParam;
    bool timer1Running; // Timer1, started before the switch, still runs after it
};

const std::set<std::string> kMotorFrames = {"Frame4",    "Frame5", "Frame7",          "axe",
                                            "Détecteur", "Frame8", "Calibration_axes"};
const std::set<std::string> kNoteFrames = {"Frame2", "Calcul_X", "Frame9", "Origine_N", "Perfoman"};

const std::set<std::string> kFrame3AndFrame8 = {"Frame3", "Frame8"};

// The last two rows start from another page to show what a switch leaves behind. "Sauver
// Paramètres" is disabled at the start, enabled by either of the other pages, and stays enabled on
// the return to "Perforation". Timer1 survives only a switch to the motors page.
const PageCase kCases[] = {
    {"start", Page::None, Page::Perforation, {"Frame3"}, {6810, 5700}, false, false},
    {"motors", Page::None, Page::Moteurs, kMotorFrames, {8505, 6660}, true, true},
    {"notes", Page::None, Page::Notes, kNoteFrames, {8505, 6660}, true, false},
    // "Ponts Y" is left as it was by the page "Perforation" (beyond its width anyway).
    {"motors, perf", Page::Moteurs, Page::Perforation, kFrame3AndFrame8, {6810, 5700}, 1, 0},
    {"notes, perf", Page::Notes, Page::Perforation, {"Frame3"}, {6810, 5700}, true, false},
};

// A twip is 1/1440 inch, so the result follows the screen's resolution on each axis. At 96 dpi,
// 6810 x 5700 twips give 454 x 380 pixels, and 8505 x 6660 give 567 x 444.
QSize pixels(const QWidget& w, QSize twips) {
    return {static_cast<int>(std::lround(twips.width() * w.logicalDpiX() / 1440.0)),
            static_cast<int>(std::lround(twips.height() * w.logicalDpiY() / 1440.0))};
}
} // namespace

TEST(Pages, EachSwitchSetsFramesSizeMenusAndFlags) {
    for (const PageCase& c : kCases)
        for (const bool loaded : {false, true}) {
            SCOPED_TRACE(std::string(c.title) + (loaded ? ", parameters loaded" : ""));
            Window w;
            Form1& f = *w.f;
            if (loaded) f.runState->parametresCharges();
            // The earlier page comes first, and only then are the cancel request set and the timer
            // started. Otherwise the first switch could already clear the one and stop the other,
            // and the checks would say nothing about the switch under test.
            show(f, c.before);
            f.axisPrimitives->demandeAnnulation();
            f.Timer1->start();
            show(f, c.page);
            for (const char* name : kFrames) {
                QWidget* frame = f.findChild<QWidget*>(QString::fromUtf8(name));
                ASSERT_NE(frame, nullptr) << name;
                // isHidden() tells the frame's own state, while isVisible() would also be false
                // whenever the window itself is not shown.
                EXPECT_EQ(!frame->isHidden(), c.shown.count(name) == 1) << name;
            }
            EXPECT_EQ(f.size(), pixels(f, c.twips));
            // No page disables "Ouvrir Fichier Midi...", and none offers it before a parameter
            // file is loaded.
            EXPECT_EQ(f.menus->Ouvre_midi->isEnabled(), loaded);
            EXPECT_EQ(f.menus->Sauve_param->isEnabled(), c.sauveParam);
            EXPECT_FALSE(f.axisPrimitives->valeurs.AnnulationDemandee);
            EXPECT_EQ(f.Timer1->isActive(), c.timer1Running);
        }
}

// Unlike the "start" case above, no menu entry is triggered here: frames and size must already be
// right from construction.
TEST(Pages, WindowStartsOnThePerforationPageWithoutItsSideEffects) {
    Window w;
    Form1& f = *w.f;
    for (const char* name : kFrames)
        EXPECT_EQ(!f.findChild<QWidget*>(QString::fromUtf8(name))->isHidden(),
                  std::string(name) == "Frame3")
            << name;
    EXPECT_EQ(f.size(), pixels(f, {6810, 5700}));
    EXPECT_FALSE(f.menus->Ouvre_midi->isEnabled());
}

TEST(Pages, MotorsPageComputesThePunchStepLength) {
    Window w;
    w.f->Frame4->NbpasY->setText("20");
    // Read up to the comma, the text is 0.1, and 20 x 0.1 gives the 2.0 expected below.
    w.f->Frame4->PasmotY->setText("0.1,5"); // the comma ends the number
    w.f->menus->fenetre_moteurs->trigger();
    EXPECT_DOUBLE_EQ(w.f->v.pas_perfo_mm, 2.0);
}

TEST(Pages, MotorsPageClosesTheBridgePlannerWithoutApplying) {
    Window w;
    Form1& f = *w.f;
    f.menus->fenetre_moteurs->trigger();
    // The planner open, as "Définir" leaves it.
    f.Calc_ponts->show();
    // The first switch showed these two frames; they are hidden by hand so that the second switch
    // has to bring them back.
    f.Calibration_axes->hide();
    f.Detecteur->hide();
    f.Frame8->Def_ponts->setText("OK");
    // Values unlikely to come from the planner: if closing it applied its result, these fields
    // could change, and the last two checks would fail.
    f.Frame4->NbpasY->setText("7");
    f.Frame8->PontY->setText("3");
    // The motors page is already the current one, so choosing it again must still do its full work
    // and not return early.
    f.menus->fenetre_moteurs->trigger();
    EXPECT_TRUE(f.Calc_ponts->isHidden());
    EXPECT_FALSE(f.Calibration_axes->isHidden());
    EXPECT_FALSE(f.Detecteur->isHidden());
    EXPECT_EQ(f.Frame8->Def_ponts->text(), "Définir");
    EXPECT_EQ(f.Frame4->NbpasY->text(), "7");
    EXPECT_EQ(f.Frame8->PontY->text(), "3");
}
