// The firmware image written into the board the way an operator does: avrdude with the
// options of the upload menu, through the Arduino bootloader (optiboot for the Uno at
// 115,200 baud, ATmegaBOOT for the Duemilanove and the Nano at 57,600), into a board whose
// flash held only its bootloader. After the reset the flashed firmware runs and a window that
// connects uploads its parameters to it.
#include "window_with_board.h"

#include <QFile>
#include <QProcess>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int avrdude_limit_ms = 120000;

struct FlashCase {
    const char* name;
    const char* bootloader;
    int baud;
};

class Flash : public ::testing::TestWithParam<FlashCase> {};

// The flash bytes of an Intel hex file from its first data record (enough to recognise it).
QByteArray first_record(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = f.readLine().trimmed();
    return QByteArray::fromHex(line.mid(9, line.size() - 11));
}

TEST_P(Flash, AvrdudeWritesAndVerifiesThenTheFirmwareAnswers) {
    const FlashCase& c = GetParam();
    WindowWithBoard w;
    const QString image = w.board.path("flash.bin");
    w.board.setFirmware({}); // only the bootloader
    ASSERT_TRUE(w.board.start({"--amorce", c.bootloader, "--flash", image}, 5))
        << w.board.error().toStdString();

    const QString hex = AvrBoardProcess::builtFirmware();
    QProcess avrdude;
    avrdude.setProcessChannelMode(QProcess::MergedChannels);
    // The command line of the upload script, on the board's port.
    avrdude.start("avrdude", {"-v", "-pm328p", "-carduino", "-P" + w.board.portLink(),
                              QStringLiteral("-b%1").arg(c.baud), "-D", "-Uflash:w:" + hex + ":i"});
    ASSERT_TRUE(avrdude.waitForFinished(avrdude_limit_ms)) << "avrdude did not end";
    const QString out = QString::fromUtf8(avrdude.readAll());
    ASSERT_EQ(avrdude.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("bytes of flash written")) << out.toStdString();
    EXPECT_TRUE(out.contains("bytes of flash verified")) << out.toStdString();

    w.makeWindow();
    SetValues s = default_set();
    s["AdressePort"] = "5";
    ASSERT_TRUE(w.loadSet(s));
    ASSERT_TRUE(w.connected()) << w.f->SComm1->lastError().toStdString();
    const QStringList journal = w.journal();
    ASSERT_GE(journal.size(), kDefaultUpload.size());
    EXPECT_EQ(journal.mid(journal.size() - kDefaultUpload.size()), kDefaultUpload);
    MachineLink& link = *w.f->SComm1;
    link.envoi_trame("VD");
    EXPECT_EQ(read_value(link), QStringLiteral("xOxxx"));
    EXPECT_EQ(exchange_reply(link, "MX", 3), 'A');

    // The board keeps what it was given: its flash image holds the firmware.
    w.f.reset();
    w.board.stop();
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray flash = f.readAll();
    const QByteArray start = first_record(hex);
    ASSERT_FALSE(start.isEmpty());
    EXPECT_EQ(flash.left(start.size()), start);
}

INSTANTIATE_TEST_SUITE_P(Bootloaders, Flash,
                         ::testing::Values(FlashCase{"optibootUno", "optiboot", 115200},
                                           FlashCase{"atmegabootNano", "atmegaboot", 57600}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
