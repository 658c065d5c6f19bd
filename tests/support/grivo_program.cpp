/*
 * Starts grivo cut off from the user's other processes and gathers how it ended, and turns
 * grivo-cli's printed plan into a punch list. An isolated run first wraps its command, with a
 * second grivo beside it if wanted, then proves on a trivial command that a namespace can be made,
 * and only then launches. A failed probe comes back as a result never finished, its reason in the
 * error text.
 */
#include "grivo_program.h"

#include <QDir>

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
    // Making a PID namespace takes privileges that an ordinary user gets only as the mapped root
    // of a new user namespace.
    if (geteuid() != 0)
        unshare << "--user"
                << "--map-root-user";
    // The caller of unshare stays in its old PID namespace and only its children enter the new
    // one, hence the fork; the fresh /proc lists only the processes inside.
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

namespace {
// What the shell in the namespace says about the decoy, on standard error.
constexpr const char* kDecoyAlive = "decoy still running";
} // namespace

ProgramRun run_grivo_alone(const QStringList& args, const QString& tmp, const QString& ports,
                           bool decoy) {
    ProgramRun r;
    QString why;
    const QString grivo = QStringLiteral(GRIVO_BIN_DIR "/grivo");
    QStringList inner = QStringList{grivo} + args;
    // The script's $1 and $2 serve the decoy; after "shift 2", "$@" is grivo with its own
    // arguments. Its status is kept in s, so ending the decoy doesn't change what the run returns.
    if (decoy) {
        const QString folder = tmp + "/decoy";
        QDir().mkpath(folder);
        // The decoy first; once the program has left, whether the decoy still runs.
        inner = QStringList{"sh",
                            "-c",
                            "\"$1\" --dossier \"$2\" >/dev/null 2>&1 & d=$!; shift 2; \"$@\"; "
                            "s=$?; if kill -0 $d 2>/dev/null; then echo '" +
                                QString(kDecoyAlive) + "' >&2; fi; kill $d; wait $d; exit $s",
                            "sh",
                            grivo,
                            folder} +
                inner;
    }
    const QStringList command = in_private_pid_namespace(inner, &why);
    if (command.isEmpty()) {
        r.err = why;
        return r;
    }
    QProcess p;
    QProcessEnvironment env = program_environment(tmp);
    // Without `ports`, a GRIVO_PORTS already set for the test still reaches the program.
    if (!ports.isEmpty()) env.insert("GRIVO_PORTS", ports);
    p.setProcessEnvironment(env);
    p.start(command.first(), command.mid(1));
    r.finished = p.waitForFinished(kProgramLimitMs);
    if (!r.finished) {
        p.kill(); // the namespace's first process: everything in it ends with it
        p.waitForFinished();
    }
    // A grivo ended by a signal shows here as the shell's 128 plus the signal number, 143 for
    // SIGTERM, not as -1.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.decoyAlive = r.err.contains(kDecoyAlive);
    return r;
}

score::PunchList cli_plan(const QString& midi, const QString& set) {
    QProcess p;
    p.start(QStringLiteral(GRIVO_BIN_DIR "/grivo-cli"), {"plan", midi, "--parametres", set});
    p.waitForFinished(60000);
    std::vector<std::string> entries;
    // Keeps lines shaped like "0000012 00060 NOTE": seven characters, a space, five, a space, then
    // at least four. The size test comes first, as at() needs an index inside the line.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.size() >= 18 && line.at(7) == ' ' && line.at(13) == ' ')
            entries.push_back(line.toStdString());
    return score::PunchList(std::move(entries));
}

} // namespace grivo::test
