// The serial line's speed: bytes sent at a speed other than the one the chip's program set are
// garbage to its UART, as on a real board; the harness reads the host's speed from its port
// settings, the chip's from its registers.
#include "board_link.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace grivo::test;

namespace {

constexpr int avrdude_limit_ms = 120000;

// avrdude runs into a board that holds only optiboot (115,200 baud): at 57,600 its sync requests
// are garbage to the bootloader, which never answers them, and nothing is written; at the
// bootloader's speed the upload goes.
TEST(BoardLineSpeed, AnUploadAtAnotherSpeedThanTheBootloadersFails) {
    AvrBoardProcess board;
    board.setFirmware({});
    const QString image = board.path("flash.bin");
    ASSERT_TRUE(board.start({"--amorce", "optiboot", "--flash", image}))
        << board.error().toStdString();
    for (const char* speed : {"57600", "115200"}) {
        SCOPED_TRACE(speed);
        QProcess avrdude;
        avrdude.setProcessChannelMode(QProcess::MergedChannels);
        avrdude.start("avrdude", {"-pm328p", "-carduino", "-P", board.portLink(),
                                  QStringLiteral("-b%1").arg(speed), "-x", "attempts=2", "-D",
                                  "-Uflash:w:" + AvrBoardProcess::builtFirmware() + ":i"});
        ASSERT_TRUE(avrdude.waitForFinished(avrdude_limit_ms));
        const QString out = QString::fromLocal8Bit(avrdude.readAll());
        const bool right = QByteArray(speed) == "115200";
        EXPECT_EQ(avrdude.exitCode() == 0, right) << out.toStdString();
        EXPECT_EQ(out.contains("bytes of flash verified"), right) << out.toStdString();
        if (!right) {
            EXPECT_TRUE(out.contains("not in sync")) << out.toStdString();
        }
    }
}

// The firmware at 57,143 baud: a host at 57,600 is answered, one at 115,200 is not (its bytes
// are no frame to the firmware), one at 38,400 neither.
TEST(BoardLineSpeed, TheFirmwareAnswersOnlyAHostAtItsSpeed) {
    for (const auto& [speed, answered] :
         {std::pair{B57600, true}, std::pair{B115200, false}, std::pair{B38400, false}}) {
        SCOPED_TRACE(speed);
        AvrBoardProcess board;
        ASSERT_TRUE(board.start({"--reset-ouverture", "0"})) << board.error().toStdString();
        RawPort port(board.portLink(), speed);
        ASSERT_TRUE(port.ok());
        QByteArray answers;
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(port.write("ONxxxxx\n"));
            answers += port.readUntil(1, 100);
        }
        if (answered)
            EXPECT_EQ(answers, QByteArray(10, 'B')) << "not ready before its parameters";
        else
            EXPECT_FALSE(answers.contains('B')) << answers.toHex().toStdString();
        EXPECT_EQ(board.frames().isEmpty(), !answered) << board.frames().join(' ').toStdString();
    }
}

} // namespace
