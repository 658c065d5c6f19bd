#include "grivo_program.h"

#include <unistd.h>

namespace grivo::test {

QProcessEnvironment program_environment(const QString& tmp) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", tmp);
    env.insert("XDG_RUNTIME_DIR", tmp);
    return env;
}

QStringList in_private_pid_namespace(const QStringList& args, QString* why) {
    QStringList unshare{"unshare"};
    if (geteuid() != 0)
        unshare << "--user"
                << "--map-root-user";
    unshare << "--pid"
            << "--fork"
            << "--mount-proc";
    QProcess probe;
    probe.start(unshare.first(), unshare.mid(1) + QStringList{"true"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        if (why)
            *why = "no private PID namespace here (unshare): " +
                   QString::fromLocal8Bit(probe.readAllStandardError()) + probe.errorString();
        return {};
    }
    // A shell as the namespace's first process, so that grivo, second, can be ended by the
    // signal its own exit sequence sends it.
    return unshare + QStringList{"sh", "-c", "\"$@\"; exit $?", "sh"} + args;
}

ProgramRun run_grivo_alone(const QStringList& args, const QString& tmp) {
    ProgramRun r;
    QString why;
    const QStringList command =
        in_private_pid_namespace(QStringList{QStringLiteral(GRIVO_BIN_DIR "/grivo")} + args, &why);
    if (command.isEmpty()) {
        r.err = why;
        return r;
    }
    QProcess p;
    p.setProcessEnvironment(program_environment(tmp));
    p.start(command.first(), command.mid(1));
    r.finished = p.waitForFinished(kProgramLimitMs);
    if (!r.finished) {
        p.kill(); // the namespace's first process: everything in it ends with it
        p.waitForFinished();
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

score::PunchList cli_plan(const QString& midi, const QString& set) {
    QProcess p;
    p.start(QStringLiteral(GRIVO_BIN_DIR "/grivo-cli"), {"plan", midi, "--parametres", set});
    p.waitForFinished(60000);
    std::vector<std::string> entries;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.size() >= 18 && line.at(7) == ' ' && line.at(13) == ' ')
            entries.push_back(line.toStdString());
    return score::PunchList(std::move(entries));
}

} // namespace grivo::test
