// Parameter files saved from the window and loaded back into it: every stored field, the
// reactions that run as the lines are written, short and damaged files, the port kept while
// connected, and files that cannot be read. In process, on the window's virtual clock.
#include "window_with_machine.h"

#include "app/backgrounds.h"
#include "config/axis_settings_panels.h"
#include "config/parameter_file.h"
#include "run/run_state_keeper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kNoStop = 0;
// A generous limit of real time for a load that must not block.
constexpr int kRescueMs = 20000;

bool is_second_copy(int line) {
    return line == 18 || line == 151;
}

// Every stored field different from its design default: texts "1000 + line", options the other
// way round. Check4 keeps its default, since ticking it rewrites NbpasY and PontY.
SetValues distinct_set(const std::string& port) {
    SetValues s = default_set();
    for (const config::SetLine& l : config::set_layout()) {
        if (l.field == "reserve_param" || is_second_copy(l.line)) continue;
        if (l.encoding == config::Encoding::Option) {
            if (l.field != "Check4") s[l.field] = s[l.field] == "1" ? "0" : "1";
        } else {
            s[l.field] = std::to_string(1000 + l.line);
        }
    }
    s["AdressePort"] = port;
    return s;
}

// The stored fields of the window: those of lines before `stopLine` as in `file`, the later
// ones as in `before` (every one as in `file` when nothing stopped the reading).
void expect_fields(Form1& f, const SetValues& file, const SetValues& before, int stopLine) {
    for (const config::SetLine& l : config::set_layout()) {
        if (l.field == "reserve_param" || is_second_copy(l.line)) continue;
        const bool read = stopLine == kNoStop || l.line < stopLine;
        EXPECT_EQ(field_text(f, l.field), (read ? file : before).at(l.field))
            << l.field << " (line " << l.line << ")";
    }
}

SetValues window_fields(Form1& f) {
    SetValues s;
    for (const config::SetLine& l : config::set_layout())
        if (l.field != "reserve_param") s[l.field] = field_text(f, l.field);
    return s;
}

// Writes `bytes` as `name` in the program folder and clicks it in File1.
void select_file(WindowWithMachine& w, const QString& name, const QByteArray& bytes) {
    ASSERT_TRUE(write_file(w.path(name), bytes));
    ASSERT_TRUE(click_file(*w.f, name));
}

// The steps after the reading ran.
void expect_ready_for_a_score(Form1& f) {
    EXPECT_TRUE(f.menus->Ouvre_midi->isEnabled());
    EXPECT_TRUE(f.Frame3->Avance->isEnabled());
    EXPECT_FALSE(f.optionReactions->nom_note()[60].empty()); // the note names are built
}

QByteArray with_line(QByteArray bytes, int line, const QByteArray& text) {
    QList<QByteArray> lines = bytes.split('\n');
    lines[line - 1] = text + '\r';
    return lines.join('\n');
}

TEST(ParameterFile, SaveThenLoadGivesBackEveryStoredField) {
    WindowWithMachine w;
    Form1& f = *w.f;
    const SetValues file = distinct_set("1016");
    for (const auto& [field, text] : file) {
        QWidget* widget = f.findChild<QWidget*>(QString::fromStdString(field));
        if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setChecked(text == "1");
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setText(QString::fromStdString(text));
    }
    f.v.reserve_param = -7;
    f.v.fichier_param = "ancien.set";
    // Not a .set setting: "Mode rapide" goes to the side file, the .set's lines unchanged.
    f.Frame7->Mode_rapide->setChecked(true);
    f.pages->fenetre_moteurs_Click(); // enables the menu entry
    const QString target = w.path("instrument.set");

    f.menus->Sauve_param->trigger(); // no answer queued: cancelled
    EXPECT_FALSE(QFile::exists(target));
    w.dialogs.saveAnswers.push_back(target);
    f.menus->Sauve_param->trigger();

    ASSERT_EQ(w.dialogs.filters.size(), 2);
    EXPECT_EQ(w.dialogs.filters.last(), ParameterFile::kFiltre);
    EXPECT_EQ(w.dialogs.initialPaths.last(),
              QString::fromStdString(f.v.chemin_appli) + "ancien.set");
    EXPECT_EQ(f.v.fichier_param, "ancien.set");
    EXPECT_FALSE(f.Frame3->Frame6->File1->findItems("instrument.set", Qt::MatchExactly).isEmpty());
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(bytes, set_file_bytes(file, -7));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 164); // 162 lines, the empty line 163, nothing after its CR LF
    EXPECT_EQ(lines[16], "1017\r");
    EXPECT_EQ(lines[17], "1017\r");
    EXPECT_EQ(lines[150], lines[161]);
    const QSettings side(target + ".grivo", QSettings::IniFormat);
    EXPECT_EQ(side.value("mode_rapide/choisi").toString(), "1");

    // Another window on the same folder, as after a restart.
    WindowWithMachine second(instant_machine(), w.folder(), w.clock);
    Form1& g = *second.f;
    ASSERT_TRUE(click_file(g, "instrument.set"));
    expect_fields(g, file, {}, kNoStop);
    EXPECT_EQ(g.v.reserve_param, -7);
    EXPECT_EQ(g.v.fichier_param, "instrument.set");
    EXPECT_EQ(g.Frame3->Label_defautP->text(), "Ouvrir un fichier Midi");
    EXPECT_TRUE(g.menus->Ouvre_midi->isEnabled());
    EXPECT_TRUE(g.Frame3->Avance->isEnabled());
    EXPECT_TRUE(g.Frame7->Mode_rapide->isChecked());
    EXPECT_FALSE(g.Frame7->Mode_rapide->isEnabled()) << "no port open";
}

TEST(ParameterFile, ASaveThatCannotBeWrittenSaysSoAndRestoresThePointer) {
    WindowWithMachine w;
    Form1& f = *w.f;
    f.pages->fenetre_moteurs_Click();
    const QString target = w.path("absent/instrument.set");
    w.dialogs.saveAnswers.push_back(target);
    f.menus->Sauve_param->trigger();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(f.Frame3->Label_defautP->text().startsWith(
        "Enregistrement impossible du fichier de paramètres"));
    // The service line is on another page: a message box says it where the operator is.
    EXPECT_EQ(w.dialogs.messages, QStringList{f.Frame3->Label_defautP->text()});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ParameterFile, AFifoNamedLikeAParameterFileIsRefusedAtOnce) {
    WindowWithMachine w;
    Form1& f = *w.f;
    const SetValues before = window_fields(f);
    ASSERT_EQ(::mkfifo(QFile::encodeName(w.path("tube.set")).constData(), 0600), 0);
    // A FIFO without a writer would block an ordinary open for ever: if the load hangs, a
    // writer comes after a generous limit so that the test fails instead of hanging.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        QFile writer(w.path("tube.set"));
        writer.open(QIODevice::WriteOnly);
        ADD_FAILURE() << "the load waited on the FIFO";
    });
    rescue.start(kRescueMs);
    f.parameterFile->loadFile(w.path("tube.set").toStdString());
    rescue.stop();
    EXPECT_EQ(f.Frame3->Label_defautP->text(),
              "Lecture impossible du fichier de paramètres : tube.set");
    EXPECT_EQ(window_fields(f), before);
    EXPECT_FALSE(f.menus->Ouvre_midi->isEnabled());
    EXPECT_FALSE(f.SComm1->isOpen());
}

TEST(ParameterFile, ANameThatIsNotUtf8IsLoadedByItsBytes) {
    WindowWithMachine w;
    Form1& f = *w.f;
    SetValues file = default_set();
    file["AdressePort"] = "7";
    file["VitesseX"] = "4567";
    // "Orgue_é.set" with the é of Latin-1: one byte that is not UTF-8.
    const std::string name = "Orgue_\xe9.set";
    const std::string path = w.folder().toStdString() + "/" + name;
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const QByteArray bytes = set_file_bytes(file);
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out);
        std::fclose(out);
    }
    // From the command line (--parametres), by its bytes.
    f.parameterFile->loadFile(path);
    EXPECT_EQ(f.v.fichier_param, name);
    EXPECT_EQ(f.axe->VitesseX->text(), "4567");
    EXPECT_TRUE(w.connected());

    // From the list: the operator clicks the entry shown for it.
    f.axe->VitesseX->setText("1");
    f.v.fichier_param.clear();
    f.parameterFile->refreshFile1();
    ASSERT_EQ(f.Frame3->Frame6->File1->count(), 1);
    const QString shown = f.Frame3->Frame6->File1->item(0)->text();
    ASSERT_TRUE(click_file(f, shown));
    EXPECT_EQ(f.v.fichier_param, name);
    EXPECT_EQ(f.axe->VitesseX->text(), "4567");
}

struct DamageCase {
    const char* name;
    int stopLine;   // the line that ends the reading
    bool truncated; // the file ends before that line
    QByteArray bad; // else the text of that line
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, LoadsTheLinesBeforeTheDamageAndStillConnects) {
    const DamageCase& c = GetParam();
    WindowWithMachine w;
    Form1& f = *w.f;
    const SetValues before = window_fields(f);
    const SetValues file = distinct_set("7");
    const QByteArray bytes = c.truncated ? set_file_bytes(file, 0, c.stopLine - 1)
                                         : with_line(set_file_bytes(file), c.stopLine, c.bad);

    select_file(w, "abime.set", bytes);

    expect_fields(f, file, before, c.stopLine);
    // The reading did not complete: dcycle_pwm is not greyed whatever valid_pwm holds.
    EXPECT_TRUE(f.axe->dcycle_pwm->isEnabled());
    expect_ready_for_a_score(f);
    EXPECT_TRUE(w.connected());
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFile,
    ::testing::Values(DamageCase{"short", 101, true, {}},          // 100 lines: up to Note(40)
                      DamageCase{"emptyValidPwm", 160, false, ""}, // the strict line
                      DamageCase{"fractionValidPwm", 160, false, " 1.5"},
                      DamageCase{"optionTwo", 153, false, " 2"}), // a value no box takes
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterFile, CompleteFileWithoutChoppedPulsesGreysTheDutyCycle) {
    WindowWithMachine w;
    Form1& f = *w.f;
    ASSERT_TRUE(f.axe->dcycle_pwm->isEnabled());
    select_file(w, "defaut.set", set_file_bytes(default_set()));
    EXPECT_FALSE(f.axe->dcycle_pwm->isEnabled());
    EXPECT_EQ(background(f.axe->dcycle_pwm), greyBackground());
}

TEST(ParameterFile, LoadingWhileConnectedKeepsThePortAndUploadsAgain) {
    WindowWithMachine w(instant_machine(), {}, {}, 10);
    Form1& f = *w.f;
    f.connectionManager->ouverture_port();
    ASSERT_TRUE(w.connected());
    SetValues file = default_set();
    file["AdressePort"] = "3";
    select_file(w, "autre_port.set", set_file_bytes(file));
    EXPECT_EQ(f.Frame5->AdressePort->text(), "10");
    EXPECT_TRUE(w.connected());
    EXPECT_EQ(w.frames(), kConnection + kDefaultUpload);
}

TEST(ParameterFile, MechanicalReadingSetsItsOwnPrecisionOnlyWhenItBecomesTicked) {
    WindowWithMachine w;
    Form1& f = *w.f;
    SetValues file = default_set();
    file["Check4"] = "1";
    file["NbpasY"] = "10";
    file["PontY"] = "2";
    select_file(w, "mecanique.set", set_file_bytes(file));
    EXPECT_TRUE(f.Frame9->Check4->isChecked());
    EXPECT_EQ(f.Frame4->NbpasY->text(), "1");
    EXPECT_EQ(f.Frame8->PontY->text(), "0");

    f.parameterFile->load(); // the same file again: the box is already ticked
    EXPECT_EQ(f.Frame4->NbpasY->text(), "10");
    EXPECT_EQ(f.Frame8->PontY->text(), "2");
}

TEST(ParameterFile, ReverseOrderRemindsTheTalonOncePerChange) {
    WindowWithMachine w;
    Form1& f = *w.f;
    SetValues file = default_set();
    file["Check6"] = "1";
    select_file(w, "inverse.set", set_file_bytes(file));
    f.parameterFile->load();
    EXPECT_EQ(w.dialogs.messages, QStringList{"Penser à vérifier la valeur du talon"});
}

TEST(ParameterFile, AFileThatCannotBeOpenedLeavesTheSetAsItIs) {
    WindowWithMachine w;
    Form1& f = *w.f;
    f.axe->VitesseX->setText("4321");
    const SetValues before = window_fields(f);
    f.runState->restitue(true);
    f.v.fichier_param = "disparu.set";
    f.parameterFile->load();
    EXPECT_EQ(window_fields(f), before);
    EXPECT_EQ(f.Frame3->Label_defautP->text(), "Fichier de paramètres introuvable : disparu.set");
    EXPECT_FALSE(f.menus->Ouvre_midi->isEnabled());
    EXPECT_FALSE(f.Frame3->Avance->isEnabled());

    // The context restore's entry with a file that is there.
    ASSERT_TRUE(write_file(w.path("disparu.set"), set_file_bytes(default_set())));
    f.parameterFile->load();
    EXPECT_EQ(f.axe->VitesseX->text(), "5000");
    EXPECT_EQ(f.Frame3->Label_defautP->text(), "Ouverture d'un fichier Midi");
    expect_ready_for_a_score(f);
}

TEST(ParameterFile, AFileGivenByPathIsReadFromItsOwnFolder) {
    WindowWithMachine w;
    Form1& f = *w.f;
    QTemporaryDir elsewhere;
    SetValues file = default_set();
    file["VitesseX"] = "6100";
    const QString path = elsewhere.filePath("ailleurs.set");
    ASSERT_TRUE(write_file(path, set_file_bytes(file)));
    f.parameterFile->loadFile(path.toStdString());
    EXPECT_EQ(f.v.fichier_param, "ailleurs.set");
    EXPECT_EQ(f.axe->VitesseX->text(), "6100");
    EXPECT_EQ(f.Frame3->Label_defautP->text(), "Ouvrir un fichier Midi");

    // In the program folder the file also becomes the selection of the list.
    file["VitesseX"] = "6200";
    ASSERT_TRUE(write_file(w.path("ici.set"), set_file_bytes(file)));
    f.parameterFile->refreshFile1();
    f.parameterFile->loadFile(w.path("ici.set").toStdString());
    EXPECT_EQ(f.axe->VitesseX->text(), "6200");
    ASSERT_NE(f.Frame3->Frame6->File1->currentItem(), nullptr);
    EXPECT_EQ(f.Frame3->Frame6->File1->currentItem()->text(), "ici.set");
}

} // namespace
