// grivo --demo is the whole job: the bundled instrument and tune punched on a simulated machine
// to "Perforation terminée". The whole book is checked in process, on the window's virtual
// clock, through the code the program runs (Demo::run, left to itself it then leaves with
// status 0 and ends no other program); the program itself is started once as a process, with
// its own grivo-sim on COM7, until it punches the book's first holes where the plan puts them.

#include "book_plan.h"
#include "grivo_program.h"
#include "qt_printers.h"
#include "window_with_machine.h"

#include "config/set_file.h"
#include "window/demo.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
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

// The book of the demo's folder, hole for hole in the order punched. Demo.set: a punch of 3 mm
// (3 steps, the Y counter starts at 2), 10 motor steps a step.
QStringList demo_book(const QDir& folder) {
    const score::PunchList plan =
        cli_plan(folder.filePath("Demo.mid"), folder.filePath("Demo.set"));
    return expected_punches(plan, scale_of(folder.filePath("Demo.set")), 0, 1 << 30, 2, 10);
}

qsizetype index_of(const QStringList& lines, const char* pattern) {
    return lines.indexOf(QRegularExpression(QString::fromUtf8(pattern)));
}

} // namespace

TEST(Demo, PunchesTheDemoBookToPerforationTermineeThenLeaves) {
    Demo demo;
    QString error;
    const QString folder = demo.prepareFolder(GRIVO_BIN_DIR, &error);
    ASSERT_FALSE(folder.isEmpty()) << error.toStdString();
    WindowWithMachine w(instant_machine(), folder);
    ASSERT_EQ(Demo::kPort, WindowWithMachine::kPort);
    // The program's own terminator would end every grivo of the user.
    bool endedEveryGrivo = false;
    w.f->exitSequence->terminator = [&] { endedEveryGrivo = true; };
    RunWatch watch(*w.f);
    QTimer::singleShot(0, w.f.get(), [&] { demo.run(*w.f, true); });

    const std::optional<int> status = run_until_exit();
    ASSERT_TRUE(status.has_value()) << "the demo did not leave\n"
                                    << watch.service.join('\n').toStdString();
    EXPECT_EQ(*status, 0) << watch.service.join('\n').toStdString();
    EXPECT_FALSE(endedEveryGrivo);
    EXPECT_EQ(watch.ended.value(0), "1 Perforation terminée");
    EXPECT_TRUE(watch.service.contains("Perforation terminée"));
    EXPECT_GE(index_of(watch.service, "^Prêt à perforer - .*"), 0);
    EXPECT_LT(index_of(watch.service, "^Prêt à perforer - .*"),
              watch.service.indexOf("Perforation en cours"));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("Grivo_uploader/Binaire/Grivo.cpp.hex")) ||
                !QFile::exists(GRIVO_BIN_DIR "/Grivo_uploader/Binaire/Grivo.cpp.hex"));
    const QStringList book = demo_book(QDir(folder));
    ASSERT_GT(book.size(), 500);
    EXPECT_EQ(w.holes(), book);
}

// The program as a user starts it: its simulator on COM7 of a ports folder in its own folder,
// the instrument loaded, the tune converted, the book punched. Once its first holes are made it
// is ended by its process id, and its simulator ends with it.
TEST(Demo, AsAProgramPunchesTheDemoBookOnItsOwnSimulator) {
    QTemporaryDir tmp;
    QProcessEnvironment env = program_environment(tmp.path());
    env.remove("GRIVO_PORTS");
    QProcess grivo;
    grivo.setProcessEnvironment(env);
    grivo.start(QStringLiteral(GRIVO_BIN_DIR "/grivo"), {"--demo"});
    ASSERT_TRUE(grivo.waitForStarted());

    QString out, err, folder;
    constexpr int kFirstHoles = 10;
    const auto holes = [&] {
        QFile book(QDir(folder).filePath("livre.txt"));
        if (folder.isEmpty() || !book.open(QIODevice::ReadOnly)) return QStringList();
        QStringList lines = QString::fromUtf8(book.readAll()).split('\n');
        lines.removeLast(); // what follows the last LF
        return lines;
    };
    const auto punching = [&] {
        return out.contains("Perforation en cours") && holes().size() >= kFirstHoles;
    };
    {
        // Woken by its output and by the files of its folder; bounded.
        QEventLoop loop;
        QFileSystemWatcher watcher;
        const auto check = [&] {
            out += QString::fromUtf8(grivo.readAllStandardOutput());
            err += QString::fromUtf8(grivo.readAllStandardError());
            const QRegularExpressionMatch m =
                QRegularExpression("machine simulée sur COM7, dossier (\\S+)").match(err);
            if (folder.isEmpty() && m.hasMatch()) {
                folder = m.captured(1);
                watcher.addPath(folder);
            }
            const QString book = QDir(folder).filePath("livre.txt");
            if (!folder.isEmpty() && QFile::exists(book) && watcher.files().isEmpty())
                watcher.addPath(book);
            if (punching()) loop.quit();
        };
        QObject::connect(&grivo, &QProcess::readyReadStandardOutput, &loop, check);
        QObject::connect(&grivo, &QProcess::readyReadStandardError, &loop, check);
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, check);
        QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, check);
        QObject::connect(&grivo, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(kProgramLimitMs);
        check();
        if (!punching()) loop.exec();
    }
    const bool wasPunching = punching();
    const QStringList made = holes();
    const bool stillRunning = grivo.state() == QProcess::Running;
    grivo.kill(); // by its process id
    grivo.waitForFinished();
    ASSERT_TRUE(stillRunning) << "the demo left before its book was punched\n"
                              << out.toStdString() << err.toStdString();
    ASSERT_TRUE(wasPunching) << out.toStdString() << err.toStdString();
    ASSERT_FALSE(folder.isEmpty()) << err.toStdString();
    const QStringList lines = out.split('\n');
    EXPECT_GE(index_of(lines, "^Prêt à perforer - .*"), 0);
    EXPECT_LT(index_of(lines, "^Prêt à perforer - .*"), lines.indexOf("Perforation en cours"));
    const QDir dir(folder);
    EXPECT_TRUE(QFile::exists(dir.filePath("journal.txt")));
    // The first holes of the book, in its order.
    EXPECT_EQ(made, demo_book(dir).mid(0, made.size()));

    // The simulator got the end of its program: it removes its port and leaves.
    const QString link = dir.filePath("ports/COM7");
    if (QFileInfo::exists(link) || QFileInfo(link).isSymLink()) {
        QEventLoop loop;
        QFileSystemWatcher watcher({dir.filePath("ports")});
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
            if (!QFileInfo(link).isSymLink()) loop.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(kProgramLimitMs);
        if (QFileInfo(link).isSymLink()) loop.exec();
    }
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the demo's simulator outlived it";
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
