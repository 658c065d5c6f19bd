// The punching run in the fast mode of our firmware, in process against the machine model
// speaking that mode (MachineSettings::mode_rapide): "Mode rapide" ticked in the instrument's
// side file, the commands streamed ahead of the machine. A whole book gives the plan's holes in
// order, and the same motion frames as the plain run; every fault of the matrix gives the same
// physical book as the plain run with the same fault (the box's own rules:
// test_fast_mode_choice.cpp).

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/run_progress.h"
#include "config/axis_settings_panels.h"
#include "link/connection_manager.h"
#include "run/axes_panel.h"
#include "run/run_messages.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr long kDebutY = 2;
constexpr int kNbpasY = 10;

bool is_motion(const QString& frame) {
    static const QStringList codes{"MX", "Mx", "mX", "mx", "MY", "CZ", "cZ", "OR", "oR"};
    return codes.contains(frame.left(2));
}

QStringList motions(const QStringList& frames) {
    QStringList out;
    for (const QString& f : frames)
        if (is_motion(f)) out << f;
    return out;
}

// The window beside a machine (ours when `ours`), with "Mode rapide" chosen in the side file
// when `choisi`, the short tune loaded.
struct FastBook {
    FastBook(bool ours, bool choisi, sim::FaultScript faults = {}) : w(settings(ours, faults)) {
        if (choisi) {
            QFile side(w.path("Orgue.set.grivo"));
            if (side.open(QIODevice::WriteOnly))
                side.write("[mode_rapide]\nchoisi=1\nduree_pas_min_x_us=1700\n"
                           "duree_pas_min_y_us=2500\nacceleration_x=30000\n"
                           "acceleration_y=15000\n");
        }
    }
    static sim::MachineSettings settings(bool ours, sim::FaultScript faults) {
        sim::MachineSettings s = instant_machine(faults);
        s.mode_rapide = ours;
        return s;
    }
    bool ready() {
        if (!w.loadSet(run_set(WindowWithMachine::kPort)) || !w.openMidi(tune_file(short_tune())))
            return false;
        plan = w.f->scoreImport->valeurs.PunchList;
        upload = static_cast<int>(w.frames().size());
        return true;
    }
    QCheckBox* box() const { return w.f->Frame7->Mode_rapide; }
    WindowWithMachine w;
    score::PunchList plan;
    int upload = 0;
};

// One run to its end, "Continuer" at each stop (once the machine is back after a lost line).
struct Outcome {
    QStringList holes;
    QStringList frames; // the run's own
    QStringList ended;
    int paused = 0;
    QString Text9;
    int holesAtStop = -1; // after a lost line: the holes made before it
    long yReprise = -1;   // and the Y (motor steps) of the step the run resumed at
};

Outcome punch(FastBook& b, bool lineLost = false) {
    WindowWithMachine& w = b.w;
    RunWatch watch(*w.f);
    int holesAtStop = -1;
    long yReprise = -1;
    if (lineLost) {
        watch.onPause = [&](bool, const QString&) {
            holesAtStop = static_cast<int>(w.holes().size());
            w.after(0, [&] { plug_back_in(w); });
        };
        QObject::connect(w.f->messages, &MessageLines::serviceWritten, w.f.get(),
                         [&](const QString& t) {
                             if (!t.startsWith("Liaison rétablie avec la machine")) return;
                             // The cardboard has no sensor: the operator brings it back to
                             // the step named, by hand.
                             static const QRegularExpression pas("\\(pas (\\d+)\\)");
                             const QRegularExpressionMatch m = pas.match(t);
                             yReprise = w.machine().y();
                             if (m.hasMatch()) {
                                 yReprise = (m.captured(1).toLong() - kDebutY) * kNbpasY;
                                 w.line->machine().carton_a_la_main(yReprise);
                             }
                             w.clickLater(w.f->Frame3->Command12);
                         });
    } else {
        watch.continueAtEachPause();
    }
    w.perforer();
    return {w.holes(),
            w.framesSince(b.upload),
            watch.ended,
            watch.paused,
            w.f->Frame3->Frame6->Text9->text(),
            holesAtStop,
            yReprise};
}

TEST(FastModeRun, AWholeBookGivesThePlansHolesInOrderAndThePlainRunsMotions) {
    FastBook fast(true, true);
    ASSERT_TRUE(fast.ready());
    EXPECT_TRUE(fast.box()->isEnabled()) << "our firmware answered the version";
    EXPECT_TRUE(fast.box()->isChecked());
    // The version asked again after the parameters (a restart forgets it), then the ramps.
    const QStringList connection = fast.w.frames();
    EXPECT_EQ(connection.mid(connection.size() - 6),
              QStringList({"cpxxxxx", "QVxxxxx", "HX01700", "HY02500", "KX30000", "KY15000"}));
    const Outcome f = punch(fast);

    FastBook plain(true, false);
    ASSERT_TRUE(plain.ready());
    EXPECT_TRUE(plain.box()->isEnabled());
    const Outcome p = punch(plain);

    EXPECT_EQ(f.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(f.paused, 0);
    EXPECT_EQ(f.holes, whole_book(fast.plan));
    EXPECT_EQ(f.holes, p.holes);
    EXPECT_TRUE(f.frames.contains("QS00001")) << f.frames.join(' ').toStdString();
    EXPECT_FALSE(p.frames.contains("QS00001"));
    EXPECT_EQ(motions(f.frames), motions(p.frames));
    // The counters followed the answers to the end.
    EXPECT_EQ(fast.w.f->axe->LabelX->text(), plain.w.f->axe->LabelX->text());
    EXPECT_EQ(fast.w.f->Frame3->Frame6->compteurXY[1]->text(),
              plain.w.f->Frame3->Frame6->compteurXY[1]->text());
}

// The side file's choice, at each load of the parameter file on our firmware: the ramps follow
// the parameters while the box is ticked; once a load unticks it, the ramps the board has are
// taken back (all four at zero), so that a plain run does not move on another instrument's
// ramps.
TEST(FastModeRun, TheSideFilesChoiceAtEachLoad) {
    const QByteArray ticked = "[mode_rapide]\nchoisi=1\nduree_pas_min_x_us=1700\n"
                              "duree_pas_min_y_us=2500\nacceleration_x=30000\n"
                              "acceleration_y=15000\n";
    const QByteArray unticked = "[mode_rapide]\nduree_pas_min_x_us=1700\n"
                                "duree_pas_min_y_us=2500\nacceleration_x=30000\n"
                                "acceleration_y=15000\n";
    struct Row {
        const char* name;
        QByteArray first, second; // the side file at each load
        QStringList ramps;        // the ramp frames after the second load
    };
    const Row rows[] = {
        {"ticked, then unticked: taken back",
         ticked,
         unticked,
         {"HX00000", "HY00000", "KX00000", "KY00000"}},
        {"unticked both times: none", unticked, unticked, {}},
        {"unticked, then ticked: the ramps",
         unticked,
         ticked,
         {"HX01700", "HY02500", "KX30000", "KY15000"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FastBook b(true, false);
        WindowWithMachine& w = b.w;
        ASSERT_TRUE(write_file(w.path("Orgue.set.grivo"), r.first));
        ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
        const int before = static_cast<int>(w.frames().size());
        ASSERT_TRUE(write_file(w.path("Orgue.set.grivo"), r.second));
        ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
        QStringList ramps;
        for (const QString& f : w.framesSince(before))
            if (QStringList({"HX", "HY", "KX", "KY"}).contains(f.left(2))) ramps << f;
        EXPECT_EQ(ramps, r.ramps);
        EXPECT_EQ(b.box()->isChecked(), r.second == ticked);
    }
}

// "Pause" stops after the command in progress, RAZ at once (the command in progress cut);
// "Continuer" then searches the origin and walks on from the first command not done: the book
// is whole, no hole made twice.
class FastStop : public ::testing::TestWithParam<bool> {};

TEST_P(FastStop, PauseOrRazMidBookThenContinuerMakesTheWholeBook) {
    const bool raz = GetParam();
    FastBook b(true, true);
    ASSERT_TRUE(b.ready());
    WindowWithMachine& w = b.w;
    RunWatch watch(*w.f);
    watch.continueAtEachPause();
    int holes = 0;
    QObject::connect(w.f->progress, &RunProgress::holePunched, w.f.get(), [&] {
        if (++holes == 3) w.clickLater(raz ? w.f->axe->RAZ : w.f->Frame3->Command12);
    });
    w.perforer();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    EXPECT_EQ(watch.paused, 1);
    EXPECT_EQ(watch.resumed, 1);
    const QStringList frames = w.framesSince(b.upload);
    EXPECT_TRUE(frames.contains(raz ? "ZXxxxxx" : "QPxxxxx")) << frames.join(' ').toStdString();
    // After the stop the streamed mode was left, and the resume began at the origin.
    const qsizetype stop = frames.indexOf(raz ? "ZXxxxxx" : "QPxxxxx");
    const qsizetype origin = frames.indexOf("oRxxxxx", stop);
    ASSERT_GT(origin, stop);
    EXPECT_FALSE(motions(frames.mid(stop + 1, origin - stop - 1)).size() > 0)
        << "nothing moves between the stop and the origin search";
    EXPECT_EQ(w.holes(), whole_book(b.plan));
}

INSTANTIATE_TEST_SUITE_P(Run, FastStop, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "raz" : "pause"; });

struct FastFault {
    const char* name;
    sim::FaultScript faults;
    const char* anchor = nullptr; // the line is lost on this frame's n-th occurrence
    int occurrence = 1;
    bool stops = true; // a fault stop ("Continuer"), not a re-alignment on the fly
};

void PrintTo(const FastFault& c, std::ostream* os) {
    *os << c.name;
}

sim::FaultScript script(int sim::FaultScript::*field, int k, int v = 0) {
    sim::FaultScript f;
    f.*field = k;
    f.perte_v = v;
    return f;
}

// The index (from 1) of the frame on which the line is to be lost, found in a clean run of the
// same mode.
int frame_number(bool ours, const char* anchor, int occurrence) {
    FastBook b(ours, ours);
    if (!b.ready()) return 0;
    b.w.perforer();
    const QStringList frames = b.w.frames();
    qsizetype at = b.upload - 1;
    for (int n = 0; n < occurrence; ++n)
        at = frames.indexOf(anchor, at + 1);
    return static_cast<int>(at + 1);
}

// Holes made before a stop (`before` of them) then after a resume from the step of Y `y`
// (motor steps): empty when the first are a beginning of the book, the others its end, nothing
// missed between, and the holes made twice (struck again in place) only from that step on.
QString resumed_book(const QStringList& whole, const QStringList& holes, int before, long y) {
    const QStringList first = holes.mid(0, before);
    const QStringList second = holes.mid(before);
    if (whole.mid(0, first.size()) != first) return "first run: " + first.join(' ');
    if (whole.mid(whole.size() - second.size()) != second) return "second: " + second.join(' ');
    const qsizetype twice = first.size() + second.size() - whole.size();
    if (twice < 0) return QString("%1 holes missed").arg(-twice);
    for (const QString& h : second.mid(0, twice))
        if (h.section(' ', 1).toLong() < y) return "struck again before the resumed step: " + h;
    return {};
}

class FastFaultMatrix : public ::testing::TestWithParam<FastFault> {};

TEST_P(FastFaultMatrix, GivesTheSamePhysicalBookAsThePlainRun) {
    const FastFault& c = GetParam();
    Outcome out[2];
    for (const bool ours : {false, true}) {
        sim::FaultScript faults = c.faults;
        if (c.anchor) faults.coupure = frame_number(ours, c.anchor, c.occurrence);
        FastBook b(ours, ours, faults);
        ASSERT_TRUE(b.ready());
        const Outcome& o = out[ours] = punch(b, c.anchor != nullptr);
        const char* mode = ours ? "fast" : "plain";
        EXPECT_EQ(o.ended, QStringList({"1 Perforation terminée"})) << mode;
        EXPECT_EQ(o.paused, c.stops ? 1 : 0) << mode;
        if (!c.anchor) {
            EXPECT_EQ(o.holes, whole_book(b.plan))
                << mode << " " << o.frames.join(' ').toStdString();
            continue;
        }
        // A lost line: the answers in flight are lost with it, so the run resumes at the last
        // step the machine answered, the cardboard brought back there by the operator.
        ASSERT_GE(o.holesAtStop, 0) << mode;
        EXPECT_EQ(resumed_book(whole_book(b.plan), o.holes, o.holesAtStop, o.yReprise), "")
            << mode << " " << o.frames.join(' ').toStdString();
    }
    // The same holes in the same order (after a lost line each run was checked against the
    // book above: the same places, some struck again in place).
    if (!c.anchor) {
        EXPECT_EQ(out[true].holes, out[false].holes);
    }
    EXPECT_EQ(out[true].Text9, out[false].Text9);
}

INSTANTIATE_TEST_SUITE_P(
    Run, FastFaultMatrix,
    ::testing::Values(FastFault{"stuckPunch", script(&sim::FaultScript::c_poincon, 2)},
                      FastFault{"punchSilent", script(&sim::FaultScript::muet_poincon, 3)},
                      FastFault{"bToAnAdvance", script(&sim::FaultScript::b_mouvement, 7)},
                      FastFault{"bToAHeadMove", script(&sim::FaultScript::b_mouvement, 8)},
                      FastFault{"lossWithinTolerance", script(&sim::FaultScript::perte_k, 2, 8),
                                nullptr, 1, false},
                      FastFault{"lossBeyondTolerance", script(&sim::FaultScript::perte_k, 2, 9)},
                      FastFault{"lineLostOnAnAdvance", {}, "MY00150", 1},
                      FastFault{"lineLostOnAStroke", {}, "CZxxxxx", 4}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
