// The simulated machine on its own: frames in with their arrival time, replies and holes out.
#include "link/ramp_profile.h"
#include "sim/machine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using grivo::sim::FaultScript;
using grivo::sim::Hole;
using grivo::sim::Machine;
using grivo::sim::MachineSettings;

namespace {

// The scale vitesse multiplies how long a command takes: 10 steps of 100 µs last 1 ms at 1 and 2
// ms at 2. At 0 a command ends on arrival, so tests of replies alone can read them without calling
// advance.
MachineSettings settings(double vitesse, FaultScript faults = {}) {
    MachineSettings s;
    s.vitesse = vitesse;
    s.faults = faults;
    return s;
}

// A frame received at `ms`, and what the machine then sends.
std::string send(Machine& m, const std::string& frame, double ms = 0) {
    // Taking the output empties it, so the result also holds anything sent earlier and not yet
    // taken. A test that wants the reply to this frame alone must have drained the machine first.
    m.receive(frame, ms);
    return m.take_output();
}

// Pairs compare and print without help in GoogleTest, so a test checks the whole list, its order
// and its length with one EXPECT_EQ.
std::vector<std::pair<long long, long long>> holes_of(Machine& m) {
    std::vector<std::pair<long long, long long>> out;
    for (const Hole& h : m.take_holes())
        out.emplace_back(h.x, h.y);
    return out;
}

// One timed command on a fresh machine. The expected time already includes the vitesse factor, and
// 0 selects the branch of the test for commands that end on arrival.
struct DurationCase {
    const char* name;
    double vitesse;
    std::vector<std::string> setup; // served first, all to their end
    std::string command;
    double expected_ms;
};

class Durations : public ::testing::TestWithParam<DurationCase> {};

// A command ends exactly at its deadline: nothing before it, its "A" once it is reached.
TEST_P(Durations, FollowTheParametersAndTheTimeScale) {
    const DurationCase& c = GetParam();
    Machine m(settings(c.vitesse));
    for (const std::string& frame : c.setup)
        m.receive(frame, 0);
    // Half a second is far more than any setup here needs (the longest is 40 steps of 100 µs, 4
    // ms). The "A" of a setup move is then thrown away so that it cannot be taken for the reply to
    // the timed command.
    m.advance(500);
    m.take_output();
    constexpr double start = 1000;
    // The command arrives well after the setup ended, so its deadline must count from its own
    // arrival and not from the machine's last activity.
    m.receive(c.command, start);
    // The comparison with 0 is exact because the value is a literal of the table, not a computed
    // one. The early return also keeps the code below from reading a deadline that does not exist.
    if (c.expected_ms == 0) {
        EXPECT_FALSE(m.next_deadline().has_value());
        EXPECT_EQ(m.take_output(), "A") << "an instant command answers on arrival";
        return;
    }
    // An ASSERT, not an EXPECT: the next lines dereference the optional, which is undefined when
    // it is empty.
    ASSERT_TRUE(m.next_deadline().has_value());
    EXPECT_DOUBLE_EQ(*m.next_deadline() - start, c.expected_ms);
    m.advance(*m.next_deadline() - 0.001);
    EXPECT_EQ(m.take_output(), "");
    m.advance(start + c.expected_ms);
    EXPECT_EQ(m.take_output(), "A");
    EXPECT_FALSE(m.next_deadline().has_value());
}

// Step times are in microseconds, IZ and MZ in milliseconds. For example 4 steps of 250 µs at
// scale 0.5 give 0.5 ms, a punch takes 2 + 12 = 14 ms, and the origin search from x = 40 takes 40
// x 100 µs = 4 ms. The names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Machine, Durations,
    ::testing::Values(
        DurationCase{"xStepsTimesPx", 1, {"PX00100"}, "MX00010", 1.0},
        DurationCase{"xTowardsMinusHalfSteps", 1, {"PX00100"}, "mx00030", 3.0},
        DurationCase{"scaledTwiceSlower", 2, {"PX00100"}, "Mx00010", 2.0},
        DurationCase{"yStepsTimesPy", 0.5, {"PY00250"}, "MY00004", 0.5},
        DurationCase{"punchPulseAndDelay", 1, {"IZ00002", "MZ00012"}, "CZxxxxx", 14.0},
        DurationCase{"originFromWhereTheHeadIs", 1, {"PX00100", "MX00040"}, "ORxxxxx", 4.0},
        DurationCase{"negativeStepTimeCountsAsNone", 1, {"PX-0100"}, "MX00010", 0},
        DurationCase{"instantScale", 0, {"PX05000", "PY07500"}, "MY04000", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame sent, with the bytes the machine sends back at once (vitesse 0).
struct Step {
    // Empty stands for the lone LF by which the host asks for a value.
    std::string frame;
    // Empty means that the machine must stay silent, which is checked as strictly as a letter.
    std::string reply;
};

// One scripted fault and the exchange that shows it. The holes and the final x are checked after
// the last step, so a refused or lost command that still moved the head or punched is caught even
// when its reply is right.
struct FaultCase {
    const char* name;
    FaultScript faults;
    std::vector<Step> steps;
    std::vector<std::pair<long long, long long>> holes;
    long long x;
};

// The pointer to member picks which field gets k; the others keep their defaults, so a case shows
// one fault by itself.
FaultScript fault(int FaultScript::*field, int k) {
    FaultScript f;
    f.*field = k;
    return f;
}

TEST(MachineFaults, ScriptedRepliesPositionsAndHoles) {
    FaultScript loss;
    // With the loss on the second motion, the head goes to 10, then leaves for 6 and stops 3 steps
    // short, at 9. The punch that follows lands at {9, 0}.
    loss.perte_k = 2;
    loss.perte_v = 3;
    // Steps depend on the ones before them, since the fault counters and the position build up
    // through a case. In the first one MY is motion 1, MX is motion 2 and gets "B", the punch then
    // falls at {0, 3}, and the last MX ends at 10, not 20.
    const std::vector<FaultCase> cases = {
        {"B to the k-th move or punch, counted together, without moving",
         fault(&FaultScript::b_mouvement, 2),
         {{"MY00003", "A"}, {"MX00010", "B"}, {"CZxxxxx", "A"}, {"MX00010", "A"}},
         {{0, 3}},
         10},
        {"B to a punch: no hole",
         fault(&FaultScript::b_mouvement, 1),
         {{"CZxxxxx", "B"}, {"cZxxxxx", "A"}},
         {{0, 0}},
         0},
        {"C to the k-th punch, punches counted alone: no hole",
         fault(&FaultScript::c_poincon, 2),
         {{"MX00005", "A"}, {"CZxxxxx", "A"}, {"MY00002", "A"}, {"cZxxxxx", "C"}, {"CZxxxxx", "A"}},
         {{5, 0}, {5, 2}},
         5},
        {"silence to the k-th punch: no reply, no hole, the next frame still served",
         fault(&FaultScript::muet_poincon, 1),
         {{"CZxxxxx", ""}, {"MY00001", "A"}, {"CZxxxxx", "A"}},
         {{0, 1}},
         0},
        {"step loss: short of the target, D, the value on the lone LF, the next LF ignored",
         loss,
         {{"MX00010", "A"}, {"Mx00004", "D"}, {"", "00003"}, {"", ""}, {"CZxxxxx", "A"}},
         {{9, 0}},
         9},
        {"B to the first k readiness queries",
         fault(&FaultScript::b_on, 2),
         {{"ONxxxxx", "B"}, {"ONxxxxx", "B"}, {"ONxxxxx", "A"}, {"ONxxxxx", "A"}},
         {},
         0},
        {"the k-th move (X, Y and origin counted together) lost: no reply, nothing moved",
         fault(&FaultScript::muet_mouvement, 2),
         {{"MX00004", "A"}, {"CZxxxxx", "A"}, {"MY00005", ""}, {"MX00002", "A"}, {"CZxxxxx", "A"}},
         {{4, 0}, {6, 0}},
         6},
        {"a restart drops its frame and forgets the parameters: B to ON and to every move, "
         "nothing moved, until PX PY OX IZ MZ and cp came again",
         fault(&FaultScript::redemarrage, 2),
         {{"MX00007", "A"},
          {"MX00003", ""},
          {"ONxxxxx", "B"},
          {"MX00001", "B"},
          {"CZxxxxx", "B"},
          {"PX00100", ""},
          {"PY00100", ""},
          {"OX00220", ""},
          {"IZ00002", ""},
          {"MZ00012", ""},
          {"ONxxxxx", "B"},
          {"cpxxxxx", ""},
          {"ONxxxxx", "A"},
          {"CZxxxxx", "A"}},
         {{7, 0}},
         7},
        {"a lone LF outside an exchange and unknown frames change nothing",
         {},
         {{"", ""}, {"Zq", ""}, {"NUxxxxx", ""}, {"MX00002", "A"}},
         {},
         2},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case restarts the position and the fault counters from zero.
        // Scale 0 makes the replies available right after the frame.
        Machine m(settings(0, c.faults));
        for (const Step& s : c.steps)
            EXPECT_EQ(send(m, s.frame), s.reply) << "after \"" << s.frame << "\"";
        EXPECT_EQ(holes_of(m), c.holes);
        EXPECT_EQ(m.x(), c.x);
    }
}

// Commands sent after a "D" wait until the host has asked for the value.
TEST(MachineFaults, StepLossHoldsTheQueueUntilTheValueIsAskedFor) {
    FaultScript loss;
    loss.perte_k = 1;
    loss.perte_v = 12;
    Machine m(settings(0, loss));
    // The loss strikes the first motion: 100 steps asked, 12 lost, so the head stands at 88.
    EXPECT_EQ(send(m, "MX00100"), "D");
    EXPECT_EQ(send(m, "CZxxxxx"), "") << "the punch waits for the value";
    EXPECT_EQ(holes_of(m).size(), 0u);
    // One LF releases two things in order: the five digits of the loss, then the "A" of the punch
    // that was waiting and now runs.
    EXPECT_EQ(send(m, ""), "00012A");
    EXPECT_EQ(holes_of(m), (std::vector<std::pair<long long, long long>>{{88, 0}}));
    EXPECT_EQ(send(m, ""), "");
}

// The drop counts frames of any kind: AG is the first, the lone LF the second and MY the third.
// That third frame is lost as well as unanswered, which is why y stays at 0.
TEST(MachineFaults, LineDropsAfterTheKthFrame) {
    Machine m(settings(0, fault(&FaultScript::coupure, 3)));
    EXPECT_EQ(send(m, "AGxxxxx"), "");
    EXPECT_EQ(send(m, ""), ""); // a lone LF counts
    EXPECT_FALSE(m.line_dropped());
    EXPECT_EQ(send(m, "MY00001"), "") << "the dropping frame gets no reply";
    EXPECT_TRUE(m.line_dropped());
    EXPECT_EQ(m.y(), 0);
    EXPECT_EQ(send(m, "ONxxxxx"), "") << "nothing is served after the drop";
}

// A script given later counts from then; what is left of it carries to another machine.
TEST(MachineFaults, AScriptFromNowCountsWhatComesAfterAndWhatIsLeftCarriesOver) {
    Machine m(settings(0));
    for (const char* f : {"MX00004", "CZxxxxx", "MY00002", "ONxxxxx", "CZxxxxx"})
        send(m, f);
    // A punch counts as a motion too: two moves and two punches make 4, while ON adds only to the
    // frames.
    EXPECT_EQ(m.counts().motions, 4);
    EXPECT_EQ(m.counts().punches, 2);
    EXPECT_EQ(m.counts().frames, 5);
    // These numbers count from the call, not from the machine's start. Otherwise b_mouvement = 2
    // would already lie in the past, since four motions have run.
    FaultScript later;
    later.b_mouvement = 2; // the second motion from now
    later.c_poincon = 1;   // the next stroke and the one after
    later.c_suite = 2;
    later.b_on = 1;         // the next readiness query
    later.redemarrage = 40; // far on
    m.script_from_now(later);
    EXPECT_EQ(send(m, "ONxxxxx"), "B");
    EXPECT_EQ(send(m, "ONxxxxx"), "A");
    // This stroke is both the first of the "C" run and the first motion from now, so the MX that
    // follows is the second motion and gets the "B".
    EXPECT_EQ(send(m, "CZxxxxx"), "C");
    EXPECT_EQ(send(m, "MX00001"), "B");
    // What is left is again expressed from now: a spent fault reads 0, and the restart set 40
    // frames ahead is 36 away after the four frames sent since.
    const FaultScript left = m.faults_to_come();
    EXPECT_EQ(left.b_mouvement, 0);
    EXPECT_EQ(left.b_on, 0);
    EXPECT_EQ(left.c_poincon, 1) << "one stroke of the run of two is left";
    EXPECT_EQ(left.c_suite, 1);
    EXPECT_EQ(left.redemarrage, 36);

    Machine next(settings(0));
    // This frame comes before the script is given, so it must not use up any of it. Only the two
    // strokes below count, which takes the restart from 36 to 34.
    send(next, "MX00001");
    next.script_from_now(left);
    EXPECT_EQ(send(next, "CZxxxxx"), "C");
    EXPECT_EQ(send(next, "CZxxxxx"), "A");
    EXPECT_EQ(next.faults_to_come().redemarrage, 34);
}

// A write has no address of its own: it goes where the last read pointed, so the order of the rd
// and wr frames here decides which cell changes. A read replies with the raw byte alone, a write
// with "A".
TEST(MachineEeprom, ReadsAndWritesAtTheLastAddress) {
    MachineSettings s = settings(0);
    s.eeprom[5] = 'Q';
    Machine m(s);
    EXPECT_EQ(send(m, "wr00065"), "A") << "before any read, address 0";
    EXPECT_TRUE(m.take_eeprom_written());
    EXPECT_FALSE(m.take_eeprom_written()) << "reported once";
    EXPECT_EQ(m.eeprom()[0], 65);
    EXPECT_EQ(send(m, "rd00005"), "Q");
    EXPECT_EQ(send(m, ""), "") << "the host's LF after the read is taken";
    // A cell that was never set reads 0xFF. The read also moves the address to 12 for the write
    // that follows.
    EXPECT_EQ(send(m, "rd00012"), "\xFF");
    // Only the low byte is kept: 456 - 256 = 200, which is 0xC8. The next read finds it again
    // through address 1036, since 1036 - 1024 = 12.
    EXPECT_EQ(send(m, "wr00456"), "A"); // 456 & 0xFF
    EXPECT_EQ(send(m, "rd01036"), "\xC8") << "addresses modulo 1024";
    // A negative address wraps to the end: -1 becomes 1023, where the write of 1 then lands.
    EXPECT_EQ(send(m, "rd-0001"), "\xFF");
    EXPECT_EQ(send(m, "wr00001"), "A");
    EXPECT_EQ(m.eeprom()[1023], 1);
    EXPECT_EQ(m.eeprom()[12], 200);
    EXPECT_TRUE(m.take_eeprom_written());
    // The byte itself, whatever it is: a cell that holds a reply letter's code is that letter.
    EXPECT_EQ(send(m, "rd00000"), "A");
    // The last read was at 0, so this replaces the 65 written at the start. 92 is the ASCII code
    // of the backslash.
    EXPECT_EQ(send(m, "wr00092"), "A");
    EXPECT_EQ(send(m, "rd00000"), "\\");
}

// "ZX" stops the running command where it is and drops the queued ones; each gets its "A".
TEST(MachineCancel, StopsTheRunningCommandPartWayAndDropsTheQueue) {
    Machine m(settings(1));
    // 1,000 µs a step is one step per millisecond, so the times below read directly as distances.
    m.receive("PX01000", 0);
    m.receive("PY01000", 0);
    m.receive("MX01000", 0); // one second
    m.receive("MY00005", 10);
    m.receive("CZxxxxx", 20);
    EXPECT_EQ(m.take_output(), "");
    // Three letters for three commands: the move that was running and the two that were still
    // queued.
    EXPECT_EQ(send(m, "ZXxxxxx", 250), "AAA");
    EXPECT_EQ(m.x(), 250) << "a quarter of the way";
    EXPECT_EQ(m.y(), 0) << "the queued move never started";
    EXPECT_FALSE(m.next_deadline().has_value());
    // Going far past the time the dropped commands would have needed shows that none of them is
    // still waiting somewhere.
    m.advance(5000);
    EXPECT_EQ(m.take_output(), "");
    EXPECT_TRUE(holes_of(m).empty());

    EXPECT_EQ(send(m, "ZXxxxxx", 6000), "") << "nothing to cancel";
    // The move would last 100 ms. Cut after 50, it has gone 50 steps back from 250, hence 200.
    m.receive("Mx00100", 7000);
    EXPECT_EQ(send(m, "ZXxxxxx", 7050), "A");
    EXPECT_EQ(m.x(), 200) << "half of a move towards minus";
    // A pulse of 100 ms leaves room to cancel the stroke 10 ms in, before it is over.
    m.receive("IZ00100", 8000);
    m.receive("CZxxxxx", 8000);
    EXPECT_EQ(send(m, "ZXxxxxx", 8010), "A");
    EXPECT_TRUE(holes_of(m).empty()) << "a cancelled stroke punches nothing";
    EXPECT_EQ(send(m, "MY00002", 9000), "");
    m.advance(9002);
    EXPECT_EQ(m.take_output(), "A") << "commands after a cancel run as usual";
    EXPECT_EQ(m.y(), 2);
}

// While a command runs, moves and punches wait in arrival order and each starts at the end of
// the one before; parameters, queries and group frames act at once.
TEST(MachineWhileRunning, QueuesMotionsAndActsOnTheRestAtOnce) {
    Machine m(settings(1));
    m.receive("PX00100", 0);
    m.receive("PY01000", 0);
    m.receive("MX01000", 0); // 100 ms
    EXPECT_EQ(send(m, "MY00007", 10), "");
    EXPECT_EQ(send(m, "ONxxxxx", 15), "A") << "a query does not wait for the move";
    EXPECT_EQ(send(m, "AGxxxxx", 16), "");
    EXPECT_TRUE(m.groupe_ouvert());
    // The new step time is stored at once but must not change the move already running: 1,000
    // steps of 100 µs still end at 100 ms, not at 200.
    EXPECT_EQ(send(m, "PX00200", 20), "");
    EXPECT_EQ(m.parameters().px, 200);
    EXPECT_EQ(send(m, "CZxxxxx", 30), "");
    EXPECT_EQ(send(m, "MX00010", 40), "");
    EXPECT_EQ(m.x(), 0);
    EXPECT_DOUBLE_EQ(*m.next_deadline(), 100.0) << "the running move keeps its duration";

    m.advance(100);
    EXPECT_EQ(m.take_output(), "A");
    EXPECT_EQ(m.x(), 1000);
    // The queued MY takes 7 steps of 1,000 µs and starts at 100, although the frame came at 10.
    EXPECT_DOUBLE_EQ(*m.next_deadline(), 107.0) << "the next one starts at the end of the first";

    // Served late: each still ends at its own deadline, the punch between the two moves.
    m.advance(1000);
    EXPECT_EQ(m.take_output(), "AAA");
    EXPECT_EQ(holes_of(m), (std::vector<std::pair<long long, long long>>{{1000, 7}}));
    EXPECT_EQ(m.x(), 1010);
    EXPECT_EQ(send(m, "ZGxxxxx", 1001), "");
    EXPECT_FALSE(m.groupe_ouvert());
}

TEST(MachineParameters, AreKeptAsUploaded) {
    Machine m(settings(0));
    // Uploads get no reply. PW carries a value and turns on the chopped pulses, CP turns on the
    // second sensor; the lower-case forms sent further down turn them off again.
    for (const char* f :
         {"PX05000", "PY07500", "OX00220", "IZ00002", "MZ00012", "PW00030", "CPxxxxx"})
        EXPECT_EQ(send(m, f), "") << f;
    const auto& p = m.parameters();
    EXPECT_EQ(p.px, 5000);
    EXPECT_EQ(p.py, 7500);
    EXPECT_EQ(p.ox, 220);
    EXPECT_EQ(p.iz, 2);
    EXPECT_EQ(p.mz, 12);
    EXPECT_EQ(p.pw, 30);
    EXPECT_TRUE(p.impulsions_hachees);
    EXPECT_TRUE(p.deux_capteurs);
    send(m, "Pwxxxxx");
    send(m, "cpxxxxx");
    EXPECT_FALSE(m.parameters().impulsions_hachees);
    EXPECT_FALSE(m.parameters().deux_capteurs);
    EXPECT_EQ(send(m, "ORxxxxx"), "A");
    EXPECT_EQ(m.x(), 220) << "an origin search puts the head at OX";
}

// VD itself is silent. The state goes out on the LF after it, and once only: a second LF gets
// nothing.
TEST(MachineSensors, AnswerTheLoneLfAfterTheQuery) {
    MachineSettings s = settings(0);
    s.capteurs = "OOxOx";
    Machine m(s);
    EXPECT_EQ(send(m, "VDxxxxx"), "");
    EXPECT_EQ(send(m, ""), "OOxOx");
    EXPECT_EQ(send(m, ""), "");
}

} // namespace

namespace {

// The same machine with the fast mode known to it. A stream still has to be opened by QV and then
// QS.
MachineSettings fast_settings(double vitesse, FaultScript faults = {}) {
    MachineSettings s = settings(vitesse, faults);
    s.mode_rapide = true;
    return s;
}

// Frames received one after the other at `ms`, and what the machine sends meanwhile.
std::string sends(Machine& m, std::vector<std::string> frames, double ms = 0) {
    // The frames share one arrival time, so the clock does not move between them. The replies are
    // joined in order, without separators.
    std::string out;
    for (const std::string& f : frames)
        out += send(m, f, ms);
    return out;
}

// By default a controller that knows no frame of the fast mode: nothing answers them and
// nothing changes.
TEST(MachineFastMode, UnknownWithoutTheOption) {
    // The HX and KX sent here would give a ramp if they were understood. The plain 50 ms below
    // shows that they were ignored, not merely left unanswered.
    Machine m(settings(1));
    std::string out;
    for (const char* f : {"QVxxxxx", "QS00001", "QPxxxxx", "QCxxxxx", "", "HX01000", "KX30000"})
        out += send(m, f);
    EXPECT_EQ(out, "");
    send(m, "PX05000");
    m.receive("MX00010", 0);
    EXPECT_DOUBLE_EQ(*m.next_deadline(), 50) << "no ramp: 10 x 5000 µs";
    EXPECT_FALSE(m.en_flux());
}

// The same answers as our firmware's: the version, the ramps' durations, the streamed mode.
TEST(MachineFastMode, AnswersAsOurFirmware) {
    Machine m(fast_settings(1));
    // The stream is refused until the host has asked for the version, so the tests below open with
    // QV and then QS and expect "#G108A".
    EXPECT_EQ(send(m, "QS00001"), "B") << "the version first";
    EXPECT_EQ(send(m, "QVxxxxx"), "#G108");
    for (const char* f : {"PX05000", "HX01667", "KX30000"})
        send(m, f);
    m.receive("mX00040", 0);
    // The expected time comes from the same profile function the host's link code offers, given
    // the PX, HX and KX just sent. It returns microseconds, hence the division by 1,000.
    EXPECT_NEAR(*m.next_deadline(), grivo::link::duree_mouvement_us(40, {5000, 1667, 30000}) / 1000,
                1e-9);
    EXPECT_LT(*m.next_deadline(), 200) << "faster than 40 x 5000 µs";
    m.advance(1000);
    EXPECT_EQ(m.take_output(), "A");
    EXPECT_EQ(send(m, "QS00001", 1000), "A");
    EXPECT_TRUE(m.en_flux());
}

// A stream cut short by a fault. The count includes the command that failed, and the holes are
// those made before the stop.
struct SimStreamCase {
    const char* name;
    FaultScript faults;
    std::vector<std::string> commands; // sent at once
    std::string answers;               // then "H" (after a loss value, on its LF)
    std::string count;
    std::vector<std::pair<long long, long long>> holes;
};

class MachineStream : public ::testing::TestWithParam<SimStreamCase> {};

TEST_P(MachineStream, StopsFlushesAndCountsWhatRan) {
    const SimStreamCase& c = GetParam();
    Machine m(fast_settings(0, c.faults));
    ASSERT_EQ(sends(m, {"QVxxxxx", "QS00001"}), "#G108A");
    std::string out;
    for (const std::string& f : c.commands)
        out += send(m, f);
    // After a "D" the machine still owes the loss value, so the halt is announced only once the LF
    // has fetched it. For the other faults the "H" follows the letter at once. The call to back()
    // needs answers not to be empty.
    if (c.answers.back() == 'D') {
        EXPECT_EQ(out, c.answers) << "no halt before the value is taken";
        EXPECT_EQ(send(m, ""), "00003H");
        EXPECT_EQ(send(m, ""), "");
    } else {
        EXPECT_EQ(out, c.answers + "H");
    }
    // The same commands sent again must leave no trace: a reply, a second hole or a higher count
    // would show that the halt let one through.
    for (const std::string& f : c.commands)
        EXPECT_EQ(send(m, f), "") << "dropped while halted";
    // Asking for the count is also what ends the halt, so it has to come after the check that
    // frames are dropped and before the last move.
    EXPECT_EQ(sends(m, {"QCxxxxx", ""}), c.count);
    EXPECT_EQ(holes_of(m), c.holes);
    EXPECT_EQ(send(m, "MY00001"), "A") << "the halt is over";
}

// In cycleFailed the second punch is the fourth command: "AAA", then "C", a count of 4 and one
// hole from the first punch, with the last two commands flushed. The stepLoss script is filled by
// position, so reordering the fields of FaultScript would change its meaning without an error.
INSTANTIATE_TEST_SUITE_P(Machine, MachineStream,
                         ::testing::Values(SimStreamCase{"cycleFailed",
                                                         fault(&FaultScript::c_poincon, 2),
                                                         {"MY00005", "CZxxxxx", "MX00004",
                                                          "CZxxxxx", "MY00005", "CZxxxxx"},
                                                         "AAAC",
                                                         "00004",
                                                         {{0, 5}}},
                                           SimStreamCase{"notAtRest",
                                                         fault(&FaultScript::b_mouvement, 2),
                                                         {"MY00005", "MX00004", "CZxxxxx"},
                                                         "AB",
                                                         "00002",
                                                         {}},
                                           SimStreamCase{"stepLoss",
                                                         FaultScript{0, 0, 1, 0, 1, 3},
                                                         {"MX00010", "CZxxxxx", "MY00001"},
                                                         "D",
                                                         "00001",
                                                         {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two ways to stop a stream. QP at 50 ms lets the first move finish at 100, so y is 100 and the
// count 1. ZX at 1,050 cuts the move started at 1,000 half way, so y goes from 100 to 150 and the
// unfinished move is not counted.
TEST(MachineFastMode, PauseAfterTheCommandInProgressRazAtOnce) {
    Machine m(fast_settings(1));
    send(m, "PY01000");
    ASSERT_EQ(sends(m, {"QVxxxxx", "QS00001"}), "#G108A");
    for (int i = 0; i < 3; ++i)
        m.receive("MY00100", 0); // 100 ms each
    EXPECT_EQ(send(m, "QPxxxxx", 50), "");
    m.advance(1000);
    EXPECT_EQ(m.take_output(), "AH");
    EXPECT_EQ(m.y(), 100);
    EXPECT_EQ(sends(m, {"QCxxxxx", ""}, 1000), "00001");

    for (int i = 0; i < 3; ++i)
        m.receive("MY00100", 1000);
    EXPECT_EQ(send(m, "ZXxxxxx", 1050), "H") << "at once, the one in progress unanswered";
    EXPECT_EQ(m.y(), 150);
    // A second ZX during the halt is silent: the digits of the count are the whole output.
    EXPECT_EQ(sends(m, {"ZXxxxxx", "QCxxxxx", ""}, 1060), "00000");
}

// A stream that hears nothing from its host for 1.5 s while commands are queued halts after
// the command in progress, as after "QP", and counts what ran; any frame (the host's
// keep-alive included) keeps it going. Without commands queued there is nothing to halt.
TEST(MachineFastMode, AStreamLeftSilentHaltsAfterTheCommandInProgress) {
    Machine m(fast_settings(1));
    send(m, "PY01000");
    ASSERT_EQ(sends(m, {"QVxxxxx", "QS00001"}), "#G108A");
    for (int i = 0; i < 4; ++i)
        m.receive("MY00900", 0); // 900 ms each
    m.receive("QLxxxxx", 1000);  // the last frame heard, while the second runs
    // One long jump covers the whole run, so the silence must be judged at the time each command
    // would start (0, 900, 1,800 and 2,700 ms), not at the time of the call.
    m.advance(10000);
    EXPECT_EQ(m.take_output(), "AAAH") << "the third started 800 ms after the last frame, the "
                                          "fourth would have started 1,700 ms after it";
    EXPECT_EQ(m.y(), 2700);
    EXPECT_EQ(sends(m, {"QCxxxxx", ""}, 10000), "00003");
    EXPECT_EQ(send(m, "MY00001", 10000), "") << "the halt is over: the stream runs";
    m.advance(20000);
    EXPECT_EQ(m.take_output(), "A") << "nothing queued behind it: no halt";
    EXPECT_EQ(m.y(), 2701);
}

// A stroke that never answers holds the queue: nothing more runs, no answer comes out of
// order; "ZX" ends it.
TEST(MachineFastMode, ASilentCommandHoldsTheQueueUntilRaz) {
    Machine m(fast_settings(0, fault(&FaultScript::muet_poincon, 1)));
    ASSERT_EQ(sends(m, {"QVxxxxx", "QS00001"}), "#G108A");
    // The first "A" belongs to the first move. The second move stays behind the silent stroke, so
    // y remains 1 even though scale 0 leaves nothing to wait for.
    EXPECT_EQ(sends(m, {"MY00001", "CZxxxxx", "MY00001"}), "A");
    EXPECT_EQ(m.y(), 1);
    EXPECT_EQ(send(m, "ZXxxxxx"), "H");
    // The stroke that never answered is not counted, and it leaves no hole.
    EXPECT_EQ(sends(m, {"QCxxxxx", ""}), "00001");
    EXPECT_TRUE(holes_of(m).empty());
}

} // namespace

namespace {

// In the streamed mode the head's move queued after an advance runs beside it and is
// answered after it; the stroke starts once both are over, after the settle time ("QT").
// Outside it, one command after the other.
TEST(MachineFastMode, TheHeadMovesBesideTheAdvanceInTheStream) {
    struct Case {
        bool streamed;
        const char* settle;
        double move_answered;   // ms
        double stroke_answered; // ms
    };
    // The advance takes 100 ms, the head's move 40 and the stroke 2 + 12 = 14. One after the
    // other, the move ends at 140 and the stroke at 154, the settle time having no effect. In the
    // stream the move is over at 40 but answered at 100, and the stroke ends at 114, or at 119
    // with 5 ms of settling.
    for (const Case& c : {Case{false, "QT00005", 140, 154}, Case{true, "QT00000", 100, 114},
                          Case{true, "QT00005", 100, 119}}) {
        SCOPED_TRACE(c.streamed ? c.settle : "plain");
        Machine m(fast_settings(1));
        sends(m, {"PX01000", "PY01000", "IZ00002", "MZ00012", c.settle});
        EXPECT_EQ(send(m, "QVxxxxx"), "#G108");
        if (c.streamed) {
            EXPECT_EQ(send(m, "QS00001"), "A");
        }
        for (const char* f : {"MY00100", "MX00040", "CZxxxxx"})
            m.receive(f, 0);
        m.advance(99.9);
        EXPECT_EQ(m.take_output(), "");
        m.advance(c.move_answered - 0.1);
        // Outside the stream the advance has had its "A" since 100 ms. In the stream this is still
        // 99.9 ms, so nothing may have come out.
        EXPECT_EQ(m.take_output(), c.streamed ? "" : "A");
        m.advance(c.move_answered);
        EXPECT_EQ(m.take_output(), c.streamed ? "AA" : "A");
        m.advance(c.stroke_answered - 0.1);
        EXPECT_EQ(m.take_output(), "");
        m.advance(c.stroke_answered);
        EXPECT_EQ(m.take_output(), "A");
        // The hole is the same in the three cases: overlapping the moves changes the time, never
        // the place.
        EXPECT_EQ(holes_of(m), (std::vector<std::pair<long long, long long>>{{40, 100}}));
    }
}

// "ZX" during the overlap cuts both where they stand.
TEST(MachineFastMode, RazCutsTheAdvanceAndTheMoveBesideIt) {
    Machine m(fast_settings(1));
    sends(m, {"PX01000", "PY01000", "QVxxxxx", "QS00001"});
    for (const char* f : {"MY00100", "MX00040", "CZxxxxx"})
        m.receive(f, 0);
    // Both axes run at one step per millisecond from time 0, so each has gone 20 steps. Neither
    // was finished, so there is no "A" before the "H" and the count is 0.
    EXPECT_EQ(send(m, "ZXxxxxx", 20), "H");
    EXPECT_EQ(m.y(), 20);
    EXPECT_EQ(m.x(), 20);
    EXPECT_EQ(sends(m, {"QCxxxxx", ""}, 30), "00000");
}

} // namespace
