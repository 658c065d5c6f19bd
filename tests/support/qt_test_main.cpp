// Entry point of the Qt test programs: one QApplication on the offscreen platform, then GoogleTest.
#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Windows that follow a run notify the desktop and keep the system awake: tests reach no
    // bus but the one a test starts for itself.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/grivo-test-bus");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/grivo-test-bus");
    // The program's preferences (~/.config/grivo) are this run's own, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    // Qt sets the C locale from the environment; numbers in files and frames keep ".".
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
