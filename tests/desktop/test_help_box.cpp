// "Aide" without a program to open the guide says so in a box, with the guide's path; with one,
// the guide is handed to it and no box opens. On a desktop of the test's own: the desktop's
// services are those of an operator's session (xdg-open), which the offscreen platform has not.

#include "app/dialogs.h"
#include "app/documentation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using namespace grivo;

namespace {

// PATH for the duration of a test, put back after.
struct PathFor {
    explicit PathFor(const QString& folder) : before(qgetenv("PATH")) {
        qputenv("PATH", folder.toLocal8Bit());
    }
    ~PathFor() { qputenv("PATH", before); }
    QByteArray before;
};

bool write(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

TEST(HelpBox, NoProgramToOpenTheGuideSaysSoWithItsPath) {
    QTemporaryDir t;
    const QString program = t.filePath("programme");
    const QString bin = t.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(write(QDir(program).filePath("Grivo.htm"), "<html/>"));
    const QString guide = QDir(program).filePath("Grivo.htm");

    {
        PathFor none(bin); // no xdg-open, no browser
        ScriptedDialogs d;
        affiche_documentation(program, d);
        EXPECT_EQ(d.messages,
                  QStringList{"Aucun programme pour ouvrir le guide (xdg-open et un navigateur) :"
                              "\r\n" +
                              guide});
    }
    {
        // A desktop program that takes the guide: it notes what it was given.
        const QString opened = t.filePath("ouvert.txt");
        const QString xdg = QDir(bin).filePath("xdg-open");
        ASSERT_TRUE(write(xdg, "#!/bin/sh\necho \"$1\" > '" + opened.toLocal8Bit() + "'\n"));
        ASSERT_TRUE(
            QFile::setPermissions(xdg, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
        PathFor one(bin + ":/usr/bin:/bin");
        ScriptedDialogs d;
        affiche_documentation(program, d);
        EXPECT_EQ(d.messages, QStringList{});
        for (int i = 0; i < 200 && !QFile::exists(opened); ++i)
            QThread::msleep(25);
        QFile f(opened);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the program was not started";
        EXPECT_EQ(f.readAll().trimmed(), QUrl::fromLocalFile(guide).toString().toUtf8());
    }
}
