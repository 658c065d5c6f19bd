// The firmware image written into the board the way an operator does: the menu entry of the
// board writes the upload script and starts it in a terminal, the script runs avrdude through
// the Arduino bootloader (optiboot for the Uno at 115,200 baud, ATmegaBOOT for the Duemilanove
// and the Nano at 57,600) into a board whose flash held only its bootloader: avrdude opening
// the port restarts the board into its bootloader, as on a real one. A blank board does not
// answer the window, which keeps its port open with the indicators red: it can be programmed.
// After the flash the firmware runs and the window, connecting again, uploads its parameters.
#include "app/menus.h"
#include "app/message_lines.h"
#include "fake_terminal.h"
#include "window_with_board.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int avrdude_limit_ms = 120000;

struct FlashCase {
    const char* name;
    const char* bootloader;
    QAction* Menus::*entry;
    const char* speed;
};

class Flash : public ::testing::TestWithParam<FlashCase> {};

// The flash bytes of an Intel hex file from its first data record (enough to recognise it).
QByteArray first_record(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = f.readLine().trimmed();
    return QByteArray::fromHex(line.mid(9, line.size() - 11));
}

TEST_P(Flash, TheMenuWritesAndVerifiesThenTheFirmwareAnswers) {
    const FlashCase& c = GetParam();
    FakeTerminal terminal;
    WindowWithBoard w;
    const QString image = w.board.path("flash.bin");
    w.board.setFirmware({}); // only the bootloader
    ASSERT_TRUE(w.board.start({"--amorce", c.bootloader, "--flash", image}, 5))
        << w.board.error().toStdString();
    w.makeWindow();
    // The program folder holds the firmware image, as it is shipped.
    const QString hex = AvrBoardProcess::builtFirmware();
    ASSERT_TRUE(QDir(w.programFolder.path()).mkpath("Grivo_uploader/Binaire"));
    ASSERT_TRUE(QFile::copy(hex, w.programFolder.filePath("Grivo_uploader/Binaire/Grivo.cpp.hex")));
    SetValues s = default_set();
    s["AdressePort"] = "5";
    QStringList service;
    QObject::connect(w.f->messages, &MessageLines::serviceWritten,
                     [&service](const QString& t) { service << t; });
    ASSERT_TRUE(w.loadSet(s));
    EXPECT_TRUE(w.f->SComm1->isOpen());
    EXPECT_FALSE(w.connected()) << "a blank board does not answer: the indicators stay red";
    EXPECT_TRUE(service.contains("Le contrôleur ne répond pas (port COM5)"))
        << service.join('\n').toStdString();

    w.dialogs.yesNoAnswers.push_back(true);
    (w.f->menus->*c.entry)->trigger();
    EXPECT_FALSE(w.f->SComm1->isOpen());
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), "Relancer Grivo avant de poursuivre");
    const int status = terminal.waitForEnd(avrdude_limit_ms);
    const QString out = terminal.output();
    ASSERT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("bytes of flash written")) << out.toStdString();
    EXPECT_TRUE(out.contains("bytes of flash verified")) << out.toStdString();
    // The board's speed, from the option text of its menu entry.
    EXPECT_TRUE(out.contains(QStringLiteral("Overriding Baud Rate          : ") + (c.speed + 2)))
        << out.toStdString();
    // The avrdude line the script ran, for whoever reads the test's output.
    QFile script(w.programFolder.filePath("Temp/temp_com_fich.sh"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    std::fprintf(stderr, "%s", script.readAll().split('\n').value(1).append('\n').constData());

    // After the reset the window connects again, as when Grivo is started again.
    ASSERT_TRUE(w.loadSet(s));
    ASSERT_TRUE(w.connected()) << w.f->SComm1->lastError().toStdString();
    const QStringList journal = w.journal();
    ASSERT_GE(journal.size(), kDefaultUpload.size());
    EXPECT_EQ(journal.mid(journal.size() - kDefaultUpload.size()), kDefaultUpload);
    MachineLink& link = *w.f->SComm1;
    // The sensors: the punch at rest, the spare input pulled up; where the blank board's stray
    // pulses left the head does not matter.
    link.envoi_trame("VD");
    const QString sensors = read_value(link);
    EXPECT_TRUE(QRegularExpression("^xO[Ox][Ox]O$").match(sensors).hasMatch())
        << sensors.toStdString();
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

INSTANTIATE_TEST_SUITE_P(
    Bootloaders, Flash,
    ::testing::Values(FlashCase{"optibootUno", "optiboot", &Menus::Prog_uno_rev3, "-b115200"},
                      FlashCase{"atmegabootNano", "atmegaboot", &Menus::Prog_nano, "-b57600"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
