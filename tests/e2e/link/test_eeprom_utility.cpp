// The EEPROM utility against the simulated controller (in process, on the window's virtual
// clock): Alt+E shows one window, a byte is read and written, the bytes that look like reply
// letters come through, and boxes that hold no valid address or value send nothing. Against a
// bare line, the answer of a controller that sends the byte as it is: the next character is the
// value, whatever it is.

#include "bare_port.h"
#include "link/eeprom_utility.h"
#include "link/serial_line.h"
#include "sim_process.h"
#include "window_with_machine.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

class Eeprom : public ::testing::Test {
protected:
    void SetUp() override {
        w.f->connectionManager->ouverture_port();
        ASSERT_TRUE(w.connected());
        newFrames(); // the upload of the connection, left out of what follows
        w.f->show();
        // The window takes the key first, as the active window of the desktop does.
        QApplication::setActiveWindow(w.f.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.f.get()));
        QTest::keyClick(w.f.get(), Qt::Key_E, Qt::AltModifier);
        form = w.f->eepromUtility->form2();
        ASSERT_NE(form, nullptr);
    }
    QStringList newFrames() {
        const QStringList all = w.frames();
        QStringList fresh = all.mid(seen_);
        seen_ = static_cast<int>(all.size());
        return fresh;
    }
    void read(const char* address) {
        form->adress->setText(address);
        form->Command1->click();
    }
    void write(const char* value) {
        form->value->setText(value);
        form->Command2->click();
    }

    WindowWithMachine w{instant_machine(), {}, {}, 10};
    Form2* form = nullptr;

private:
    int seen_ = 0;
};

} // namespace

TEST_F(Eeprom, AltEShowsOneWindowPlacedBesideTheMainWindow) {
    EXPECT_EQ(form->windowTitle(), "Utilitaire EEPROM");
    EXPECT_EQ(form->adress->text(), "0");
    EXPECT_EQ(form->value->text(), "0");
    EXPECT_EQ(form->Command1->text(), "Read");
    EXPECT_EQ(form->Command2->text(), "Write");
    EXPECT_TRUE(form->isVisible());
    const QPoint placed = form->pos();
    form->hide();
    form->move(placed + QPoint(300, 300));
    QApplication::setActiveWindow(w.f.get());
    QTest::keyClick(w.f.get(), Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(w.f->eepromUtility->form2(), form); // the same window
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->pos(), placed);
}

TEST_F(Eeprom, ReadAndWriteRoundTripEveryKindOfByte) {
    read("12");
    EXPECT_EQ(form->value->text(), "255"); // the simulator's blank EEPROM
    EXPECT_EQ(newFrames(), QStringList({"NUxxxxx", "rd00012", "LF"}));
    // 65 to 68 are the reply letters' codes, 92 the escape character.
    for (const char* byte : {"66", "65", "68", "92", "0", "200"}) {
        SCOPED_TRACE(byte);
        write(byte);
        EXPECT_EQ(newFrames(), QStringList({"NUxxxxx", QString("wr%1").arg(QString(byte).toInt(), 5,
                                                                           10, QChar('0'))}));
        form->value->setText("?");
        read("12");
        EXPECT_EQ(form->value->text(), byte);
        EXPECT_EQ(newFrames(), QStringList({"NUxxxxx", "rd00012", "LF"}));
    }
    EXPECT_TRUE(w.dialogs.messages.isEmpty());
}

TEST_F(Eeprom, BoxesThatHoldNoValidNumberSendNothing) {
    for (const char* address : {"1024", "-1", "abc", "1.5", "12x"}) {
        SCOPED_TRACE(address);
        w.dialogs.messages.clear();
        read(address);
        ASSERT_EQ(w.dialogs.messages.size(), 1);
        EXPECT_TRUE(w.dialogs.messages[0].startsWith("Adresse invalide"));
    }
    for (const char* value : {"256", "-3", "x", "2.5"}) {
        SCOPED_TRACE(value);
        w.dialogs.messages.clear();
        write(value);
        ASSERT_EQ(w.dialogs.messages.size(), 1);
        EXPECT_TRUE(w.dialogs.messages[0].startsWith("Valeur invalide"));
    }
    EXPECT_TRUE(newFrames().isEmpty());
    // An empty address box reads address 0, as every box of the program reads.
    read("");
    EXPECT_EQ(newFrames(), QStringList({"NUxxxxx", "rd00000", "LF"}));
}

TEST_F(Eeprom, WithoutAMachineNothingWaits) {
    w.f->connectionManager->connexion_off();
    read("3");
    write("7");
    EXPECT_EQ(w.dialogs.messages, QStringList({"Utilitaire EEPROM : machine non connectée",
                                               "Utilitaire EEPROM : machine non connectée"}));
}

// A controller that answers "rd" with the byte itself: a "\\" (92) is a value like any other, a
// reply letter too, and each read takes its own answer, never the one after it.
TEST(EepromRead, TheNextCharacterIsTheValueWhateverItIs) {
    BarePort port;
    ASSERT_TRUE(port.ok());
    MachineLink link{std::make_unique<SerialLine>(port.folder())};
    ASSERT_TRUE(link.setPortNumber(1));
    ASSERT_TRUE(link.open()) << link.lastError().toStdString();
    QWidget window;
    ScriptedDialogs dialogs;
    EepromUtility utility(window, link, dialogs);
    utility.affichage();
    Form2& form = *utility.form2();
    Deadline limit(sim_wait_limit_ms, [&link] { link.close(); });
    QStringList values;
    for (const char* answer : {"\\", "7", "B", "D", "\xC8"}) {
        ASSERT_TRUE(port.write(answer));
        form.value->setText("?");
        utility.read_EEPROM();
        values << form.value->text();
    }
    EXPECT_FALSE(limit.expired()) << "a read waited for a character that was not its own";
    EXPECT_EQ(values, QStringList({"92", "55", "66", "68", "200"}));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    EXPECT_EQ(port.readAvailable(), QByteArray("NUxxxxx\nrd00000\n\n").repeated(5));
}
