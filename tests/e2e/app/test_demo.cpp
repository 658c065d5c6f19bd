// grivo --demo is the whole job: the bundled instrument and tune punched on grivo-sim to
// "Perforation terminée", its service messages on standard output (no display). The test ends
// the program itself, by its process id: the program's exit sequence never runs.

#include "book_plan.h"
#include "grivo_program.h"
#include "qt_printers.h"

#include "config/set_file.h"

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

TEST(Demo, PunchesTheDemoBookToPerforationTerminee) {
    QTemporaryDir tmp;
    QProcess grivo;
    QProcessEnvironment env = program_environment(tmp.path());
    env.remove("GRIVO_PORTS");
    grivo.setProcessEnvironment(env);
    grivo.start(QStringLiteral(GRIVO_BIN_DIR "/grivo"), {"--demo"});
    ASSERT_TRUE(grivo.waitForStarted());
    QString out;
    QElapsedTimer limit;
    limit.start();
    while (!out.contains("Perforation terminée") && grivo.state() == QProcess::Running &&
           limit.elapsed() < kProgramLimitMs) {
        grivo.waitForReadyRead(1000);
        out += QString::fromUtf8(grivo.readAllStandardOutput());
    }
    const QString err = QString::fromUtf8(grivo.readAllStandardError());
    const bool running = grivo.state() == QProcess::Running;
    grivo.terminate(); // by its process id
    if (!grivo.waitForFinished(20000)) {
        grivo.kill();
        grivo.waitForFinished();
    }
    ASSERT_TRUE(running) << "the demo ended by itself\n" << err.toStdString();
    ASSERT_TRUE(out.contains("Perforation terminée")) << out.toStdString() << err.toStdString();
    const QStringList lines = out.split('\n');
    EXPECT_TRUE(lines.indexOf(QRegularExpression("^Prêt à perforer - .*")) >= 0);
    EXPECT_LT(lines.indexOf(QRegularExpression("^Prêt à perforer - .*")),
              lines.indexOf("Perforation en cours"));

    const QRegularExpressionMatch m =
        QRegularExpression("machine simulée sur COM7, dossier (\\S+)").match(err);
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    const QDir folder(m.captured(1));
    const score::PunchList plan =
        cli_plan(folder.filePath("Demo.mid"), folder.filePath("Demo.set"));
    ASSERT_GT(plan.size(), 500u);
    QFile book(folder.filePath("livre.txt"));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    QStringList holes = QString::fromUtf8(book.readAll()).split('\n', Qt::SkipEmptyParts);
    // Demo.set: a punch of 3 mm (3 steps, the Y counter starts at 2), 10 motor steps a step.
    EXPECT_EQ(sorted(holes),
              expected_book(plan, scale_of(folder.filePath("Demo.set")), 0, 1 << 30, 2, 10));
}
