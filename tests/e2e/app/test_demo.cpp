// grivo --demo is the whole job: the bundled instrument and tune punched on grivo-sim to
// "Perforation terminée", its service messages on standard output; without a display it then
// leaves by itself with status 0, ending no other grivo, and removes its folder unless
// --garder keeps it.

#include "book_plan.h"
#include "grivo_program.h"
#include "qt_printers.h"

#include "config/set_file.h"
#include "window/demo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

// The scale of a parameter file.
std::vector<TrackPlace> scale_of(const QString& set) {
    const config::ParameterFileRead read =
        config::read_parameter_file(QFile::encodeName(set).toStdString());
    std::vector<TrackPlace> scale;
    const int n = std::stoi(config::assigned_text(read.set, "NBTouches").value_or("0"));
    for (int j = 1; j <= n; ++j) {
        const std::string i = std::to_string(j);
        scale.push_back({std::stoi(*config::assigned_text(read.set, "Note(" + i + ")")),
                         std::stoi(*config::assigned_text(read.set, "Position(" + i + ")"))});
    }
    return scale;
}

} // namespace

TEST(Demo, PunchesTheDemoBookToPerforationTermineeThenLeaves) {
    QTemporaryDir tmp;
    QProcessEnvironment env = program_environment(tmp.path());
    env.remove("GRIVO_PORTS");
    // Another grivo of the same user, which the demo must not end.
    QTemporaryDir other;
    QProcess decoy;
    decoy.setProcessEnvironment(env);
    decoy.start(QStringLiteral(GRIVO_BIN_DIR "/grivo"), {"--dossier", other.path()});
    ASSERT_TRUE(decoy.waitForStarted());

    QProcess grivo;
    grivo.setProcessEnvironment(env);
    grivo.start(QStringLiteral(GRIVO_BIN_DIR "/grivo"), {"--demo", "--garder"});
    ASSERT_TRUE(grivo.waitForStarted());
    const bool ended = grivo.waitForFinished(kProgramLimitMs);
    if (!ended) {
        grivo.kill();
        grivo.waitForFinished();
    }
    const QString out = QString::fromUtf8(grivo.readAllStandardOutput());
    const QString err = QString::fromUtf8(grivo.readAllStandardError());
    const bool decoyAlive = decoy.state() == QProcess::Running;
    decoy.kill(); // by its process id
    decoy.waitForFinished();
    ASSERT_TRUE(ended) << "the demo did not leave\n" << out.toStdString() << err.toStdString();
    EXPECT_EQ(grivo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(grivo.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(decoyAlive);
    ASSERT_TRUE(out.contains("Perforation terminée")) << out.toStdString() << err.toStdString();
    const QStringList lines = out.split('\n');
    EXPECT_TRUE(lines.indexOf(QRegularExpression("^Prêt à perforer - .*")) >= 0);
    EXPECT_LT(lines.indexOf(QRegularExpression("^Prêt à perforer - .*")),
              lines.indexOf("Perforation en cours"));

    const QRegularExpressionMatch m =
        QRegularExpression("machine simulée sur COM7, dossier (\\S+)").match(err);
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    EXPECT_TRUE(err.contains("grivo --demo: dossier gardé " + m.captured(1))) << err.toStdString();
    const QDir folder(m.captured(1));
    EXPECT_TRUE(QFile::exists(folder.filePath("Grivo_uploader/Binaire/Grivo.cpp.hex")) ||
                !QFile::exists(GRIVO_BIN_DIR "/Grivo_uploader/Binaire/Grivo.cpp.hex"));
    const score::PunchList plan =
        cli_plan(folder.filePath("Demo.mid"), folder.filePath("Demo.set"));
    ASSERT_GT(plan.size(), 500u);
    QFile book(folder.filePath("livre.txt"));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    const QStringList holes = QString::fromUtf8(book.readAll()).split('\n', Qt::SkipEmptyParts);
    // Demo.set: a punch of 3 mm (3 steps, the Y counter starts at 2), 10 motor steps a step.
    // Hole for hole in the order punched.
    EXPECT_EQ(holes,
              expected_punches(plan, scale_of(folder.filePath("Demo.set")), 0, 1 << 30, 2, 10));
}

TEST(Demo, ItsFolderIsRemovedUnlessKept) {
    QString removed, kept;
    {
        Demo d;
        QString error;
        removed = d.prepareFolder(GRIVO_BIN_DIR, &error);
        ASSERT_FALSE(removed.isEmpty()) << error.toStdString();
        EXPECT_TRUE(QFile::exists(removed + "/Demo.set"));
        d.nettoyer();
        EXPECT_FALSE(QFile::exists(removed));
    }
    {
        Demo d;
        QString error;
        kept = d.prepareFolder(GRIVO_BIN_DIR, &error);
        d.garder();
    }
    EXPECT_TRUE(QFile::exists(kept + "/Demo.mid"));
    QDir(kept).removeRecursively();
}
