#include "fault_campaign.h"

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/message_lines.h"
#include "app/run_progress.h"
#include "app/texts.h"
#include "run/context_file.h"
#include "run/context_side_file.h"
#include "run/run_messages.h"
#include "run/run_state_keeper.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

namespace grivo::test {

namespace {

constexpr long kDebutY = 2; // the step at the first machine's Y 0 (run_set)
constexpr int kNbpasY = 10;
constexpr int kTracks = 29;
constexpr int kWallLimitMs = 30000; // a schedule takes well under a second of real time
constexpr int kMostStops = 12;
constexpr int kMostClicks = 40;

const QByteArray kFastSide = "[mode_rapide]\nchoisi=1\nduree_pas_min_x_us=1700\n"
                             "duree_pas_min_y_us=2500\nacceleration_x=30000\n"
                             "acceleration_y=15000\n";

// Single holes, a chord over the whole width, a slot with intermediate stops, notes at both
// ends of the scale (long head moves), two notes ending and starting together.
std::vector<TuneNote> campaign_tune() {
    return {{200, 30, 60},  {200, 30, 64},  {200, 30, 84},  {400, 30, 48},
            {600, 260, 67}, {650, 30, 57},  {900, 30, 79},  {1000, 150, 55},
            {1250, 30, 72}, {1250, 30, 60}, {1400, 30, 86}, {1400, 60, 50}};
}

long y_of_step(long step) {
    return (step - kDebutY) * kNbpasY;
}

long y_of(const QString& hole) {
    return hole.section(' ', 1, 1).toLong();
}

bool is_code(const QString& frame, std::initializer_list<const char*> codes) {
    for (const char* c : codes)
        if (frame.startsWith(QLatin1String(c))) return true;
    return false;
}

// A frame of a clean run, with what the machine's fault counters make of it (from 1 since the
// run's start; 0 when that counter does not count it).
struct RefFrame {
    QString text;
    int frame = 0, motion = 0, punch = 0, xmove = 0, move = 0;
};

sim::MachineSettings machine_settings(CampaignMode mode) {
    sim::MachineSettings s = instant_machine();
    s.mode_rapide = mode == CampaignMode::Fast;
    return s;
}

std::vector<RefFrame> clean_run(CampaignMode mode) {
    WindowWithMachine w(machine_settings(mode));
    if (mode == CampaignMode::Fast) write_file(w.path("Orgue.set.grivo"), kFastSide);
    if (!w.loadSet(run_set(WindowWithMachine::kPort)) || !w.openMidi(tune_file(campaign_tune())))
        return {};
    const int upload = static_cast<int>(w.frames().size());
    w.perforer();
    if (w.holes() != whole_book(w.f->scoreImport->valeurs.PunchList)) return {};
    std::vector<RefFrame> out;
    int frame = 0, motion = 0, punch = 0, xmove = 0, move = 0;
    for (const QString& f : w.framesSince(upload)) {
        RefFrame r{f, ++frame};
        if (is_code(f, {"MX", "Mx", "mX", "mx", "MY", "CZ", "cZ", "OR", "oR"})) r.motion = ++motion;
        if (is_code(f, {"CZ", "cZ"})) r.punch = ++punch;
        if (is_code(f, {"MX", "Mx", "mX", "mx"})) r.xmove = ++xmove;
        if (is_code(f, {"MX", "Mx", "mX", "mx", "MY", "OR", "oR"})) r.move = ++move;
        out.push_back(r);
    }
    return out;
}

const std::vector<RefFrame>& reference(CampaignMode mode) {
    static std::map<CampaignMode, std::vector<RefFrame>> cache;
    auto it = cache.find(mode);
    if (it == cache.end()) it = cache.emplace(mode, clean_run(mode)).first;
    return it->second;
}

enum class Kind {
    BAdvance,
    BHead,
    CycleFailed,
    SilentPunch,
    SilentMove,
    SmallLoss,
    LargeLoss,
    Restart,
    LineLost,
    NotReady,
};
constexpr Kind kKinds[] = {Kind::BAdvance,   Kind::BHead,     Kind::CycleFailed, Kind::SilentPunch,
                           Kind::SilentMove, Kind::SmallLoss, Kind::LargeLoss,   Kind::Restart,
                           Kind::LineLost,   Kind::NotReady};

// Kinds the machine scripts in one field: a schedule takes one of each group.
int group(Kind k) {
    switch (k) {
    case Kind::BAdvance:
    case Kind::BHead:
        return 0;
    case Kind::SmallLoss:
    case Kind::LargeLoss:
        return 1;
    default:
        return 2 + static_cast<int>(k);
    }
}

// The frames of the clean run a fault of kind `k` can fall on.
bool fits(Kind k, const RefFrame& r) {
    switch (k) {
    case Kind::BAdvance:
        return is_code(r.text, {"MY"});
    case Kind::BHead:
    case Kind::SmallLoss:
    case Kind::LargeLoss:
        return r.xmove > 0;
    case Kind::CycleFailed:
    case Kind::SilentPunch:
        return r.punch > 0;
    case Kind::SilentMove:
        return r.move > 0;
    case Kind::Restart:
        return r.move > 0;
    case Kind::LineLost:
        return true;
    case Kind::NotReady:
        return false;
    }
    return false;
}

struct Schedule {
    sim::FaultScript script;  // counted from the run's start
    int notReadyAtResume = 0; // "B" to that many readiness queries from the first resume on
    std::string text;
};

Schedule make_schedule(unsigned seed, CampaignMode mode, const std::vector<RefFrame>& ref) {
    // mt19937 is the same sequence everywhere; its values are taken modulo, never through a
    // distribution of the library. The two modes draw apart from the same seed.
    std::mt19937 rng(mode == CampaignMode::Fast ? seed ^ 0x9e3779b9u : seed);
    const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<Kind> kinds(std::begin(kKinds), std::end(kKinds));
    for (std::size_t i = kinds.size() - 1; i > 0; --i)
        std::swap(kinds[i], kinds[pick(i + 1)]);
    const std::size_t n = 1 + pick(3);
    Schedule s;
    std::ostringstream text;
    text << "seed " << seed << " (" << (mode == CampaignMode::Fast ? "fast" : "plain") << "):";
    std::vector<int> groups;
    for (Kind k : kinds) {
        if (groups.size() == n) break;
        if (std::find(groups.begin(), groups.end(), group(k)) != groups.end()) continue;
        groups.push_back(group(k));
        if (k == Kind::NotReady) {
            const int times = 1 + static_cast<int>(pick(3));
            if (pick(4) == 0) {
                s.script.b_on = times;
                text << " not ready to the first " << times << " queries of the first search;";
            } else {
                s.notReadyAtResume = times;
                text << " not ready to " << times << " queries at the first resume;";
            }
            continue;
        }
        std::vector<const RefFrame*> at;
        for (const RefFrame& r : ref)
            if (fits(k, r)) at.push_back(&r);
        if (at.empty()) continue;
        const RefFrame& r = *at[pick(at.size())];
        sim::FaultScript& f = s.script;
        const char* what = "";
        switch (k) {
        case Kind::BAdvance:
        case Kind::BHead:
            f.b_mouvement = r.motion;
            what = k == Kind::BAdvance ? "B to the advance" : "B to the head's move";
            break;
        case Kind::CycleFailed:
            f.c_poincon = r.punch;
            what = "C to the stroke";
            break;
        case Kind::SilentPunch:
            f.muet_poincon = r.punch;
            what = "no answer to the stroke";
            break;
        case Kind::SilentMove:
            f.muet_mouvement = r.move;
            what = "no answer to the move";
            break;
        case Kind::SmallLoss:
        case Kind::LargeLoss:
            f.perte_k = r.xmove;
            // Half the distance of the first two tracks (25 and 42) is 8 steps.
            f.perte_v = k == Kind::SmallLoss ? 1 + static_cast<int>(pick(8))
                                             : 9 + static_cast<int>(pick(400));
            what = k == Kind::SmallLoss ? "a small loss on the move" : "a large loss on the move";
            break;
        case Kind::Restart:
            f.redemarrage = r.frame;
            what = "a restart on";
            break;
        case Kind::LineLost:
            f.coupure = r.frame;
            what = "the line lost on";
            break;
        case Kind::NotReady:
            break;
        }
        text << " " << what << " " << r.text.toStdString() << " (frame " << r.frame
             << " of a clean run)";
        if (k == Kind::SmallLoss || k == Kind::LargeLoss) text << ", " << f.perte_v << " steps";
        text << ";";
    }
    s.text = text.str();
    return s;
}

// Where the holes after a resume may begin again, and what they may strike again in place.
struct Boundary {
    qsizetype at; // the first hole after it, in the whole sequence
    enum class Rule {
        SavedStep, // a restored context: the book as a run started at its saved step makes it
        FromStep,  // a line lost in the fast mode: what was made from step y on, again
    } rule;
    long y;              // Y of that step (the first machine's motor steps)
    bool beyond = false; // SavedStep after a line lost in the fast mode: also what lies beyond
};

// Empty when `holes` is the book made once, in order, but at the boundaries: a restored
// context's run makes the book from its saved step as a run started there does (its passes in
// the order that run takes), striking again in place the holes of that step; a line lost in the
// fast mode loses the answers in flight, so what the machine made from the step the run resumes
// at may be struck again (once, at that resume or at a later one). `from(step)`: the holes of
// the book a run started at that step makes, in order.
std::string check_book(const QStringList& whole, const std::function<QStringList(long)>& from,
                       const QStringList& holes, const std::vector<Boundary>& boundaries) {
    std::ostringstream why;
    QStringList cur = whole; // the order the holes are due in now
    qsizetype ci = 0;
    QSet<QString> made;
    QSet<QString> again; // holes made that may be struck once more
    const auto may_again = [&](auto&& named) {
        for (const QString& h : made)
            if (named(y_of(h))) again.insert(h);
    };
    std::size_t bi = 0;
    for (qsizetype k = 0;;) {
        if (bi < boundaries.size() && boundaries[bi].at == k) {
            const Boundary& b = boundaries[bi++];
            const long y = b.y;
            if (b.rule == Boundary::Rule::SavedStep) {
                cur = from(b.y / kNbpasY + kDebutY);
                ci = 0;
                for (const QString& h : whole)
                    if (y_of(h) < b.y && !made.contains(h)) {
                        why << "hole " << h.toStdString() << " never made before the restore at Y "
                            << b.y;
                        return why.str();
                    }
                if (b.beyond)
                    may_again([y](long hy) { return hy >= y; });
                else
                    may_again([y](long hy) { return hy == y; });
            } else {
                const qsizetype at = k < holes.size() ? cur.indexOf(holes[k]) : ci;
                if (at < 0) {
                    why << "hole " << k << " (" << holes[k].toStdString()
                        << ") is not due after the resume";
                    return why.str();
                }
                for (qsizetype i = 0; i < at; ++i)
                    if (!made.contains(cur[i])) {
                        why << "hole " << cur[i].toStdString() << " never made";
                        return why.str();
                    }
                ci = at;
                may_again([y](long hy) { return hy >= y; });
            }
            continue;
        }
        if (k >= holes.size()) break;
        const QString& h = holes[k];
        if (ci >= cur.size() || h != cur[ci]) {
            why << "hole " << k << " is " << h.toStdString() << ", due: "
                << (ci < cur.size() ? cur[ci].toStdString() : std::string("nothing more"));
            return why.str();
        }
        if (made.contains(h) && !again.remove(h)) {
            why << "hole " << k << " (" << h.toStdString() << ") made twice";
            return why.str();
        }
        made.insert(h);
        ++ci;
        ++k;
    }
    if (ci != cur.size()) {
        why << "the book stops at " << ci << " holes of " << cur.size() << " due";
        return why.str();
    }
    if (made.size() != whole.size()) {
        why << made.size() << " holes made, the book has " << whole.size();
        return why.str();
    }
    return {};
}

QString joined(const QStringList& l) {
    return l.join(' ');
}

// One schedule, window after window.
class Player {
public:
    Player(unsigned seed, CampaignMode mode, const Schedule& s)
        : rng_(seed * 2654435761u + 97), mode_(mode), schedule_(s), notReady_(s.notReadyAtResume) {}

    std::string play();

private:
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    // The operator's reaction time: at once, or some seconds later.
    int delay() { return pick(3) == 0 ? 0 : 1 + static_cast<int>(pick(3000)); }

    // One window and its machine, until its run has returned.
    struct Leg {
        WindowWithMachine* w = nullptr;
        long offset = 0;    // the first machine's Y at this machine's Y 0
        bool leave = false; // the operator leaves at this stop, for a restore
        bool left = false;  // ... and has left
        bool lostAtLeave = false;
        long yAtLeave = 0;        // the cardboard then, in the first machine's Y
        std::optional<long> step; // the step the window asked to check the cardboard at
        bool lost = false;        // the line was lost during the stop in progress
        int clicks = 0;
        int stops = 0;
        int notReady = 0;                                 // "Calage origine impossible" told
        std::vector<std::pair<qsizetype, long>> fromStep; // boundaries: holes of the leg, Y
    };
    void act(Leg& l);
    void note(const std::string& what) { trace_ << "\n  " << what; }

    std::mt19937 rng_;
    CampaignMode mode_;
    Schedule schedule_;
    int notReady_;
    std::string failure_;
    std::ostringstream trace_;
};

void Player::act(Leg& l) {
    WindowWithMachine& w = *l.w;
    if (l.left || !failure_.empty() || !w.f->runState->arrete()) return;
    if (l.leave) {
        l.left = true;
        l.lostAtLeave = !w.f->SComm1->isOpen();
        l.yAtLeave = l.step ? y_of_step(*l.step) : l.offset + w.machine().y();
        note("the operator leaves; the cardboard at Y " + std::to_string(l.yAtLeave));
        w.quitLater();
        return;
    }
    if (!w.f->SComm1->isOpen()) {
        l.lost = true;
        note("the machine plugged in again");
        plug_back_in(w);
        if (!w.f->SComm1->isOpen()) {
            failure_ = "the machine did not connect again";
            w.quitLater();
            return;
        }
        w.after(delay(), [this, &l] { act(l); });
        return;
    }
    if (++l.clicks > kMostClicks) {
        failure_ = "\"Continuer\" clicked " + std::to_string(kMostClicks) + " times";
        w.quitLater();
        return;
    }
    if (l.step) {
        // The cardboard has no sensor: the operator brings it to the step the window names.
        w.line->machine().carton_a_la_main(y_of_step(*l.step) - l.offset);
    }
    if (notReady_ > 0) {
        sim::FaultScript f = w.line->machine().faults_to_come();
        f.b_on = notReady_;
        w.line->machine().script_from_now(f);
        note("not ready to the next " + std::to_string(notReady_) + " queries");
        notReady_ = 0;
    }
    if (l.lost && mode_ == CampaignMode::Fast) {
        l.fromStep.emplace_back(w.holes().size(),
                                l.step ? y_of_step(*l.step) : l.offset + w.machine().y());
    }
    l.lost = false;
    note("\"Continuer\" at " + std::to_string(w.holes().size()) + " holes (" +
         w.f->Frame3->Label_defautP->text().toStdString() + ")");
    w.f->Frame3->Command12->click();
    note("  then: " + w.f->Frame3->Label_defautP->text().toStdString());
}

std::string Player::play() {
    QTemporaryDir dir;
    const auto clock = std::make_shared<VirtualClock>();
    sim::FaultScript pending = schedule_.script;
    score::PunchList plan;
    QStringList whole, holes;
    std::vector<Boundary> boundaries;
    long offset = 0;
    bool lostAtLeave = false;
    for (int leg = 0;; ++leg) {
        if (leg > kMostStops) return "more than " + std::to_string(kMostStops) + " restores";
        WindowWithMachine w(machine_settings(mode_), dir.path(), clock);
        if (leg == 0) {
            if (mode_ == CampaignMode::Fast) write_file(w.path("Orgue.set.grivo"), kFastSide);
            if (!w.loadSet(run_set(WindowWithMachine::kPort)) ||
                !w.openMidi(tune_file(campaign_tune())))
                return "the book did not load";
            plan = w.f->scoreImport->valeurs.PunchList;
            whole = whole_book(plan);
        } else {
            const QString sav = w.path("Perfo_en_cours.sav");
            const run::ContextRead saved =
                run::lecture_contexte(file_bytes(sav).toStdString(), kTracks);
            if (!saved.ok) return "the saved context does not read: " + saved.message;
            long y = y_of_step(std::stol(saved.context.position_y));
            // An advance in flight when the context was written: the restore asks where the
            // cardboard stands, and the operator answers what it sees (the cardboard brought
            // back to the first step when it is at neither).
            const std::optional<ContextSide> side =
                read_context_side(QFile::encodeName(sav).toStdString());
            if (side && side->avance) {
                const long ya = y_of_step(side->avance->a), yb = y_of_step(side->avance->b);
                const int button = offset == ya ? 0 : offset == yb ? 1 : 2;
                if (button == 2) w.line->machine().carton_a_la_main(ya - offset);
                if (button == 1) y = yb;
                w.dialogs.choiceAnswers.push_back(button);
                note("the restore asks where the cardboard stands: " +
                     std::string(button == 0   ? "at step a"
                                 : button == 1 ? "at step b"
                                               : "elsewhere") +
                     " (advance " + std::to_string(side->avance->a) + " to " +
                     std::to_string(side->avance->b) + ")");
            }
            // A line lost in the fast mode loses the answers in flight: what the machine made
            // after the saved step is made again.
            boundaries.push_back({holes.size(), Boundary::Rule::SavedStep, y,
                                  lostAtLeave && mode_ == CampaignMode::Fast});
            note("restored in a new window at step " + saved.context.position_y);
            w.dialogs.openAnswers.push_back({sav});
            w.f->menus->Restitue_contexte->trigger();
            if (!w.f->Frame3->Command11->isEnabled())
                return "the restore was refused: " +
                       w.f->Frame3->Label_defautP->text().toStdString() + trace_.str();
        }
        // Not ready at the resume: a restored context's run asks at its first search.
        if (leg > 0 && notReady_ > 0) {
            pending.b_on = std::exchange(notReady_, 0);
            note("not ready to the first " + std::to_string(pending.b_on) + " queries");
        }
        w.line->machine().script_from_now(pending);

        Leg l;
        l.w = &w;
        l.offset = offset;
        RunWatch watch(*w.f);
        watch.onPause = [&](bool fault, const QString& message) {
            note("stop: " + message.toStdString());
            if (!fault) failure_ = "a pause that is no fault stop: " + message.toStdString();
            if (++l.stops > kMostStops)
                failure_ = "more than " + std::to_string(kMostStops) + " stops in one window";
            if (!failure_.empty()) {
                w.quitLater();
                return;
            }
            l.leave = pick(3) == 0;
            w.after(delay(), [this, &l] { act(l); });
        };
        static const QRegularExpression pas("\\(pas (\\d+)\\)");
        QObject::connect(
            w.f->messages, &MessageLines::serviceWritten, w.f.get(), [&](const QString& t) {
                const QRegularExpressionMatch m = pas.match(t);
                if (m.hasMatch()) l.step = m.captured(1).toLong();
                // The first search asks the machine as long as it says it is not ready; one
                // that restarted during the parameters sent after its first "B" never is:
                // after a while the operator unplugs it and plugs it in again.
                if (t == run::kCalageImpossible && ++l.notReady % 20 == 0) {
                    note("the operator unplugs the machine, still not ready");
                    w.after(0, [&w] { w.line->dropLine(); });
                }
                // What the operator answers: the machine lost or back, a resume refused or
                // unanswered.
                const int port = WindowWithMachine::kPort;
                if (t.startsWith("Liaison rétablie avec la machine") ||
                    t.startsWith(q(run::liaison_perdue(port))) || t == run::kResoudreDefaut ||
                    t == q(run::reprise_sans_liaison(port)) ||
                    t == q(run::reprise_sans_reponse(port)))
                    w.after(delay(), [this, &l] { act(l); });
            });
        QObject::connect(w.f->progress, &RunProgress::runResumed, w.f.get(), [&] {
            note("resumed at " + std::to_string(w.holes().size()) + " holes");
            l.step.reset();
        });
        bool late = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            late = true;
            w.quitLater();
        });
        guard.start(kWallLimitMs);
        w.perforer();
        guard.stop();

        const qsizetype first = holes.size();
        for (const auto& [at, y] : l.fromStep)
            boundaries.push_back({first + at, Boundary::Rule::FromStep, y});
        holes += shifted(w.holes(), offset);
        if (late) failure_ = "the run did not end within " + std::to_string(kWallLimitMs) + " ms";
        if (!failure_.empty()) return failure_ + trace_.str();
        if (!l.left) {
            if (watch.ended != QStringList({"1 Perforation terminée"}))
                return "the run ended with " + joined(watch.ended).toStdString() + trace_.str();
            break;
        }
        if (watch.ended != QStringList({"0 Perforation interrompue"}))
            return "the window left ended with " + joined(watch.ended).toStdString() + trace_.str();
        pending = w.line->machine().faults_to_come();
        offset = l.yAtLeave;
        lostAtLeave = l.lostAtLeave;
    }
    const auto from = [&plan](long step) {
        return expected_punches_from(plan, default_scale(), step, 1L << 30, kDebutY, kNbpasY);
    };
    const std::string book = check_book(whole, from, holes, boundaries);
    if (book.empty()) return {};
    for (const Boundary& b : boundaries)
        note("resume after hole " + std::to_string(b.at) + ": " +
             (b.rule == Boundary::Rule::SavedStep ? "restored context at Y "
                                                  : "line lost, from Y ") +
             std::to_string(b.y) + (b.beyond ? " and beyond" : ""));
    return book + trace_.str() + "\n  holes: " + joined(holes).toStdString() +
           "\n  book:  " + joined(whole).toStdString();
}

} // namespace

std::vector<unsigned> campaign_seeds(unsigned first, unsigned count,
                                     const std::vector<unsigned>& regressions) {
    std::vector<unsigned> seeds;
    if (const char* chosen = std::getenv("GRIVO_FAULT_SEEDS"); chosen && *chosen) {
        std::istringstream in(chosen);
        for (std::string item; std::getline(in, item, ',');) {
            char* end = nullptr;
            const unsigned long seed = std::strtoul(item.c_str(), &end, 10);
            if (end != item.c_str() && *end == '\0') seeds.push_back(static_cast<unsigned>(seed));
        }
        return seeds;
    }
    for (unsigned i = 0; i < count; ++i)
        seeds.push_back(first + i);
    seeds.insert(seeds.end(), regressions.begin(), regressions.end());
    return seeds;
}

CampaignResult play_schedule(unsigned seed, CampaignMode mode) {
    const std::vector<RefFrame>& ref = reference(mode);
    if (ref.empty()) return {"", "the clean run of the book is not exact"};
    const Schedule s = make_schedule(seed, mode, ref);
    CampaignResult r{s.text, {}};
    if (s.text.empty()) return r;
    Player p(seed, mode, s);
    r.failure = p.play();
    return r;
}

} // namespace grivo::test
