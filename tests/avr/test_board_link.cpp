// The compiled firmware on the simulated board, driven through the program's own MachineLink
// over a real pseudo-terminal: the reset when the port opens, the replies of each frame, the
// value exchanges, the faults on the pins, the EEPROM, what the machine did (pulses, holes),
// and the UART that loses what a program does not read in time.
#include "board_link.h"
#include "link/controller_probe.h"
#include "link/parameter_upload.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

using grivo::MachineLink;
using grivo::Readiness;
using namespace grivo::test;

namespace {

TEST_F(BoardLink, MovesFollowTheUploadedParameters) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    EXPECT_EQ(exchange("MX", 12), 'A');
    EXPECT_EQ(exchange("MY", 5), 'A');
    link.envoi_trame("PW", 30);
    EXPECT_EQ(exchange("mx", 4), 'A');
    link.envoi_trame("Pw");
    link.envoi_trame("PX", 3000);
    EXPECT_EQ(exchange("Mx", 4), 'A');

    struct Want {
        const char* axis;
        int steps;
        double period;
        double high;
        const char* mode;
    };
    // The share held low is taken of the whole period: 2000 * (100 - 30) / 100.
    const Want wanted[] = {{"X", 12, 2000, 1000, "plein"},
                           {"Y", 5, 2000, 1000, "plein"},
                           {"X", -4, 2000, 1400, "demi"},
                           {"X", -4, 3000, 1500, "plein"}};
    for (int i = 0; i < 4; ++i) {
        const PulseTrain t = lastTrain(i + 1);
        EXPECT_EQ(t.axis, wanted[i].axis) << i;
        EXPECT_EQ(t.steps, wanted[i].steps) << i;
        // Medians of the train: an edge now and then comes a few µs late, behind the interrupt
        // of a received byte, which moves the averages of a short train.
        EXPECT_NEAR(t.median_period_us, wanted[i].period, 1) << i;
        EXPECT_NEAR(t.median_high_us, wanted[i].high, 1) << i;
        EXPECT_EQ(t.mode, wanted[i].mode) << i;
    }
    // The query of the connection, answered, then the upload.
    EXPECT_EQ(board.frames().mid(0, 7), QStringList({"ONxxxxx", "PX02000", "PY02000", "OX00030",
                                                     "IZ00002", "MZ00012", "cpxxxxx"}));
}

// At the shortest step duration the period stays exact and each part of a chopped pulse is the
// share asked for. (The motor cannot follow that fast: in the two-sensor mode, without the disk
// to see the stall and stop the move, the whole train is sent.)
TEST_F(BoardLink, TheShortestPeriodsStayExact) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    link.envoi_trame("CP");
    link.envoi_trame("PX", 100);
    const double highs[] = {15, 85, 50}; // 10 % (at least 15 µs), 90 %, half
    int i = 0;
    for (const char* pw : {"PW", "PW", "Pw"}) {
        if (i < 2)
            link.envoi_trame(pw, i == 0 ? 90 : 10);
        else
            link.envoi_trame(pw);
        EXPECT_EQ(exchange("MX", 200), 'A') << "no disk: the stall is not seen";
        const PulseTrain t = lastTrain(i + 1);
        EXPECT_EQ(t.steps, 200);
        EXPECT_NEAR(t.period_us, 100, 0.5) << i;
        EXPECT_NEAR(t.high_us, highs[i], 2) << i;
        ++i;
    }
}

// Opening the port restarts the board: it has lost the parameters, answers "ON" with "B" and
// moves nothing until it has them again. The harness holds no descriptor of the port's slave
// side: what it sees is the host's own opening.
TEST_F(BoardLink, OpeningThePortRestartsTheBoardWhichWaitsForItsParameters) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    EXPECT_EQ(exchange("ON"), 'A');
    const QString slave = board.readyLine().section(QStringLiteral(" -> "), 1);
    ASSERT_TRUE(slave.startsWith("/dev/pts/")) << board.readyLine().toStdString();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(board.processId()));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System))
        EXPECT_NE(QFile::symLinkTarget(fds.filePath(fd)), slave) << "the board holds the port";

    link.close();
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(exchange("ON"), 'B') << "restarted: not ready";
    EXPECT_EQ(exchange("MX", 10), 'B') << "nothing moves on parameters nobody chose";
    EXPECT_EQ(board.pulseTrains().size(), 0);

    // What a run asks after a fault: the parameters again, then "ON" once more.
    QLineEdit px("2000"), py("2000"), ox("30"), iz("2"), mz("12"), pw("20");
    QCheckBox valid, check1, check2;
    grivo::ParameterUpload upload(link, {&px, &py, &ox, &iz, &mz, &pw, &valid, &check1, &check2},
                                  [] { return false; });
    EXPECT_EQ(grivo::parametres_puis_pret(link, upload), Readiness::Ready);
    EXPECT_EQ(exchange("MX", 10), 'A');
}

// The origin search goes to the sensor then to OX; a slipping belt the moves could not see
// shows at the next search as a "D" value exchange, then the host's second LF.
TEST_F(BoardLink, OriginSearchReportsASlipThroughAValueExchange) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--glissement", "2:7"}));
    EXPECT_EQ(exchange("OR"), 'A');
    EXPECT_EQ(exchange("CZ"), 'A');
    ASSERT_TRUE(board.waitForHoles(1));
    EXPECT_EQ(board.holes().last(), "60 0") << "the head stands at OX (30 full steps)";

    EXPECT_EQ(exchange("MX", 40), 'A');
    EXPECT_EQ(exchange("Mx", 10), 'A') << "the motor made every step";
    EXPECT_EQ(exchange("OR"), 'D');
    EXPECT_EQ(readValue(), QStringLiteral("00007"));
    link.envoi_fin_ligne();
    EXPECT_EQ(exchange("MY", 2), 'A');
    EXPECT_EQ(exchange("CZ"), 'A');
    ASSERT_TRUE(board.waitForHoles(2));
    EXPECT_EQ(board.holes().last(), "60 2");
    const QStringList frames = board.frames();
    const qsizetype search = frames.lastIndexOf("ORxxxxx");
    ASSERT_GE(search, 0);
    EXPECT_EQ(frames.mid(search), QStringList({"ORxxxxx", "LF", "LF", "MY00002", "CZxxxxx"}));
}

// The K-th X move loses V steps (fewer than the two edges after which the motor counts as
// stalled): the disk, one edge every four full steps, counts them in the units of the move's
// frame (half steps for "mX").
TEST_F(BoardLink, StepLossOnAnXMoveIsCountedByTheDiskInTheFramesUnits) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--perte", "1:6"}));
    EXPECT_EQ(exchange("OR"), 'A');
    ASSERT_EQ(exchange("MX", 100), 'D');
    EXPECT_EQ(readValue(), QStringLiteral("00006"));
    EXPECT_FALSE(link.state().DataMode);
    link.envoi_fin_ligne();
    EXPECT_EQ(exchange("MX", 1), 'A');
    const QStringList frames = board.frames();
    EXPECT_EQ(frames.mid(frames.indexOf("MX00100")),
              QStringList({"MX00100", "LF", "LF", "MX00001"}));
}

TEST_F(BoardLink, HalfStepLossesAreHalfSteps) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--perte", "1:12"}));
    link.envoi_trame("PX", 1000);
    EXPECT_EQ(exchange("oR"), 'A');
    ASSERT_EQ(exchange("mX", 100), 'D');
    EXPECT_EQ(lossValue(), QStringLiteral("00012"));
    EXPECT_EQ(exchange("mX", 100), 'A') << "a clean half-step move";
}

// The origin sensor never closes: the head runs into the end stop, the disk stops turning, and
// the search gives up at once with "D".
TEST_F(BoardLink, AnOriginSensorThatNeverClosesEndsTheSearchAtTheStop) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--capteur-origine-hs", "1"}));
    link.envoi_trame("PX", 1000);
    EXPECT_EQ(exchange("oR"), 'D');
    EXPECT_EQ(lossValue(), QStringLiteral("99999"));
    const PulseTrain t = lastTrain(1);
    EXPECT_LT(t.steps, 0);
    EXPECT_LT(-t.steps, 300) << "a few steps past the stop, 200 half steps beyond the origin";
}

TEST_F(BoardLink, PunchThatNeverComesBackToRest) {
    ASSERT_NO_FATAL_FAILURE(connectTo({"--poincon-bloque", "1"}));
    EXPECT_EQ(exchange("CZ"), 'C') << "the cycle failed";
    EXPECT_EQ(exchange("MY", 1), 'B') << "punch not at rest";
    EXPECT_EQ(exchange("MX", 1), 'B');
    EXPECT_EQ(exchange("ON"), 'B') << "not ready";
    link.envoi_trame("VD");
    EXPECT_EQ(readValue(), QStringLiteral("OxxxO")) << "down sensor uncovered, up covered";
    EXPECT_EQ(board.holes(), QStringList({"0 0"})) << "the stroke went through";
}

// A pulse too short to move the punch is no hole, in the two-sensor mode too, whatever the
// solenoid's glitch shows on the sensors.
TEST_F(BoardLink, APunchThatNeverLeftRestIsAFailure) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    link.envoi_trame("CP");
    link.envoi_trame("IZ", 0);
    EXPECT_EQ(exchange("cZ"), 'C');
    link.envoi_trame("IZ", 1);
    EXPECT_EQ(exchange("cZ"), 'C');
    link.envoi_trame("cp");
    EXPECT_EQ(exchange("cZ"), 'C');
    link.envoi_trame("IZ", 12);
    link.envoi_trame("MZ", 24);
    EXPECT_EQ(exchange("cZ"), 'A');
    ASSERT_TRUE(board.waitForHoles(1));
    EXPECT_EQ(board.holes(), QStringList({"0 0"})) << "one hole, for the one 'A'";
}

TEST_F(BoardLink, SensorsAndEepromRoundTrip) {
    const QString image = board.path("eeprom.bin");
    ASSERT_NO_FATAL_FAILURE(connectTo({"--eeprom", image}));
    link.envoi_trame("VD");
    EXPECT_EQ(readValue(), QStringLiteral("xOxxO")) << "at rest, at the origin, spare pulled up";
    EXPECT_EQ(exchange("MX", 2), 'A');
    link.envoi_trame("VD");
    EXPECT_EQ(readValue(), QStringLiteral("xOOOO")) << "off the origin, past an edge of the disk";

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
    link.envoi_trame("MX", 20000); // 40 s
    EXPECT_EQ(exchange("ON"), 'A') << "answered while the move runs";
    EXPECT_EQ(exchange("ZX"), 'A') << "the cancelled move is answered";
    const PulseTrain t = lastTrain(1);
    EXPECT_EQ(t.axis, "X");
    EXPECT_GT(t.steps, 0);
    EXPECT_LT(t.steps, 20000);
    EXPECT_EQ(exchange("MY", 1), 'A') << "the next command runs";
}

// Faults count the frames the firmware accepted: an X move sent while the bootloader still
// runs after the reset is lost to it, and the first X move the firmware reads is the one that
// loses its steps.
TEST_F(BoardLink, FaultsCountTheFramesTheFirmwareAccepted) {
    ASSERT_TRUE(board.start({"--amorce", "optiboot", "--perte", "1:6"}))
        << board.error().toStdString();
    ASSERT_TRUE(link.setPortNumber(1));
    ASSERT_TRUE(link.open()) << link.lastError().toStdString();
    link.envoi_trame("MX", 10); // to the bootloader
    ASSERT_TRUE(link.configuration_port());
    ASSERT_TRUE(grivo::attente_controleur(link));
    upload();
    EXPECT_EQ(exchange("OR"), 'A');
    EXPECT_EQ(exchange("MX", 100), 'D');
    EXPECT_EQ(lossValue(), QStringLiteral("00006"));
    EXPECT_FALSE(board.frames().contains("MX00010")) << "the bootloader's bytes are no frame";
}

// The UART keeps two received bytes (and one in its shift register): a program that does not
// read them in time loses the rest. The Nano's bootloader blinks its LED for 200 ms after the
// reset without reading: of four sync requests sent then, it sees one.
TEST(BoardUart, BytesTheProgramDoesNotReadInTimeAreLost) {
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "two-byte buffer" : "a buffer of 64");
        AvrBoardProcess board;
        board.setFirmware({});
        QStringList options{"--amorce", "atmegaboot"};
        if (!strict)
            options << "--tampon-uart"
                    << "64";
        ASSERT_TRUE(board.start(options)) << board.error().toStdString();
        RawPort port(board.portLink()); // the board restarts into its bootloader
        ASSERT_TRUE(port.ok());
        ASSERT_TRUE(port.write(QByteArray("0 0 0 0 ")));
        const QByteArray answers = port.readFor(1500);
        EXPECT_EQ(answers, QByteArray("\x14\x10").repeated(strict ? 1 : 4))
            << answers.toHex().toStdString();
    }
}

} // namespace
