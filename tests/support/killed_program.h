#pragma once
// grivo run as a process of its own beside a controller and killed (SIGKILL, to its own
// process id only) at a chosen point of its run, as a crash or a power cut stops it; then the
// context it left restored by other grivo processes. The controller is grivo-sim or the
// simulated board: any class with frames(), frameTimes(), replyLines(), holes() and
// waitUntil(done, limitMs), whose journal and reply log are read to find the point and to tell
// what the machine did.

#include "book_plan.h"
#include "grivo_program.h"
#include "set_files.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace grivo::test {

// Generous limit of each wait of a killed run.
inline constexpr int kKillWaitMs = 60000;

// Where the run is killed, counted in the run's own motion frames.
enum class KillPoint {
    BeforeAdvance, // every command before the n-th advance sent, the advance not yet
    DuringAdvance, // the n-th advance sent, not answered
    AfterAnswer,   // right after the n-th advance's answer
    AtMotion,      // once the n-th motion frame of the run is sent
};
struct Kill {
    KillPoint point;
    int n;
};
QString kill_name(const Kill& k);

bool is_motion_frame(const QString& frame);
// The frames a controller answers with one letter: the motions, the readiness query, the
// streamed mode's switch.
bool is_answered_frame(const QString& frame);

// What the controller received since the run's first "AGxxxxx" and what it sent since then.
struct RunExchange {
    QStringList frames;
    QList<double> frameTimes;
    QString letters;      // its one-letter answers ("A" to "D"), in order
    bool halted = false;  // it said "H" after the last motion frame
    int answeredSent = 0; // frames sent that get a letter
    int motionsSent = 0;
    // The Y motor steps of the advances answered "A": where its cardboard stands.
    long yAnswered = 0;
    // Every frame that gets a letter has it, or the controller has halted: it is idle.
    bool idle() const { return halted || letters.size() >= answeredSent; }
};
// `frames`, `times`: the controller's whole journal; `replies`: its reply log lines.
RunExchange run_exchange(const QStringList& frames, const QList<double>& times,
                         const QStringList& replies);
template <class C> RunExchange run_exchange(const C& c) {
    return run_exchange(c.frames(), c.frameTimes(), c.replyLines());
}

// True once the run has reached `k`; `motions`: the motion frames of the plain run of the
// book (expected_run_frames), where the advances are counted.
bool reached(const RunExchange& e, const Kill& k, const QStringList& motions);

// A grivo process of its own, offscreen, its ports folder given; ended by its process id.
class GrivoProcess {
public:
    ~GrivoProcess();
    bool start(const QStringList& args, const QString& tmp, const QString& ports);
    // SIGKILL to this process alone, then its end waited for.
    void kill();
    qint64 processId() const { return p_.processId(); }
    QString out();

private:
    QProcess p_;
    QString out_;
};

// The book a killed run punches: Orgue.set and morceau.mid in its folder (with the side file
// Orgue.set.grivo when one is given), its plan as grivo-cli makes it, its holes in the order
// punched, the motion frames of its plain run.
struct KilledBook {
    QTemporaryDir folder;
    score::PunchList plan;
    QStringList whole;
    QStringList motions;
};
inline constexpr long kKilledDebutY = 2; // the design defaults' first step (P / 2)
inline constexpr int kKilledNbpasY = 10;
void make_killed_book(KilledBook& b, const SetValues& set, const std::string& midi,
                      const QByteArray& sideFile = {});
// The side file choosing "Mode rapide", with ramps the simulated board's motors follow.
inline constexpr const char* kFastModeSide =
    "[mode_rapide]\nchoisi=1\nduree_pas_min_x_us=333\nduree_pas_min_y_us=667\n"
    "acceleration_x=30000\nacceleration_y=15000\n";

// The Y motor steps of punch step `step`, Y 0 at the first step.
inline long killed_y_of(long step) {
    return (step - kKilledDebutY) * kKilledNbpasY;
}
// Line 2 of a context file: the step it resumes at.
long context_step(const QString& sav);
// How a physical book differs from the whole book, for the record of a case: the holes in no
// place of the book, and the holes of the book never made.
QString book_difference(const QStringList& whole, const QStringList& physical);

// The advance recorded in flight in the side file of `sav`: its steps a and b.
std::optional<std::pair<long, long>> recorded_advance(const QString& sav);

// A copy of the files of `from` (not its folders) into `to`.
bool copy_files(const QString& from, const QString& to);

// The run of `args` killed at `k` beside controller `c`, once the controller is idle again: what
// it did, and where the kill fell. False (with `why`) when the run never reached the point.
template <class C>
bool kill_run(C& c, const QStringList& args, const QString& tmp, const Kill& k,
              const QStringList& motions, RunExchange& atKill, RunExchange& after, QString& why) {
    GrivoProcess grivo;
    if (!grivo.start(args, tmp, c.folder())) {
        why = "grivo did not start";
        return false;
    }
    const bool hit = c.waitUntil([&] { return reached(run_exchange(c), k, motions); }, kKillWaitMs);
    grivo.kill();
    atKill = run_exchange(c);
    if (!hit) {
        why = "the run never reached " + kill_name(k) + ": " + atKill.frames.join(' ') + "\n" +
              grivo.out();
        return false;
    }
    // The machine goes on alone with what it was sent, then stops.
    if (!c.waitUntil([&] { return run_exchange(c).idle(); }, kKillWaitMs)) {
        why = "the controller never stopped after the kill";
        return false;
    }
    after = run_exchange(c);
    return true;
}

} // namespace grivo::test
