// The compiled firmware on the simulated board, driven through the program's own MachineLink
// over a real pseudo-terminal: the replies of each frame, the value exchanges, the faults on
// the pins, the EEPROM, and what the machine did (pulses, holes).
#include "link/serial_line.h"
#include "window_with_board.h"

#include <QFile>
#include <gtest/gtest.h>

#include <optional>

using grivo::MachineLink;
using namespace grivo::test;

namespace {

class BoardLink : public ::testing::Test {
protected:
    // Starts the board with `options`, opens the link with its line set-up, and uploads the
    // parameters the scenarios use.
    void connectTo(const QStringList& options) {
        ASSERT_TRUE(board.start(options)) << board.error().toStdString();
        ASSERT_TRUE(link.setPortNumber(1));
        ASSERT_TRUE(link.open()) << link.lastError().toStdString();
        ASSERT_TRUE(link.configuration_port()) << link.lastError().toStdString();
        for (const auto& [code, value] :
             {std::pair{"PX", 300}, {"PY", 400}, {"OX", 30}, {"IZ", 2}, {"MZ", 12}})
            link.envoi_trame(code, value);
        link.envoi_trame("cp");
    }

    char exchange(const char* code, std::optional<double> argument = std::nullopt) {
        return grivo::test::exchange_reply(link, code, argument);
    }
    QString readValue() { return read_value(link); }

    // An EEPROM read decoded by the rule of firmware/README.md: one character is its own
    // code; '\' is followed by 'a'..'d' (65..68) or '\' (92).
    int readEeprom(int address) {
        link.envoi_trame("NU");
        link.envoi_trame("rd", address);
        link.effacement_reponses(all_replies);
        Deadline limit(board_wait_limit_ms);
        if (!link.attente_reponse(grivo::ReplyOtherFlag, limit.flag())) return -1;
        char c = link.state().ReplyChar;
        if (c == '\\') {
            link.state().ReplyOther = false;
            if (!link.attente_reponse(grivo::ReplyOtherFlag, limit.flag())) return -1;
            const char e = link.state().ReplyChar;
            c = e == '\\' ? '\\' : static_cast<char>(e - 'a' + 'A');
        }
        link.envoi_fin_ligne();
        return limit.expired() ? -1 : static_cast<unsigned char>(c);
    }

    PulseTrain lastTrain(int count) {
        EXPECT_TRUE(board.waitForPulseTrains(count))
            << "pulse trains: " << board.pulseTrains().size();
        const QStringList t = board.pulseTrains();
        return t.size() >= count ? pulse_train(t[count - 1]) : PulseTrain{};
    }

    AvrBoardProcess board;
    MachineLink link{std::make_unique<grivo::SerialLine>(board.folder())};
};

TEST_F(BoardLink, MovesFollowTheUploadedParameters) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    EXPECT_EQ(exchange("MX", 12), 'A');
    EXPECT_EQ(exchange("MY", 5), 'A');
    link.envoi_trame("PW", 30);
    EXPECT_EQ(exchange("mx", 4), 'A');
    link.envoi_trame("Pw");
    link.envoi_trame("PX", 600);
    EXPECT_EQ(exchange("Mx", 3), 'A');

    struct Want {
        const char* axis;
        int steps;
        double period;
        double high;
        const char* mode;
    };
    const Want wanted[] = {{"X", 12, 300, 150, "plein"},
                           {"Y", 5, 400, 200, "plein"},
                           {"X", -4, 300, 210, "demi"},
                           {"X", -3, 600, 300, "plein"}};
    for (int i = 0; i < 4; ++i) {
        const PulseTrain t = lastTrain(i + 1);
        EXPECT_EQ(t.axis, wanted[i].axis) << i;
        EXPECT_EQ(t.steps, wanted[i].steps) << i;
        // The edges are set by an interrupt: a few microseconds of latency, no drift.
        EXPECT_NEAR(t.period_us, wanted[i].period, 3) << i;
        EXPECT_NEAR(t.high_us, wanted[i].high, 6) << i;
        EXPECT_EQ(t.mode, wanted[i].mode) << i;
    }
    EXPECT_EQ(board.frames().mid(0, 6),
              QStringList({"PX00300", "PY00400", "OX00030", "IZ00002", "MZ00012", "cpxxxxx"}));
}

// The origin search goes to the sensor then to OX; a slipping belt the moves could not see
// shows at the next search as a "D" value exchange, then the host's second LF.
TEST_F(BoardLink, OriginSearchReportsASlipThroughAValueExchange) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--glissement", "2:7"}));
    EXPECT_EQ(exchange("OR"), 'A');
    EXPECT_EQ(exchange("CZ"), 'A');
    ASSERT_TRUE(board.waitForHoles(1));
    EXPECT_EQ(board.holes().last(), "30 0") << "the head stands at OX";

    EXPECT_EQ(exchange("MX", 40), 'A');
    EXPECT_EQ(exchange("Mx", 10), 'A') << "the motor made every step";
    EXPECT_EQ(exchange("OR"), 'D');
    EXPECT_EQ(readValue(), QStringLiteral("00007"));
    link.envoi_fin_ligne();
    EXPECT_EQ(exchange("MY", 2), 'A');
    EXPECT_EQ(exchange("CZ"), 'A');
    ASSERT_TRUE(board.waitForHoles(2));
    EXPECT_EQ(board.holes().last(), "30 2");
    const QStringList frames = board.frames();
    const qsizetype search = frames.lastIndexOf("ORxxxxx");
    ASSERT_GE(search, 0);
    EXPECT_EQ(frames.mid(search), QStringList({"ORxxxxx", "LF", "LF", "MY00002", "CZxxxxx"}));
}

// The same scenario as against grivo-sim: the K-th X move loses V steps and answers "D".
TEST_F(BoardLink, StepLossOnAnXMoveIsAValueExchange) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--perte", "1:12"}));
    ASSERT_EQ(exchange("MX", 100), 'D');
    EXPECT_EQ(readValue(), QStringLiteral("00012"));
    EXPECT_FALSE(link.state().DataMode);
    link.envoi_fin_ligne();
    EXPECT_EQ(exchange("MX", 1), 'A');
    EXPECT_EQ(board.frames().mid(6), QStringList({"MX00100", "LF", "LF", "MX00001"}));
}

TEST_F(BoardLink, PunchThatNeverComesBackToRest) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--poincon-bloque", "1"}));
    EXPECT_EQ(exchange("CZ"), 'C') << "the cycle failed";
    EXPECT_EQ(exchange("MY", 1), 'B') << "punch not at rest";
    EXPECT_EQ(exchange("MX", 1), 'B');
    EXPECT_EQ(exchange("ON"), 'B') << "not ready";
    link.envoi_trame("VD");
    EXPECT_EQ(readValue(), QStringLiteral("Oxxxx")) << "down sensor uncovered, up covered";
    EXPECT_EQ(board.holes(), QStringList({"0 0"})) << "the stroke went through";
}

TEST_F(BoardLink, SensorsAndEepromRoundTrip) {
    const QString image = board.path("eeprom.bin");
    ASSERT_NO_FATAL_FAILURE(connectTo({"--eeprom", image}));
    link.envoi_trame("VD");
    EXPECT_EQ(readValue(), QStringLiteral("xOxxx")) << "at rest, at the origin";
    EXPECT_EQ(exchange("MX", 1), 'A');
    link.envoi_trame("VD");
    EXPECT_EQ(readValue(), QStringLiteral("xOOOx")) << "off the origin, disk turned";

    EXPECT_EQ(readEeprom(12), 255) << "an erased cell";
    for (int v : {65, 68, 92, 0, 200, 67}) {
        link.envoi_trame("NU");
        EXPECT_EQ(exchange("wr", v), 'A');
        EXPECT_EQ(readEeprom(12), v);
    }
    EXPECT_EQ(readEeprom(12 + 1024), 67) << "addresses wrap at 1 KiB";
    board.stop();
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 1024);
    EXPECT_EQ(bytes.at(12), 67) << "the image keeps the cell";
}

TEST_F(BoardLink, CancelStopsAMoveHalfWay) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    link.envoi_trame("PX", 1000);
    link.envoi_trame("MX", 20000); // 20 s
    EXPECT_EQ(exchange("ON"), 'A') << "answered while the move runs";
    EXPECT_EQ(exchange("ZX"), 'A') << "the cancelled move is answered";
    const PulseTrain t = lastTrain(1);
    EXPECT_EQ(t.axis, "X");
    EXPECT_GT(t.steps, 0);
    EXPECT_LT(t.steps, 20000);
    EXPECT_EQ(exchange("MY", 1), 'A') << "the next command runs";
}

} // namespace
