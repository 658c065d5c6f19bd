#pragma once
// A terminal program of the test's own, named by $TERMINAL: like a terminal window it runs the
// command it is given after "-e", its final wait for a key answered, and the test reads what
// happened in its folder: the arguments it got, the command's output, the command's exit status.

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

namespace grivo::test {

class FakeTerminal {
public:
    FakeTerminal() {
        const QString script = dir_.filePath("terminal");
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write("#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                "printf '%s\\n' \"$@\" > \"$d/arguments\"\n"
                "shift\n"
                "printf '\\n' | \"$@\" > \"$d/output\" 2>&1\n"
                "echo $? > \"$d/status.tmp\" && mv \"$d/status.tmp\" \"$d/status\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("TERMINAL", QFile::encodeName(script));
    }
    ~FakeTerminal() { qunsetenv("TERMINAL"); }

    QString arguments() const { return text("arguments"); }
    QString output() const { return text("output"); }
    bool started() const { return QFileInfo::exists(dir_.filePath("arguments")); }
    // Waits (bounded) until the command has ended; its exit status, -1 past the limit.
    int waitForEnd(int limitMs) {
        const QString status = dir_.filePath("status");
        QFileSystemWatcher watcher({dir_.path()});
        QEventLoop loop;
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
            if (QFileInfo::exists(status)) loop.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(limitMs);
        if (!QFileInfo::exists(status)) loop.exec();
        return QFileInfo::exists(status) ? text("status").trimmed().toInt() : -1;
    }

private:
    QString text(const char* name) const {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir_;
};

} // namespace grivo::test
