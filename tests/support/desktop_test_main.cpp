// Entry point of the desktop test programs: a desktop of their own (X server and window
// manager), one QApplication on it (platform xcb), then GoogleTest.
#include "desktop_session.h"

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    grivo::test::DesktopSession desktop;
    if (!desktop.ok()) {
        std::fprintf(stderr, "bureau de test : %s\n", desktop.error().toLocal8Bit().constData());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
