// Where "Aide" finds the guide: Grivo.htm of the program folder, else the shipped one (beside
// the executable in a build tree, share/grivo for an installed copy), never a path that does
// not exist while the shipped one does.

#include "app/documentation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;

namespace {
bool touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("<html/>") > 0;
}
} // namespace

TEST(Documentation, TheProgramFolderGuideFirstElseTheShippedOne) {
    QTemporaryDir t;
    const QString program = t.filePath("programme");
    const QString shipped = t.filePath("usr/share/grivo");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(shipped));
    ASSERT_TRUE(touch(QDir(shipped).filePath("Grivo.htm")));

    // A folder chosen with --dossier that holds no guide: the shipped one, pictures beside it.
    EXPECT_EQ(documentation_file(program, shipped), QDir(shipped).filePath("Grivo.htm"));

    ASSERT_TRUE(touch(QDir(program).filePath("Grivo.htm")));
    EXPECT_EQ(documentation_file(program, shipped), QDir(program).filePath("Grivo.htm"));
}
