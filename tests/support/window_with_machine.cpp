/*
 * Builds a main window whose link runs on an in-process machine, then drives and observes it for
 * tests. One virtual clock goes to both the window's platform and the line, so their timing stays
 * together. A test loads a set, which opens the link, then opens MIDI files, then starts the run.
 * Actions posted to the event loop beforehand act while the run waits, and RunWatch turns the
 * window's signals into counts, texts and hooks.
 */
#include "window_with_machine.h"

#include "clock_wait.h"

#include "app/run_progress.h"
#include "book_plan.h"
#include "link/connection_manager.h"
#include "run/punching_run.h"
#include "set_files.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace grivo::test {

SetValues run_set(int port) {
    SetValues s = default_set();
    s["AdressePort"] = std::to_string(port);
    s["PontY"] = "2";
    return s;
}

WindowWithMachine::WindowWithMachine(sim::MachineSettings settings, const QString& programFolder,
                                     std::shared_ptr<VirtualClock> shared, int port)
    : clock(shared ? std::move(shared) : std::make_shared<VirtualClock>()) {
    // A folder made here is deleted with this object. A given one stays, so a second window can
    // find the first one's files.
    if (programFolder.isEmpty()) {
        ownFolder_ = std::make_unique<QTemporaryDir>();
        folder_ = ownFolder_->path();
    } else {
        folder_ = programFolder;
    }
    QDir(folder_).mkpath(QStringLiteral("ports"));
    Platform platform;
    platform.clock = clock;
    auto in = std::make_unique<InProcessLine>(std::move(settings), port, *clock);
    // Taken before the move empties `in`; the pointer is good only while the window's link lives.
    line = in.get();
    platform.line = std::move(in);
    // An empty ports folder of its own: no device of this computer comes or goes for the test.
    platform.portsFolder = QDir(folder_).filePath(QStringLiteral("ports"));
    f = std::make_unique<Form1>(folder_.toStdString(), std::move(platform));
    f->setDialogs(&dialogs);
    f->exitSequence->terminator = [] {};
}

WindowWithMachine::~WindowWithMachine() = default;

void WindowWithMachine::after(int ms, std::function<void()> act) {
    auto* t = new ClockTimer(*clock, f.get());
    t->setSingleShot(true);
    QObject::connect(t, &ClockTimer::timeout, t, [t, act = std::move(act)] {
        act();
        // Deleted from the event loop, since the lambda now running belongs to this very timer.
        t->deleteLater();
    });
    t->start(ms);
}

bool WindowWithMachine::waitFor(const std::function<bool()>& done, double limit_ms) {
    return wait_until(done, static_cast<int>(limit_ms));
}

QString WindowWithMachine::path(const QString& name) const {
    return QDir(folder_).filePath(name);
}

bool WindowWithMachine::loadSet(const SetValues& set, const QString& name) {
    // A failed write stops before the load. Success is read from the link, so the connection has
    // to be made before loadFile returns.
    if (!write_file(path(name), set_file_bytes(set))) return false;
    f->parameterFile->loadFile(QFile::encodeName(path(name)).toStdString());
    return f->SComm1->isOpen();
}

QString WindowWithMachine::midiPath(int i) const {
    return midiFiles_.value(i);
}

bool WindowWithMachine::openMidi(const std::vector<std::string>& files) {
    QStringList paths;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // File names count from 1 while midiPath counts from 0: entry 0 is morceau1.mid.
        const QString p = path(QStringLiteral("morceau%1.mid").arg(i + 1));
        if (!write_file(p, QByteArray(files[i].data(), qsizetype(files[i].size())))) return false;
        paths << p;
    }
    midiFiles_ = paths;
    // Queued before the trigger, because the menu action asks its dialog for the files while it
    // runs.
    dialogs.openAnswers.push_back(paths);
    // A disabled action does not fire on trigger().
    f->menus->Ouvre_midi->setEnabled(true);
    f->menus->Ouvre_midi->trigger();
    return f->Frame3->Command11->isEnabled();
}

void WindowWithMachine::perforer() {
    // click() does nothing on a disabled button, so openMidi must have succeeded first.
    f->Frame3->Command11->click();
}

void WindowWithMachine::quitLater() {
    // A zero QTimer needs one pass of the event loop and no virtual time. Posted before
    // perforer(), it fires inside the run's waits.
    QTimer::singleShot(0, f.get(), [this] { f->menus->quitter->trigger(); });
}

void WindowWithMachine::clickLater(QPushButton* button) {
    QTimer::singleShot(0, button, [button] { button->click(); });
}

QStringList WindowWithMachine::frames() const {
    QStringList out;
    for (const InProcessLine::JournalEntry& e : line->journal())
        out << (e.frame.empty() ? QStringLiteral("LF") : QString::fromStdString(e.frame));
    return out;
}

QStringList WindowWithMachine::holes() const {
    QStringList out;
    for (const sim::Hole& h : line->book())
        out << QStringLiteral("%1 %2").arg(h.x).arg(h.y);
    return out;
}

RunWatch::RunWatch(Form1& f) : f_(f) {
    QObject::connect(f.messages, &MessageLines::serviceWritten, &context_,
                     [this](const QString& t) { service << t; });
    QObject::connect(f.messages, &MessageLines::faultWritten, &context_,
                     [this](const QString& t) { faults << t; });
    RunProgress* p = f.progress;
    QObject::connect(p, &RunProgress::runStarted, &context_, [this] { ++started; });
    QObject::connect(p, &RunProgress::runResumed, &context_, [this] { ++resumed; });
    QObject::connect(p, &RunProgress::runEnded, &context_,
                     [this](bool completed, const QString& m) {
                         ended << QStringLiteral("%1 %2").arg(completed ? 1 : 0).arg(m);
                     });
    QObject::connect(p, &RunProgress::runPaused, &context_, [this](bool fault, const QString& m) {
        ++paused;
        // The run has not reached its pause loop yet, so the pause is only noted; the closing
        // frame sent next releases inPauseLoop.
        pausePending_ = true;
        if (onPause) onPause(fault, m);
    });
    // The pause loop closes the command group before it waits.
    QObject::connect(f.SComm1, &MachineLink::frameSent, &context_, [this](const QByteArray& bytes) {
        // The same frame sent outside a pause is ignored, and clearing the flag gives one
        // inPauseLoop call per pause.
        if (!pausePending_ || bytes != "ZGxxxxx\n") return;
        pausePending_ = false;
        // Posted, not called, because this signal comes from within the send, before the loop
        // waits.
        if (inPauseLoop) QTimer::singleShot(0, &context_, [this] { inPauseLoop(); });
    });
}

void RunWatch::continueAtEachPause() {
    // Replaces an inPauseLoop hook set earlier.
    inPauseLoop = [this] { f_.Frame3->Command12->click(); };
}

std::optional<int> run_until_exit(int limitMs) {
    // Tells the time limit apart from a window that itself leaves with status -1.
    bool late = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&late] {
        late = true;
        QCoreApplication::exit(-1);
    });
    limit.start(limitMs);
    const int status = QCoreApplication::exec();
    if (late) return std::nullopt;
    return status;
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList whole_book(const score::PunchList& plan) {
    return expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10);
}

void plug_back_in(WindowWithMachine& w) {
    // The line comes back before the arrival is announced, because the window connects on that
    // announcement.
    w.line->rebranche();
    w.f->connectionManager->arrivee_peripherique(3, 0,
                                                 QStringLiteral("COM%1").arg(w.line->portNumber()));
}

} // namespace grivo::test
