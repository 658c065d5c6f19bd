// The simulated controller seen from the host side of its pseudo-terminal, with plain POSIX
// reads and writes: replies, the journal, the book, the EEPROM, the scripted faults.
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

using grivo::test::SimProcess;

namespace {

// Starts the grivo-sim program, talks to it over the terminal its port link points to, and checks
// the reply bytes, the journal, the hole book and the way the process ends. SimProcess runs the
// program and reads its files, HostPort holds the test's own descriptor on the line, and play()
// sends each Step and waits for exactly the bytes it names. The simulator must be up before the
// port is opened. Tests that need a move to last run at --vitesse 1. The limit covers each single
// wait, so a missing reply fails a test instead of hanging it.
constexpr int io_limit_ms = 10000;

// The host's end of the line, opened like a serial port.
class HostPort {
public:
    explicit HostPort(const QString& path) { open(path); }
    ~HostPort() { close(); }

    void open(const QString& path) {
        close();
        // O_NOCTTY keeps the line from becoming the test's controlling terminal. O_NONBLOCK makes
        // a full or empty line return EAGAIN, which leaves the waiting, and its limit, to wait().
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        // Resetting the descriptor makes a second close harmless; the old number may by then
        // belong to another open file.
        fd_ = -1;
    }
    bool isOpen() const { return fd_ >= 0; }

    // Writes all the bytes, waiting while the line is full; false when it could not.
    bool write(std::string bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            // The line may take only part of the bytes; those are cut from the front and the loop
            // goes on with the rest.
            if (n > 0)
                bytes.erase(0, static_cast<std::size_t>(n));
            else if (n < 0 && errno == EAGAIN) {
                if (!wait(POLLOUT)) return false;
            } else
                return false;
        }
        return true;
    }
    // One frame and its LF; an empty frame is a lone LF.
    bool send(const std::string& frame) { return write(frame + "\n"); }

    // Exactly `count` bytes, or fewer when nothing more comes within the limit.
    std::string receive(std::size_t count) {
        std::string got;
        // A count of 0 returns at once without polling. Otherwise the limit starts afresh with
        // each arrival, so it bounds the silence between bytes and not the whole call.
        while (got.size() < count && wait(POLLIN)) {
            char buffer[256];
            // The read is capped at what is still missing, so bytes that belong to the next reply
            // stay in the line for the next call.
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0 && errno != EAGAIN) break;
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // Bytes until `stop` arrives (it included), within the limit.
    std::string receiveUntil(char stop) {
        std::string got;
        while (got.find(stop) == std::string::npos && wait(POLLIN)) {
            char buffer[4096];
            // This read takes whatever has arrived, so bytes behind `stop` would be in the result
            // too; a caller that needs `stop` to be last must check it.
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0 && errno != EAGAIN) break;
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // True when the other end has gone: a read ends the line instead of waiting.
    bool hungUp() {
        // poll reports a hang-up even though only POLLIN is asked for, so a line that ends wakes
        // this wait before its limit.
        if (!wait(POLLIN)) return false;
        char b;
        return ::read(fd_, &b, 1) <= 0 && errno != EAGAIN;
    }

private:
    // True means that the descriptor has something to report, which may be an error or a hang-up
    // as well as the asked event; the read or write that follows tells which.
    bool wait(short events) {
        pollfd p{fd_, events, 0};
        return ::poll(&p, 1, io_limit_ms) > 0;
    }
    int fd_ = -1;
};

// Looks at the link itself and not at its target, so a link left pointing to a terminal that is
// gone still counts as present.
bool linkPresent(const QString& path) {
    std::error_code ignored;
    return std::filesystem::is_symlink(path.toStdString(), ignored);
}

// Empty pieces, such as the one after the last line feed, are dropped. A file that cannot be
// opened gives an empty list, which the caller's comparison then shows.
std::vector<std::string> lines(const QString& path) {
    QFile f(path);
    std::vector<std::string> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty()) out.push_back(line.toStdString());
    return out;
}

QStringList list(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items)
        out << QString::fromLatin1(i);
    return out;
}

// A frame sent and the bytes it must bring back ("" : nothing before the next step's reply).
struct Step {
    // Without its line feed, which send() adds; an empty text therefore sends a lone LF.
    std::string frame;
    std::string reply;
};

// A failed ASSERT here leaves only this function, so a caller that must stop as well wraps the
// call in ASSERT_NO_FATAL_FAILURE.
void play(HostPort& port, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        ASSERT_TRUE(port.send(s.frame)) << s.frame;
        // An empty expected reply reads nothing. A byte that should not have come is caught by the
        // next step that expects one, which is why silent steps are followed by a frame answered
        // with a known letter.
        EXPECT_EQ(port.receive(s.reply.size()), s.reply) << "after \"" << s.frame << "\"";
    }
}

class Sim : public ::testing::Test {
protected:
    void startSim(const QStringList& options) {
        ASSERT_TRUE(sim.start(options)) << sim.error().toStdString();
        port.open(sim.portLink());
        ASSERT_TRUE(port.isOpen());
    }
    SimProcess sim;
    // Opened for real by startSim(). Being declared after sim, it is destroyed first, so the
    // descriptor closes before the process object goes.
    HostPort port{QString()};
};

TEST_F(Sim, JournalHasOneTimedLinePerFrame) {
    // The link name is already taken when the simulator starts, so the start must replace it.
    std::filesystem::create_symlink("/dev/pts/gone", sim.portLink().toStdString()); // stale
    ASSERT_NO_FATAL_FAILURE(startSim({"--vitesse", "0"}));
    EXPECT_TRUE(sim.readyLine().startsWith("grivo-sim: COM1 -> /dev/pts/"))
        << sim.readyLine().toStdString();
    // Only the last frame is answered. The others cover a parameter, a lone LF, journalled as
    // "LF", and an unknown frame, journalled as it came.
    ASSERT_NO_FATAL_FAILURE(
        play(port, {{"AGxxxxx", ""}, {"PX00100", ""}, {"", ""}, {"Zq", ""}, {"MX00010", "A"}}));
    ASSERT_TRUE(sim.waitForFrames(5));

    const std::regex line(R"((\d+\.\d{3}) (.*))");
    std::vector<std::string> frames;
    double previous = 0;
    for (const std::string& l : lines(sim.journalPath())) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        // Times have three decimals, so two frames may carry the same one; equal is accepted,
        // earlier is not.
        EXPECT_GE(std::stod(m[1]), previous) << "times in arrival order";
        previous = std::stod(m[1]);
        frames.push_back(m[2]);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"AGxxxxx", "PX00100", "LF", "Zq", "MX00010"}));
}

struct FaultCase {
    const char* name;
    QStringList options;
    std::vector<Step> steps;
    QStringList holes;
};

TEST_F(Sim, ScriptedFaults) {
    // Each hole is "X Y". In the perte case, "2:3" makes the second move stop 3 steps short: the
    // head goes to 10, Mx00004 should bring it back to 6, and it halts at 9. In the muet-poincon
    // case the silent punch leaves no hole either, so only the one at "0 1" remains.
    const std::vector<FaultCase> cases = {
        {"b-mouvement counts moves and punches together; a refused move does not move",
         {"--b-mouvement", "2"},
         {{"MY00003", "A"}, {"MX00010", "B"}, {"CZxxxxx", "A"}},
         {"0 3"}},
        {"c-poincon counts punches only; a failed stroke leaves no hole",
         {"--c-poincon", "2"},
         {{"MX00005", "A"}, {"CZxxxxx", "A"}, {"MY00002", "A"}, {"cZxxxxx", "C"}, {"CZxxxxx", "A"}},
         {"5 0", "5 2"}},
        {"muet-poincon: no reply, and the next frame is still served",
         {"--muet-poincon", "1"},
         {{"CZxxxxx", ""}, {"MY00001", "A"}, {"CZxxxxx", "A"}},
         {"0 1"}},
        {"perte: the head stops short, D, the value on the lone LF, one more LF",
         {"--perte", "2:3"},
         {{"MX00010", "A"}, {"Mx00004", "D"}, {"", "00003"}, {"", ""}, {"CZxxxxx", "A"}},
         {"9 0"}},
        {"b-on: B to the first queries only",
         {"--b-on", "2"},
         {{"ONxxxxx", "B"}, {"ONxxxxx", "B"}, {"ONxxxxx", "A"}, {"MY00001", "A"}},
         {}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh process because the fault options count moves, punches or queries
        // from its start. The fixture's own simulator is not started in this test.
        SimProcess one;
        ASSERT_TRUE(one.start(QStringList{"--vitesse", "0"} + c.options))
            << one.error().toStdString();
        HostPort host(one.portLink());
        ASSERT_TRUE(host.isOpen());
        play(host, c.steps);
        EXPECT_EQ(one.holes(), c.holes);
    }
}

TEST_F(Sim, LineDropRemovesTheLinkAndEnds) {
    // The lone LF counts as a frame, so the cut falls on MY00001, the third one sent.
    ASSERT_NO_FATAL_FAILURE(startSim({"--vitesse", "0", "--coupure", "3"}));
    ASSERT_TRUE(port.send("AGxxxxx"));
    ASSERT_TRUE(port.send(""));
    ASSERT_TRUE(port.send("MY00001"));
    // A reply byte would be read here and make hungUp() false, so this checks the missing reply as
    // well as the end of the line.
    EXPECT_TRUE(port.hungUp()) << "the dropping frame gets no reply";
    ASSERT_TRUE(sim.waitForExit());
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(linkPresent(sim.portLink()));
    EXPECT_EQ(sim.frames(), list({"AGxxxxx", "LF", "MY00001"}));
}

TEST_F(Sim, BookHoldsEachHoleAtTheHeadPosition) {
    // The origin search puts X at the 150 set by OX00150, whatever MX00040 did before. Then 150 +
    // 20 = 170, and 170 - 5 + 2 - 1 = 166, since Mx and mx move back while MX and mX move forward.
    // The second origin search returns X to 150 and leaves Y at 30, from which MY-0010 takes 10.
    ASSERT_NO_FATAL_FAILURE(startSim({"--vitesse", "0"}));
    ASSERT_NO_FATAL_FAILURE(play(port, {{"MX00040", "A"},
                                        {"OX00150", ""},
                                        {"ORxxxxx", "A"},
                                        {"CZxxxxx", "A"},
                                        {"MX00020", "A"},
                                        {"MY00030", "A"},
                                        {"cZxxxxx", "A"},
                                        {"Mx00005", "A"},
                                        {"mX00002", "A"},
                                        {"mx00001", "A"},
                                        {"CZxxxxx", "A"},
                                        {"oRxxxxx", "A"},
                                        {"MY-0010", "A"},
                                        {"CZxxxxx", "A"}}));
    EXPECT_EQ(sim.holes(), list({"150 0", "170 30", "166 30", "150 20"}));
}

TEST_F(Sim, EepromReadWriteAndImageFile) {
    const QString image = sim.path("eeprom.bin");
    ASSERT_NO_FATAL_FAILURE(startSim({"--vitesse", "0", "--eeprom", image}));
    // The write frame carries only a value; it lands at 12, the address named by the read before
    // it. Address 13 is read afterwards to show that its neighbour was left alone.
    ASSERT_NO_FATAL_FAILURE(play(port, {{"NUxxxxx", ""},
                                        {"rd00012", "\xFF"},
                                        {"", ""},
                                        {"NUxxxxx", ""},
                                        {"wr00456", "A"},    // 456 & 0xFF = 200
                                        {"rd01036", "\xC8"}, // 1036 mod 1024 = 12
                                        {"", ""},
                                        {"rd00013", "\xFF"},
                                        {"", ""}}));
    // The process is ended before the file is read, so the check sees the image it leaves behind.
    sim.stop();
    EXPECT_EQ(sim.exitCode(), 0);

    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    ASSERT_EQ(bytes.size(), 1024);
    for (int i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(quint8(bytes[i]), i == 12 ? 200 : 0xFF) << "byte " << i;

    // The image is loaded at start.
    ASSERT_NO_FATAL_FAILURE(startSim({"--vitesse", "0", "--eeprom", image}));
    // The new process was never sent a write, so the 200 at address 12 can only come from the
    // image.
    ASSERT_NO_FATAL_FAILURE(play(port, {{"rd00012", "\xC8"}, {"", ""}, {"MY00001", "A"}}));
}

TEST_F(Sim, SensorsOnTheLoneLfAfterTheQuery) {
    const std::vector<std::pair<QStringList, std::string>> cases = {
        {{}, "xOxxx"}, {{"--capteurs", "OOxOx"}, "OOxOx"}};
    for (const auto& [options, sensors] : cases) {
        SCOPED_TRACE(sensors);
        SimProcess one;
        ASSERT_TRUE(one.start(QStringList{"--vitesse", "0"} + options));
        HostPort host(one.portLink());
        // The query itself brings nothing, the first LF brings the five letters and the second LF
        // nothing more; the move's "A" would not match if an extra byte were waiting.
        play(host, {{"VDxxxxx", ""}, {"", sensors}, {"", ""}, {"MY00001", "A"}});
    }
}

// Moves and punches that arrive while one runs wait their turn: the punch finds the head and
// the cardboard where the earlier moves left them.
TEST_F(Sim, CommandsArrivingDuringAMoveAreServedAfterIt) {
    ASSERT_NO_FATAL_FAILURE(startSim({"--vitesse", "1"}));
    ASSERT_TRUE(port.send("PX00100"));
    ASSERT_TRUE(port.send("MX02000")); // 200 ms
    ASSERT_TRUE(port.send("MY00007"));
    ASSERT_TRUE(port.send("CZxxxxx"));
    // One "A" for each of the two moves and one for the punch; the parameter frame gets none. The
    // frames are sent without waiting, so they arrive while the first move still runs.
    EXPECT_EQ(port.receive(3), "AAA");
    EXPECT_EQ(sim.holes(), list({"2000 7"}));
}

// A cancel during a long move answers the move at once; the head stays part way.
TEST_F(Sim, CancelEndsTheRunningMoveEarly) {
    ASSERT_NO_FATAL_FAILURE(startSim({"--vitesse", "1"}));
    ASSERT_TRUE(port.send("PX01000"));
    // 60000 steps of 1000 microseconds last 60 s, well past the 10 s limit, so the "A" awaited
    // below can only come in time if the cancel cuts the move short.
    ASSERT_TRUE(port.send("MX60000")); // one minute
    ASSERT_TRUE(port.send("PY00010")); // a parameter while the move runs: acts at once
    ASSERT_TRUE(port.send("ZXxxxxx"));
    EXPECT_EQ(port.receive(1), "A");
    EXPECT_EQ(sim.frames(), list({"PX01000", "MX60000", "PY00010", "ZXxxxxx"}))
        << "the reply came after the cancel was received";
    ASSERT_NO_FATAL_FAILURE(play(port, {{"CZxxxxx", "A"}}));
    const QStringList holes = sim.holes();
    ASSERT_EQ(holes.size(), 1);
    const int x = holes[0].section(' ', 0, 0).toInt();
    // Where the head stops depends on timing, so only the range is checked; the punch is there to
    // make the position visible in the book.
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 60000) << "the head stopped before the end of the move";
}

TEST_F(Sim, SurvivesReopenOddInputAndEndsOnSigterm) {
    ASSERT_NO_FATAL_FAILURE(startSim({"--vitesse", "0"}));
    ASSERT_TRUE(port.send(std::string(100, 'M')));        // too long: dropped
    ASSERT_TRUE(port.send(std::string("\x01\xFFMX", 4))); // unknown: logged, ignored
    ASSERT_NO_FATAL_FAILURE(play(port, {{"MY00001", "A"}}));
    // The same process must outlive the host's closing: the journal checked below holds frames
    // from before and after the reopening.
    port.close();
    port.open(sim.portLink());
    ASSERT_TRUE(port.isOpen());
    ASSERT_NO_FATAL_FAILURE(play(port, {{"ONxxxxx", "A"}}));
    EXPECT_EQ(sim.frames(),
              QStringList({QString::fromLatin1("\x01\xFFMX", 4), "MY00001", "ONxxxxx"}));

    sim.stop();
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(linkPresent(sim.portLink()));
}

// Replies nobody reads fill the line; the simulator drops them and goes on serving.
TEST_F(Sim, KeepsServingWhenTheHostStopsReading) {
    // The first move is made to answer "B", a letter that the sensor replies, made of x and O,
    // never contain; it marks the end of the flood.
    ASSERT_NO_FATAL_FAILURE(startSim({"--vitesse", "0", "--b-mouvement", "1"}));
    std::string flood;
    for (int i = 0; i < 40000; ++i)
        flood += "VDxxxxx\n\n"; // 200 000 reply bytes
    // If the simulator blocked on its unread replies it would stop reading, the line would fill,
    // and this write would fail at the limit.
    ASSERT_TRUE(port.write(flood));
    ASSERT_TRUE(port.send("MX00001"));
    const std::string got = port.receiveUntil('B');
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), 'B') << "the move after the flood was served";
    // Nine bytes sent call for five in reply: 360000 / 9 * 5 = 200000. With nothing dropped, the
    // "B" would bring the total to 200001.
    EXPECT_LT(got.size(), flood.size() / 9 * 5) << "some replies were dropped";
}

TEST(SimCommandLine, HelpAndRefusedOptions) {
    QProcess help;
    help.start(QStringLiteral(GRIVO_SIM_PATH), {"--help"});
    ASSERT_TRUE(help.waitForFinished(io_limit_ms));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    for (const char* option :
         {"--dossier", "--port", "--vitesse", "--livre", "--journal", "--capteurs", "--eeprom",
          "--b-mouvement", "--c-poincon", "--muet-poincon", "--perte", "--b-on", "--coupure"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(option))) << option;

    // A folder of the test's own: a refusal that was not one would leave its link there.
    QTemporaryDir own;
    const QString dir = own.path();
    // In order: no port, a speed that is not a number, a loss without its second value, three
    // sensor letters instead of five, an option given twice and an unknown option.
    const std::vector<QStringList> refused = {
        {"--dossier", dir},
        {"--dossier", dir, "--port", "1", "--vitesse", "vite"},
        {"--dossier", dir, "--port", "1", "--perte", "3"},
        {"--dossier", dir, "--port", "1", "--capteurs", "OOO"},
        {"--dossier", dir, "--port", "1", "--b-on", "1", "--b-on", "2"},
        {"--dossier", dir, "--port", "1", "--autre", "1"},
    };
    for (const QStringList& args : refused) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        p.start(QStringLiteral(GRIVO_SIM_PATH), args);
        // A simulator that accepted the arguments would go on running, so it would fail here at
        // the limit.
        ASSERT_TRUE(p.waitForFinished(io_limit_ms));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_FALSE(p.readAllStandardError().isEmpty());
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        // QDir::System is needed to list a link whose target is gone; without it such a leftover
        // would go unnoticed.
        EXPECT_TRUE(QDir(dir).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
    }
}

} // namespace
