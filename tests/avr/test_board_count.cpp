// The streamed mode's count of the commands answered, on the compiled firmware over the raw
// line: past what 16 bits hold, it is still the number of answers the host received.
#include "board_link.h"

#include <gtest/gtest.h>

using namespace grivo::test;

namespace {

// 65,540 advances of no step, eight outstanding at a time (the line at 57,600 baud takes some
// 46 s for them), then a pause: the count is 65540.
TEST(BoardCount, ALongStreamIsCountedExactly) {
    AvrBoardProcess board;
    ASSERT_TRUE(board.start({})) << board.error().toStdString();
    RawPort port(board.portLink()); // the board restarts
    ASSERT_TRUE(port.ok());
    QByteArray ready;
    for (int i = 0; i < 50 && ready.isEmpty(); ++i) {
        ASSERT_TRUE(port.write("ONxxxxx\n"));
        ready = port.readUntil(1, 200);
    }
    ASSERT_EQ(ready, QByteArray("B")) << "not ready before its parameters";
    ASSERT_TRUE(port.write("PX02000\nPY02000\nOX00030\nIZ00002\nMZ00012\ncpxxxxx\nQVxxxxx\n"));
    ASSERT_EQ(port.readUntil(5, board_wait_limit_ms), QByteArray("#G108"));
    ASSERT_TRUE(port.write("QS00001\n"));
    ASSERT_EQ(port.readUntil(1, board_wait_limit_ms), QByteArray("A"));

    constexpr int commands = 65540;
    int sent = 0;
    int answered = 0;
    while (answered < commands) {
        QByteArray batch;
        for (; sent < commands && sent - answered < 8; ++sent)
            batch += "MY0\n";
        if (!batch.isEmpty()) {
            ASSERT_TRUE(port.write(batch));
        }
        const QByteArray got = port.readUntil(1, board_wait_limit_ms);
        ASSERT_FALSE(got.isEmpty()) << "no answer after " << answered;
        ASSERT_EQ(got.count('A'), got.size()) << got.toStdString() << " after " << answered;
        answered += static_cast<int>(got.size());
    }
    ASSERT_TRUE(port.write("QPxxxxx\n"));
    EXPECT_EQ(port.readUntil(1, board_wait_limit_ms), QByteArray("H"));
    ASSERT_TRUE(port.write("QCxxxxx\n\n"));
    EXPECT_EQ(port.readUntil(5, board_wait_limit_ms), QByteArray("65540"));
}

} // namespace
