// The grivo program run by a test. Its menu's exit sequence ends every process named grivo of
// the user (but those driving a machine), so a test either ends it itself, by its process id,
// or lets it leave by itself (--quitter, which ends that process alone) inside a private PID
// namespace all the same, where a fault of that sequence could end no other program.
#pragma once

#include "score/punch_list.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace grivo::test {

// Generous limit of a grivo run in a test.
inline constexpr int kProgramLimitMs = 300000;

// The environment of a grivo started by a test: offscreen (its service messages then go to
// standard output), temporary files under `tmp`, the rest as this test has it (GRIVO_PORTS).
QProcessEnvironment program_environment(const QString& tmp);

// The command that runs `args` in a private PID namespace (unshare, with a user namespace
// when not root); empty, with `why`, when such a namespace cannot be made here.
QStringList in_private_pid_namespace(const QStringList& args, QString* why);

// Runs grivo with `args` in a private PID namespace until it leaves by itself (bounded), with
// GRIVO_PORTS set to `ports` when it is given. With `decoy`, another grivo (its own folder under
// `tmp`, no machine) runs beside it in the namespace, and `decoyAlive` tells whether it was
// still running when the first one had left.
struct ProgramRun {
    bool finished = false;
    int status = -1; // the exit status
    bool decoyAlive = false;
    QString out, err;
};
ProgramRun run_grivo_alone(const QStringList& args, const QString& tmp, const QString& ports = {},
                           bool decoy = false);

// The punch list grivo-cli makes of `midi` for the instrument of `set`.
score::PunchList cli_plan(const QString& midi, const QString& set);

} // namespace grivo::test
