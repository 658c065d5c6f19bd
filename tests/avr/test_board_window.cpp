// The real window against the compiled firmware: a parameter file loaded from the list
// connects (the board restarts, the window waits for it), uploads the machine parameters, and
// the board's motion follows them.
#include "window_with_board.h"

using namespace grivo;
using namespace grivo::test;

namespace {

SetValues machine_set(int port) {
    SetValues s = default_set();
    s["VitesseX"] = "2000";
    s["VitesseY"] = "1800";
    s["Text_origineX"] = "25";
    s["TempoZ"] = "3";
    s["MaxZ"] = "15";
    s["valid_pwm"] = "1";
    s["dcycle_pwm"] = "30";
    s["Check1"] = "0";
    s["AdressePort"] = std::to_string(port);
    return s;
}

TEST(BoardWindow, ParameterFileUploadDrivesTheFirmware) {
    WindowWithBoard w;
    ASSERT_TRUE(w.start(4)) << w.board.error().toStdString();
    ASSERT_TRUE(w.loadSet(machine_set(4)));
    ASSERT_TRUE(w.connected()) << w.f->SComm1->lastError().toStdString();
    // The board restarted when the window opened its port (on line 16 of the file, with the
    // values read so far): the query until it answered, that upload, then the whole one after
    // the load, none of it lost.
    const QStringList partial{"NUxxxxx", "PX02000", "PY01800", "OX00025",
                              "IZ00003", "MZ00015", "cpxxxxx"};
    const QStringList upload{"NUxxxxx", "PX02000", "PY01800", "OX00025",
                             "IZ00003", "MZ00015", "PW00030", "cpxxxxx"};
    EXPECT_EQ(w.journal(), kProbe + partial + upload);

    MachineLink& link = *w.f->SComm1;
    EXPECT_EQ(exchange_reply(link, "MX", 10), 'A');
    EXPECT_EQ(exchange_reply(link, "MY", 4), 'A');
    EXPECT_EQ(exchange_reply(link, "OR"), 'A');
    EXPECT_EQ(exchange_reply(link, "CZ"), 'A');
    ASSERT_TRUE(w.board.waitForHoles(1));
    EXPECT_EQ(w.board.holes(), QStringList{"50 4"})
        << "the origin search ends at OX (25 full steps, 50 half steps)";

    ASSERT_TRUE(w.board.waitForPulseTrains(2));
    const PulseTrain x = pulse_train(w.board.pulseTrains()[0]);
    const PulseTrain y = pulse_train(w.board.pulseTrains()[1]);
    EXPECT_EQ(x.steps, 10);
    // The medians of the train: an edge now and then comes a few µs late, behind the interrupt
    // of a received byte (as on the chip), which moves the averages of a short train.
    EXPECT_NEAR(x.median_period_us, 2000, 1) << "VitesseX";
    EXPECT_NEAR(x.median_high_us, 1400, 1) << "30 % of each X pulse held low";
    EXPECT_EQ(y.axis, "Y");
    EXPECT_EQ(y.steps, 4);
    EXPECT_NEAR(y.median_period_us, 1800, 1) << "VitesseY";
}

} // namespace
