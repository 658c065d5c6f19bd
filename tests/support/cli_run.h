#pragma once
// grivo-cli run as a process, in the C locale, with its exit status and its two outputs.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

namespace grivo::test {

inline constexpr int kCliLimitMs = 60000;

struct CliRun {
    int code = -1;
    std::string out, err;
};

// `out_file` receives standard output instead of the pipe when given. The export chooses its
// own Qt platform: the test's is not passed on.
inline CliRun run_cli(const QStringList& args, const QString& out_file = {}) {
    QProcess p;
    if (!out_file.isEmpty()) p.setStandardOutputFile(out_file);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(GRIVO_BIN_DIR "/grivo-cli"), args);
    CliRun r;
    if (!p.waitForFinished(kCliLimitMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

} // namespace grivo::test
