// The tune arranged from the book view: "Arranger..." shows the counts of every step and applies
// the choices ticked, "Arrangement automatique" the automatic arrangement; the plan, the view's
// checks and the sound follow at once and are those grivo-cli gives with the same options; each
// applied choice is one step of the view's undo stack (Ctrl+Z, Ctrl+Y, Ctrl+Maj+Z, keys of that
// window only); the choices travel with the file and with the context, with the values of the
// instrument's side file they were made with.

#include "../../core/support/part_tunes.h"
#include "cli_run.h"
#include "config/parameter_file.h"
#include "config/settings_fields.h"
#include "import_session.h"
#include "run/context_files.h"
#include "score/arrangement_dialog.h"
#include "score/book_listening.h"
#include "score/book_model.h"
#include "score/book_view.h"
#include "score/perforation_panel.h"
#include "score/tune_choices.h"

#include "app/run_progress.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <functional>

using namespace grivo;
using namespace grivo::test;

namespace {} // namespace

namespace grivo::score {
// The choices as the context's side file writes them, for the messages of the tests.
void PrintTo(const ConversionChoices& c, std::ostream* o) {
    *o << "transposition=" << c.transposition
       << " pistes=" << (c.chosen ? texte_des_parties(*c.chosen) : std::string("*"));
    for (const auto& [k, v] : cles_de_l_arrangement(c.arrangement, true))
        *o << " " << k << "=" << v;
}
} // namespace grivo::score

namespace {

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A window with the tune of four parts (a melody, a bass and drums in one track, a doubling)
// opened, its book view shown and active.
struct ArrangeSession : ImportSession {
    QString midi;
    ArrangeSession() {
        midi = write("Parties.mid", part_tune());
        dialogs.openAnswers.push_back({midi});
        f.scoreImport->Ouvre_midi_Click();
        view()->ouvrir();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view()));
    }
    BookView* view() { return f.Apercu_carton; }
    ArrangementDialog* dialog() { return view()->Fenetre_arrangement; }
    QStringList plan() { return items(f.Frame3->List3); }
    // The plan and the service line, as grivo-cli plan prints its first lines.
    std::string shown() {
        return (plan() << f.Frame3->Label_defautP->text()).join('\n').toStdString();
    }
    // The book view drawn again once the changes are gathered.
    void settle() { clock->avance(1000); }
    // "Arranger...", the boxes ticked (the others not), "Appliquer".
    void apply(const std::vector<QCheckBox * ArrangementDialog::*>& ticked,
               const std::function<void()>& also = {}) {
        view()->Arranger->trigger();
        if (also) also();
        for (QCheckBox* ArrangementDialog::*b :
             {&ArrangementDialog::Sans_percussion, &ArrangementDialog::Replier_octaves,
              &ArrangementDialog::Joindre_unissons, &ArrangementDialog::Separer_repetees,
              &ArrangementDialog::Elargir_ponts})
            (dialog()->*b)->setChecked(std::find(ticked.begin(), ticked.end(), b) != ticked.end());
        QTest::mouseClick(dialog()->Appliquer_arrangement, Qt::LeftButton);
        settle();
    }
    QString count(int row, int column) {
        return dialog()->Table_arrangement->item(row, column)->text();
    }
    // Keys go to the active window, as from the operator's keyboard.
    void activate(QWidget* w) {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_EQ(QApplication::activeWindow(), w);
    }
    void key(QWidget* w, int k, Qt::KeyboardModifiers m) {
        QTest::keyClick(w, Qt::Key(k), m);
        settle();
    }
};

// grivo-cli plan's lines up to the service message, and its checks' line.
std::string cli_plan(const QStringList& args, std::string* checks = nullptr) {
    const CliRun r = run_cli(QStringList{"plan"} + args);
    EXPECT_EQ(r.code, 0) << r.err;
    if (checks) *checks = r.err.substr(0, r.err.find('\n'));
    const QStringList lines = QString::fromStdString(r.out).split('\n');
    return lines.mid(0, lines.size() - 3).join('\n').toStdString();
}

} // namespace

TEST(BookArrangement, TheWindowsArrangementIsTheCommandLinesAndCtrlZTakesItBack) {
    ArrangeSession s;
    const std::string today = s.shown();
    const auto sound_today = s.f.bookListening->notes();
    EXPECT_FALSE(s.view()->Annuler->isEnabled());
    EXPECT_EQ(s.view()->Annuler->text(), "Annuler");

    // The counts beside each step, the row above being the book before it (the columns: outside
    // the scale, merged, inseparable, thin bridges, drums on the melody).
    s.view()->Arranger->trigger();
    ASSERT_TRUE(s.dialog()->isVisible());
    const QStringList as_read = {s.count(0, 1), s.count(0, 2), s.count(0, 3), s.count(0, 4),
                                 s.count(0, 5)};
    EXPECT_EQ(as_read, (QStringList{"10", "2", "0", "1", "0"}));
    s.dialog()->Replier_octaves->setChecked(true);
    // Folded, the drums 36 and 38 land on the melody's 48 and 50: no note outside but 8 drums
    // on the melody; C sharp 61 and D sharp 63 on 73 and 75.
    EXPECT_EQ(s.count(3, 1), "0");
    EXPECT_EQ(s.count(3, 5), "8");
    s.dialog()->Sans_percussion->setChecked(true);
    EXPECT_EQ(s.count(1, 1), "2"); // the drums out first
    EXPECT_EQ(s.count(3, 5), "0");
    EXPECT_EQ(s.shown(), today); // ticking applies nothing yet
    s.dialog()->Sans_percussion->setChecked(false);
    QTest::mouseClick(s.dialog()->Appliquer_arrangement, Qt::LeftButton);
    s.settle();

    // Applied: the plan, the checks and the sound follow, as grivo-cli makes them.
    const std::string folded = s.shown();
    std::string checks;
    EXPECT_EQ(folded, cli_plan({s.midi, "--replier"}, &checks));
    EXPECT_EQ("Vérifications du carton : " + s.f.bookModel->resumeVerifications().toStdString(),
              checks);
    EXPECT_EQ(s.view()->Liste_percussions->count(), 8);
    EXPECT_EQ(s.view()->Liste_hors_gamme->count(), 0);
    EXPECT_NE(s.f.bookListening->notes(), sound_today);
    EXPECT_EQ(s.view()->Annuler->text(), "Annuler : Replier les octaves");

    // A second step, then the automatic arrangement.
    s.apply({&ArrangementDialog::Replier_octaves, &ArrangementDialog::Separer_repetees});
    const std::string separated = s.shown();
    EXPECT_EQ(separated, cli_plan({s.midi, "--replier", "--separer"}));
    EXPECT_EQ(s.view()->Annuler->text(), "Annuler : Séparer les notes répétées");
    s.view()->Arrangement_auto->trigger();
    s.settle();
    const std::string automatic = s.shown();
    EXPECT_EQ(automatic, cli_plan({s.midi, "--auto"}, &checks));
    EXPECT_EQ(checks, "Vérifications du carton : aucun défaut");
    EXPECT_EQ(s.view()->Annuler->text(), "Annuler : Arrangement automatique");

    // The main window's Ctrl+Z is not the view's.
    s.dialog()->close();
    s.f.show();
    s.activate(&s.f);
    s.key(&s.f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.shown(), automatic);

    // Back step by step, in the view and in the dialog, which follows.
    s.activate(s.view());
    s.key(s.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.shown(), separated);
    s.view()->Arranger->trigger();
    EXPECT_TRUE(s.dialog()->Separer_repetees->isChecked());
    EXPECT_FALSE(s.dialog()->Sans_percussion->isChecked());
    s.activate(s.dialog());
    s.key(s.dialog(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.shown(), folded);
    EXPECT_FALSE(s.dialog()->Separer_repetees->isChecked());
    s.dialog()->close();
    s.activate(s.view());
    s.key(s.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.shown(), today);
    EXPECT_EQ(s.f.bookListening->notes(), sound_today);
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, score::ConversionChoices{});
    EXPECT_FALSE(s.view()->Annuler->isEnabled());
    s.key(s.view(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(s.shown(), folded);
    s.key(s.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s.shown(), separated);
    EXPECT_EQ(s.view()->Retablir->text(), "Rétablir : Arrangement automatique");

    // During a run the book punched is the book begun: nothing is undone.
    emit s.f.progress->runStarted(s.midi, 0, 1, 0, 100);
    EXPECT_FALSE(s.view()->Annuler->isEnabled());
    s.view()->Arranger->trigger();
    EXPECT_FALSE(s.dialog()->Appliquer_arrangement->isEnabled());
    EXPECT_EQ(s.dialog()->Etat_arrangement->text(),
              "Transposition et pistes inchangeables pendant une perforation");
    s.key(s.view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.shown(), separated);
    emit s.f.progress->runEnded(true, "Perforation terminée");
    EXPECT_TRUE(s.view()->Annuler->isEnabled());

    // Another tune starts a history of its own.
    s.dialogs.openAnswers.push_back({s.write("Autre.mid", part_tune())});
    s.f.scoreImport->Ouvre_midi_Click();
    EXPECT_FALSE(s.view()->Annuler->isEnabled());
    EXPECT_FALSE(s.view()->Retablir->isEnabled());
}

TEST(BookArrangement, TheChoicesTravelWithTheFileAndTheContextWithTheirValues) {
    ArrangeSession s;
    const QStringList today = s.plan();
    // An instrument whose track 29 plays 36, a drum of its own there, its minimum bridge 1.2 mm.
    s.f.fields->edit("Note(29)")->setText("36");
    const QString set = s.dir.filePath("Orgue.set");
    s.dialogs.saveAnswers.push_back(set);
    s.f.parameterFile->Sauve_param_Click();
    {
        QFile side(set + ".grivo");
        ASSERT_TRUE(side.open(QIODevice::WriteOnly));
        side.write("[percussion]\n36=29\n[arrangement]\npont_min_mm=1.2\n");
    }
    s.f.parameterFile->loadFile(QFile::encodeName(set).toStdString());
    EXPECT_EQ(s.f.fields->text("Text14"), "1.2"); // the bridge planner's "Mini"
    s.dialogs.openAnswers.push_back({s.midi});
    s.f.scoreImport->Ouvre_midi_Click();
    // Without a choice the bass drum on track 29 is a drum on a melody track no more.
    EXPECT_EQ(s.view()->Liste_percussions->count(), 0);
    s.view()->Arranger->trigger();
    EXPECT_TRUE(s.dialog()->Valeurs_arrangement->text().contains("pont minimum : 1.20 mm"));
    EXPECT_TRUE(s.dialog()->Valeurs_arrangement->text().contains("36 → piste 29"));
    s.apply({&ArrangementDialog::Sans_percussion, &ArrangementDialog::Elargir_ponts}, [&] {
        QSpinBox* bass = s.dialog()->transpositionPartie({2, 2});
        ASSERT_NE(bass, nullptr);
        bass->setValue(12);
    });
    const QStringList arranged = s.plan();
    ASSERT_NE(arranged, today);
    EXPECT_EQ(arranged.join('\n').toStdString() + "\n" +
                  s.f.Frame3->Label_defautP->text().toStdString(),
              cli_plan({s.midi, "--parametres", set, "--sans-percussion", "--elargir-ponts",
                        "--transposition-partie", "2:2=12"}));
    EXPECT_EQ(s.view()->Annuler->text(), "Annuler : Arranger");
    score::ConversionChoices expected;
    expected.arrangement.sans_percussion = expected.arrangement.elargir = true;
    expected.arrangement.percussion = {{36, 29}};
    expected.arrangement.transpositions = {{{2, 2}, 12}};
    expected.arrangement.pont_min_mm = 1.2;
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, expected);

    // Kept in the preferences: the file opened again is arranged again.
    QSettings prefs(s.dir.filePath("grivo.conf"), QSettings::IniFormat);
    const QString key = "morceaux/" + cle_du_morceau(s.midi.toStdString());
    EXPECT_EQ(prefs.value(key + "/sans_percussion").toString(), "1");
    EXPECT_EQ(prefs.value(key + "/transpositions_parties").toString(), "2:2=+12");
    s.dialogs.openAnswers.push_back({s.midi});
    s.f.scoreImport->Ouvre_midi_Click();
    EXPECT_EQ(s.plan(), arranged);

    // Saved with the context, with the values used; a restore punches the same book even once
    // the window and the instrument have moved on.
    const QString sav = s.dir.filePath("Parties.sav");
    s.dialogs.saveAnswers.push_back(sav);
    s.f.contextFiles->Sauve_contexte_Click();
    const QByteArray side = bytes_of(sav + ".grivo");
    for (const char* k :
         {"sans_percussion=1", "percussion=36:29", "elargir_ponts=1",
          "transpositions_parties=\"2:2=+12\"", "pont_min_mm=1.2", "largeur_touche_mm=2"})
        EXPECT_NE(side.indexOf(k), -1) << k << "\n" << side.toStdString();
    EXPECT_EQ(side.indexOf("replier"), -1) << side.toStdString();
    s.f.tuneChoices->appliquer({});
    ASSERT_EQ(s.plan(), today);
    s.f.fields->edit("Text14")->setText("3");
    ASSERT_TRUE(s.f.contextFiles->restituer(QFile::encodeName(sav).toStdString()));
    EXPECT_EQ(s.plan(), arranged);
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, expected);

    // A side file written before the arrangement existed: its transposition and parts alone.
    {
        QFile old(sav + ".grivo");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("[conversion]\ntransposition=0\npistes=\n");
    }
    ASSERT_TRUE(s.f.contextFiles->restituer(QFile::encodeName(sav).toStdString()));
    EXPECT_EQ(s.plan(), today);
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, score::ConversionChoices{});
}
