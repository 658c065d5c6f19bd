// The About box: created once and kept, modeless, its links, and the punch-count button.

#include "app/form3.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;

namespace {
// Opens the About box from the main window's menu and presses its hole-count button. form3() hands
// back the one box kept by the main window, so a test can compare pointers across a close. The
// folder is declared before the window, which takes its path, and so outlives it.
struct AboutTest : ::testing::Test {
    QTemporaryDir dir;
    Form1 f{dir.path().toStdString()};
    AboutTest() {
        f.exitSequence->terminator = [] {};
    }
};
} // namespace

TEST_F(AboutTest, OpensModelessAndIsKept) {
    f.menus->apropos->trigger();
    Form3* about = f.form3();
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->isWindow());
    EXPECT_EQ(about->windowModality(), Qt::NonModal);
    EXPECT_EQ(about->windowTitle(), "A propos...");
    about->close();
    f.menus->apropos->trigger();
    EXPECT_EQ(f.form3(), about);
    EXPECT_TRUE(about->isVisible());
    // Counts the boxes under the main window, which would reveal a second one that form3() does
    // not return.
    EXPECT_EQ(f.findChildren<Form3*>().size(), 1);
    for (QLabel* link : {about->Label6, about->Label7}) {
        EXPECT_TRUE(link->openExternalLinks());
        EXPECT_TRUE(link->text().contains("href=\"https://"));
    }
}

TEST_F(AboutTest, CounterButtonWritesTheHolesAndHidesItself) {
    Form3* about = f.form3();
    EXPECT_TRUE(about->nb_trou->isHidden());
    EXPECT_TRUE(about->nb_trou->text().isEmpty());
    f.v.nb_perforations = 250;
    // The button starts hidden, so it is shown first; otherwise its hiding after the click would
    // prove nothing.
    about->nb_trou->show();
    about->nb_trou->click();
    EXPECT_EQ(f.Frame3->Label_defautP->text(), "250 perforations depuis le début du morceau");
    EXPECT_TRUE(about->nb_trou->isHidden());
}
