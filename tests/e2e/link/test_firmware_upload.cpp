// The firmware upload from the menu "Programmation Atmega": the script is written before the
// question, the answer No changes nothing else, Yes while disconnected says so, Yes while
// connected closes the link and starts the script in a terminal; a missing Temp folder or no
// terminal starts nothing. The window runs in process on its virtual clock; the script runs in
// a terminal program of the test's own.

#include "app/menus.h"
#include "fake_terminal.h"
#include "link/upload_script.h"
#include "window_with_machine.h"

#include <QAction>
#include <QDir>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

const QString kQuestion = "Voulez-vous vraiment reprogrammer le microcontroleur ?\r\n";
const QString kRelancer = "Relancer Grivo avant de poursuivre";
// A generous limit of real time for the script in its terminal.
constexpr int kTerminalLimitMs = 20000;

class Upload : public ::testing::Test {
protected:
    void SetUp() override {
        // avrdude of the program folder stands in for the real one: it writes its arguments.
        QDir(w.folder()).mkpath("Grivo_uploader/Binaire");
        QFile fake(w.path("Grivo_uploader/avrdude"));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\nprintf 'avrdude %s\\n' \"$*\"\n");
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        w.f->Frame5->AdressePort->setText("7");
        ASSERT_TRUE(w.connected());
    }
    QString script() const { return w.path("Temp/temp_com_fich.sh"); }
    QString scriptText() const {
        QFile f(script());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The device path the link gives avrdude.
    QString device() const { return w.f->SComm1->devicePath(WindowWithMachine::kPort); }

    FakeTerminal terminal;
    WindowWithMachine w;
};

} // namespace

TEST_F(Upload, NoLeavesAFreshScriptAndChangesNothingElse) {
    const QString before = w.f->Frame3->Label_defautP->text();
    w.dialogs.yesNoAnswers.push_back(false);
    w.f->menus->Prog_uno_rev3->trigger();
    EXPECT_EQ(w.dialogs.questions, QStringList{kQuestion});
    EXPECT_TRUE(scriptText().contains(" -b115200 -D -Uflash:w:'")) << scriptText().toStdString();
    EXPECT_TRUE(scriptText().contains("'-P" + device() + "'"));
    EXPECT_TRUE(w.connected());
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), before);
    EXPECT_FALSE(terminal.started());
}

TEST_F(Upload, YesWhileConnectedFreesThePortAndRunsTheScriptInATerminal) {
    w.dialogs.yesNoAnswers.push_back(true);
    w.f->menus->Prog_nano->trigger();
    EXPECT_TRUE(w.disconnected());
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), kRelancer);
    ASSERT_EQ(terminal.waitForEnd(kTerminalLimitMs), 0) << terminal.output().toStdString();
    EXPECT_EQ(terminal.arguments(), "-e\n/bin/sh\n" + script() + "\n");
    const QString folder = w.folder() + "/";
    EXPECT_TRUE(terminal.output().startsWith("avrdude -v -pm328p -carduino -P" + device() +
                                             " -b57600 -D -Uflash:w:" + folder +
                                             "Grivo_uploader/Binaire/Grivo.cpp.hex:i\n"))
        << terminal.output().toStdString();
}

TEST_F(Upload, YesWhileDisconnectedAsksForAValidPort) {
    w.f->connectionManager->connexion_off();
    w.dialogs.yesNoAnswers.push_back(true);
    w.f->menus->Prog_duemilanove->trigger();
    EXPECT_EQ(w.dialogs.messages, QStringList{"Définir un numéro de port valide\r\n"});
    EXPECT_EQ(w.f->Frame3->Label_defautP->text(), kRelancer);
    // The script is there even though nothing ran, because it is written before the link is looked
    // at.
    EXPECT_TRUE(scriptText().contains(" -b57600 -D -Uflash:w:'"));
    EXPECT_FALSE(terminal.started());
}

TEST_F(Upload, WithoutTempOrTerminalNothingStarts) {
    ASSERT_TRUE(QDir(w.path("Temp")).removeRecursively());
    w.dialogs.yesNoAnswers.push_back(true);
    w.f->menus->Prog_uno_rev3->trigger();
    EXPECT_TRUE(w.dialogs.questions.isEmpty());
    EXPECT_TRUE(w.f->Frame3->Label_defautP->text().startsWith("Programmation impossible : "));
    EXPECT_TRUE(w.connected());

    QDir(w.folder()).mkpath("Temp");
    qputenv("TERMINAL", "grivo-aucun-terminal");
    w.f->menus->Prog_uno_rev3->trigger();
    EXPECT_TRUE(
        w.f->Frame3->Label_defautP->text().startsWith("Programmation impossible : aucun terminal"));
    EXPECT_FALSE(terminal.started());
}
