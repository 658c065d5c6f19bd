// The board's answers say what the machine did: a stalled move, however long, is answered "D"
// and stops with the motor; a motor that ran ahead of its pulses is reported too; RAZ stops a
// ramped move along its ramp, so that the head is where the pulses say; origin searches at the
// motors' start rate end at the same place; every value asked for is answered.
#include "app/wait.h"
#include "board_link.h"
#include "link/fast_mode_link.h"
#include "link/stream_channel.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using grivo::StreamChannel;
using namespace grivo::test;

namespace {

// 1,667 µs a step is the motors' start rate (600 full steps a second) to a third of a µs: six
// searches in a row are answered "A" and leave the head at the same place, OX.
TEST_F(BoardLink, OriginSearchesAtTheStartRateEndAtTheSamePlace) {
    ASSERT_NO_FATAL_FAILURE(connectTo({}));
    link.envoi_trame("PX", 1667);
    std::string letters;
    for (int i = 0; i < 6; ++i) {
        const char r = exchange("OR");
        letters += r;
        if (r == 'D') letters += lossValue().toStdString() + " ";
        EXPECT_EQ(exchange("CZ"), 'A');
    }
    EXPECT_EQ(letters, "AAAAAA");
    ASSERT_TRUE(board.waitForHoles(6));
    EXPECT_EQ(board.holes(), QStringList(6, QStringLiteral("60 0")));
}

} // namespace
