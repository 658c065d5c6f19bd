// The window on a desktop with a window manager, as an operator sees it: showing it gets it
// activated and gives the keyboard focus to the parameter file list. That must load nothing:
// a parameter file is loaded when the operator chooses one, never by itself.

#include "../e2e/link/window_with_sim.h"
#include "window/startup_options.h"

#include <QApplication>
#include <QTest>

using namespace grivo;
using namespace grivo::test;

namespace {

// Two parameter files in the program folder, both on the simulator's port, with values that
// tell them apart in the journal.
void two_files(WindowWithSim& w, int port) {
    SetValues a = default_set();
    a["AdressePort"] = std::to_string(port);
    a["VitesseX"] = "1111";
    SetValues b = a;
    b["VitesseX"] = "2222";
    ASSERT_TRUE(write_file(w.programFolder.filePath("A.set"), set_file_bytes(a)));
    ASSERT_TRUE(write_file(w.programFolder.filePath("B.set"), set_file_bytes(b)));
}

// Shows the window and waits until the window manager has activated it and the list has the
// keyboard focus, which is what happens on the operator's desktop.
void show_and_activate(Form1& f) {
    f.show();
    f.raise();
    f.activateWindow();
    ASSERT_TRUE(WindowWithSim::waitFor([&] {
        return QApplication::activeWindow() == &f && f.Frame3->Frame6->File1->hasFocus();
    })) << "the window was not activated with the list focused";
}

} // namespace

TEST(Desktop, ActivatingTheWindowLoadsNoParameterFile) {
    WindowWithSim w;
    ASSERT_TRUE(w.start(4)) << w.sim.error().toStdString();
    two_files(w, 4);
    w.f->parameterFile->refreshFile1();
    ASSERT_EQ(w.f->Frame3->Frame6->File1->count(), 2);

    show_and_activate(*w.f);
    // The focus has put a current row in the list; nothing was loaded for it.
    EXPECT_NE(w.f->Frame3->Frame6->File1->currentItem(), nullptr);
    EXPECT_TRUE(w.f->v.fichier_param.empty());
    EXPECT_FALSE(w.f->SComm1->isOpen());
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(),
              "Sélectionner un fichier de paramètres (*.set) ou menu  Fenêtre ");
    // Nothing reached the controller: the port was never opened (the marker frame goes
    // through a link of the test's own).
    MachineLink probe;
    ASSERT_TRUE(probe.setPortNumber(4));
    ASSERT_TRUE(probe.open());
    probe.envoi_trame("ZZ");
    ASSERT_TRUE(w.sim.waitForFrames(1));
    EXPECT_EQ(w.sim.frames(), QStringList{"ZZxxxxx"});

    // The operator's own choice still loads: a click, the arrow keys.
    probe.close();
    ASSERT_TRUE(click_file(*w.f, "B.set"));
    EXPECT_EQ(w.f->v.fichier_param, "B.set");
    EXPECT_EQ(w.f->axe->VitesseX->text(), "2222");
    QTest::keyClick(w.f->Frame3->Frame6->File1, Qt::Key_Up);
    EXPECT_EQ(w.f->v.fichier_param, "A.set");
    EXPECT_EQ(w.f->axe->VitesseX->text(), "1111");
}

TEST(Desktop, TheFileGivenAtStartUpStaysLoaded) {
    WindowWithSim w;
    ASSERT_TRUE(w.start(4)) << w.sim.error().toStdString();
    two_files(w, 4);
    w.f->parameterFile->refreshFile1();

    StartupOptions options;
    options.parametres = w.programFolder.filePath("B.set").toStdString();
    apply_startup_options(*w.f, options);
    show_and_activate(*w.f);
    ASSERT_TRUE(WindowWithSim::waitFor([&] { return w.connected(); }));

    EXPECT_EQ(w.f->v.fichier_param, "B.set");
    EXPECT_EQ(w.f->axe->VitesseX->text(), "2222");
    const QStringList frames = w.journal();
    EXPECT_TRUE(frames.contains("PX02222"));
    EXPECT_FALSE(frames.contains("PX01111")) << frames.join(" ").toStdString();
}
