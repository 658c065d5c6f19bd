// The machine parameters reach the simulated controller: the whole set on a connection and
// after a parameter file load, one value per change while a machine page is shown. In process,
// on the window's virtual clock.
#include "app/backgrounds.h"
#include "config/parameter_file.h"
#include "window_with_machine.h"

#include <QListWidget>
#include <QTest>

using namespace grivo;
using namespace grivo::test;

namespace {

// Connected on the window's own port ("10") with the design defaults.
class Uploads : public ::testing::Test {
protected:
    void SetUp() override {
        w.f->connectionManager->ouverture_port();
        ASSERT_TRUE(w.connected()) << w.f->SComm1->lastError().toStdString();
    }
    // Types `keys` over the whole text of the box, one change per keystroke.
    static void typeOver(QLineEdit* box, const char* keys) {
        box->selectAll();
        QTest::keyClicks(box, keys);
    }
    WindowWithMachine w{instant_machine(), {}, {}, 10};
};

enum class Page { Perforation, Moteurs, Notes };

void show_page(Form1& f, Page p) {
    switch (p) {
    case Page::Perforation:
        f.pages->fenetre_perforation_Click();
        break;
    case Page::Moteurs:
        f.pages->fenetre_moteurs_Click();
        break;
    case Page::Notes:
        f.pages->fenetre_notes_Click();
        break;
    }
}

struct TypingCase {
    const char* name;
    Page page;
    QStringList sent;
};

class TypingVitesseX : public Uploads, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingVitesseX, SendsOneFramePerKeystrokeOnlyOnAMachinePage) {
    show_page(*w.f, GetParam().page);
    typeOver(w.f->axe->VitesseX, "5200");
    ASSERT_EQ(w.f->axe->VitesseX->text(), "5200");
    EXPECT_EQ(w.frames(), kConnection + GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, TypingVitesseX,
    ::testing::Values(
        TypingCase{"moteurs", Page::Moteurs, {"PX00005", "PX00052", "PX00520", "PX05200"}},
        TypingCase{"notes", Page::Notes, {"PX00005", "PX00052", "PX00520", "PX05200"}},
        TypingCase{"perforation", Page::Perforation, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Uploads, EachSentBoxUsesItsOwnCodeAndNothingGoesOutWhileDisconnected) {
    Form1& f = *w.f;
    f.pages->fenetre_moteurs_Click();
    f.axe->Check2->setChecked(false); // TempoZ editable
    typeOver(f.axe->VitesseY, "8");
    typeOver(f.axe->Text_origineX, "9");
    typeOver(f.axe->TempoZ, "3");
    typeOver(f.axe->MaxZ, "4");
    f.axe->MaxZ->setText("12abc"); // written by code: the leading number is sent
    const QStringList live{"PY00008", "OX00009", "IZ00003", "MZ00004", "MZ00012"};
    EXPECT_EQ(w.frames(), kConnection + live);

    f.connectionManager->connexion_off();
    typeOver(f.axe->VitesseX, "7");
    f.connectionManager->ouverture_port();
    ASSERT_TRUE(w.connected());
    // Only the upload of the new connection, which carries the value typed meanwhile.
    const QStringList reconnection{"ONxxxxx", "NUxxxxx", "PX00007", "PY00008",
                                   "OX00009", "IZ00003", "MZ00012", "cpxxxxx"};
    EXPECT_EQ(w.frames(), kConnection + live + reconnection);
}

TEST_F(Uploads, ValidPwmDecidesTheDutyCycleFrameAndGreysTheBox) {
    Form1& f = *w.f;
    f.pages->fenetre_moteurs_Click();
    f.axe->valid_pwm->click();
    EXPECT_TRUE(f.axe->dcycle_pwm->isEnabled());
    EXPECT_EQ(background(f.axe->dcycle_pwm), normalBackground());
    f.axe->valid_pwm->click();
    EXPECT_FALSE(f.axe->dcycle_pwm->isEnabled());
    EXPECT_EQ(background(f.axe->dcycle_pwm), greyBackground());
    EXPECT_EQ(w.frames(), (kConnection + QStringList{"PW00020", "Pwxxxxx"}));

    // Written by code on the page "Perforation": the boxes stay as they were, nothing is sent.
    f.pages->fenetre_perforation_Click();
    f.axe->valid_pwm->setChecked(true);
    f.Detecteur->Check1->setChecked(true);
    EXPECT_FALSE(f.axe->dcycle_pwm->isEnabled());
    EXPECT_TRUE(f.axe->Check2->isChecked());
    EXPECT_EQ(w.frames(), (kConnection + QStringList{"PW00020", "Pwxxxxx"}));
}

TEST_F(Uploads, TwoSensorModeTogglesTheAutomaticCycle) {
    Form1& f = *w.f;
    f.pages->fenetre_moteurs_Click();
    ASSERT_TRUE(f.axe->Check2->isChecked());
    ASSERT_FALSE(f.axe->TempoZ->isEnabled());
    f.Detecteur->Check1->click();
    EXPECT_FALSE(f.axe->Check2->isChecked());
    EXPECT_TRUE(f.axe->TempoZ->isEnabled());
    EXPECT_EQ(background(f.axe->TempoZ), normalBackground());
    EXPECT_EQ(w.frames(), (kConnection + QStringList{"CPxxxxx"}));

    f.Detecteur->Check1->click();
    EXPECT_TRUE(f.axe->Check2->isChecked());
    EXPECT_FALSE(f.axe->TempoZ->isEnabled());
    EXPECT_EQ(background(f.axe->TempoZ), greyBackground());
    EXPECT_EQ(w.frames(), (kConnection + QStringList{"CPxxxxx", "cpxxxxx"}));
}

// A file whose machine values all differ from the defaults, chopped pulses and two sensors on.
SetValues machine_set(const char* port) {
    SetValues s = default_set();
    s["VitesseX"] = "5200";
    s["VitesseY"] = "7000";
    s["MaxZ"] = "15";
    s["TempoZ"] = "3";
    s["Text_origineX"] = "230";
    s["valid_pwm"] = "1";
    s["dcycle_pwm"] = "30";
    s["Check1"] = "1";
    s["AdressePort"] = port;
    return s;
}

const QStringList kFileUpload{"NUxxxxx", "PX05200", "PY07000", "OX00230",
                              "IZ00003", "MZ00015", "PW00030", "CPxxxxx"};

struct LoadCase {
    const char* name;
    int port;
    QStringList journal;
};

class LoadUpload : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadUpload, ConnectsOnTheFilesPortAndUploadsItsValues) {
    const LoadCase& c = GetParam();
    WindowWithMachine w(instant_machine(), {}, {}, c.port);
    const QString port = QString::number(c.port);
    ASSERT_TRUE(
        write_file(w.path("orgue.set"), set_file_bytes(machine_set(port.toLatin1().constData()))));
    Form1& f = *w.f;
    ASSERT_TRUE(click_file(f, "orgue.set"));
    EXPECT_TRUE(w.connected());
    EXPECT_EQ(f.Frame5->AdressePort->text(), port);
    EXPECT_EQ(w.frames(), c.journal);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, LoadUpload,
    ::testing::Values(
        // The same port number: the link opens after the last line; the connection uploads the
        // parameters and the load uploads them once more.
        LoadCase{"samePort", 10, kProbe + kFileUpload + kFileUpload},
        // Another number: line 16 reopens the link in the middle of the load, with the
        // values read so far; the upload after the load carries every value.
        LoadCase{"otherPort", 7,
                 kProbe +
                     QStringList{"NUxxxxx", "PX05200", "PY07000", "OX00230", "IZ00003", "MZ00015",
                                 "cpxxxxx"} +
                     kFileUpload}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
