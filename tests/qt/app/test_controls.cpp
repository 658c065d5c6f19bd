// The controls of the main window at start-up: every named control exists with its kind, the
// settings hold their design defaults, captions, tips and start states, the working paths and
// the parameter file list are set up.

#include "app/backgrounds.h"
#include "app/clickable_label.h"
#include "app/dialogs.h"
#include "app/indicator.h"
#include "config/parameter_fields.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

using namespace grivo;

namespace {
struct Window : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Form1> f;
    void SetUp() override { open(); }
    void open() {
        f = std::make_unique<Form1>(dir.path().toStdString());
        f->exitSequence->terminator = [] {};
    }
};

struct KindGroup {
    const char* kind; // class name, or a base class
    std::vector<const char*> names;
};

// The window's named controls, other than the settings of the parameter table.
const KindGroup kControls[] = {
    {"QGroupBox",
     {"Frame1", "Frame2", "Frame3", "Frame4", "Frame5", "Frame6", "Frame7", "Frame8", "Frame9",
      "Calcul_X", "axe", "Détecteur", "Calibration_axes", "Calc_ponts"}},
    {"QListWidget", {"File1", "List3", "List5", "Liste_fichiers", "Liste_pont", "Liste_pont_int"}},
    {"QProgressBar", {"gauge1"}},
    {"QLineEdit",
     {"Label_defautP", "Text2", "Text4", "Text7", "Text8", "Text9", "Text10", "Deb_perf_mn",
      "Deb_perf_sec", "Fin_perf_mn", "Fin_perf_sec", "Calibration", "Note(1)", "Position(1)",
      "Note(63)", "Position(63)"}},
    {"QLabel",
     {"Label_defaut", "Label1(0)", "Label1(1)", "Label3", "Label4", "Label9", "Label16", "Label22",
      "Label23", "Label67", "LabelX", "LabelY", "Long_perforee", "affiche_note", "compteurXY(0)",
      "compteurXY(1)", "compteurXY(2)", "E(5)", "E(7)"}},
    {"QRadioButton", {"Valcalc"}},
    {"QPushButton",
     {"Command7", "Calculer_pas_X", "Calculer_ponts_Y", "Appliquer_ponts", "perfo(1)",
      "perfo(63)"}},
    {"grivo::Indicator", {"Shape1", "Shape2", "Poin_B", "Poin_H", "Det_L(4)", "Det_T(3)"}},
};

struct ButtonCase {
    const char* name;
    const char* caption;
    const char* tip;
    bool enabled;
};

const ButtonCase kButtons[] = {
    {"Command11", "Perforer", "Lancement de la perforation", false},
    {"Command12", "Pause", "Suspend ou reprend la perforation", false},
    {"Avance", "Avance", "Avance du carton en continu", false},
    {"CommandeX_P", "X", "Déplacement X de Nb Pas X", true},
    {"CommandeX_M", "X-", "Déplacement X- de Nb Pas X", true},
    {"CommandeY_M", "Y", "Déplacement Y de Nb Pas Y", true},
    {"CommandeZ_M", "Z", "Perforation", true},
    {"OrigineX_M", "OrigineX", "Recherche de l'origine sur l'axe X", true},
    {"RAZ", "RAZ", "Annulation de toutes les commandes envoyées à la machine", true},
    {"Origine_N", "Origine", "Activation de la recherche d'origine", true},
    {"Perfoman", "Perforer", "Perforation à l'endroit où se trouve la tête", true},
    {"CalibrerX", "Cal. X", "Aide à la calibration du moteur X", true},
    {"CalibrerY", "Cal. Y", "Aide à la calibration du moteur Y", true},
    {"CalibrerZ", "Cal. Z", "Aide à la calibration du dispositif de perforation", true},
    {"Stop_cal", "Arrêt calibration", "Arrêt d'un processus de calibration", true},
    {"visu_detecteurs", "Visualisation des détecteurs", "Validation de l'affichage des détecteurs",
     true},
    {"Def_ponts", "Définir", "", true},
    {"Calculer_pas_X", "Calculer", "", false},
    {"Command7", "calcul  PasY", "", true},
};
} // namespace

TEST_F(Window, EveryNamedControlExistsWithItsKind) {
    for (const KindGroup& group : kControls) {
        for (const char* name : group.names) {
            QObject* o = f->findChild<QObject*>(QString::fromUtf8(name));
            ASSERT_NE(o, nullptr) << name;
            EXPECT_TRUE(o->inherits(group.kind)) << name << " is " << o->metaObject()->className();
        }
    }
    EXPECT_EQ(f->Detecteur->objectName(), "Détecteur");
    EXPECT_EQ(f->Detecteur->Det_L[4]->objectName(), "Det_L(4)");
    EXPECT_EQ(f->Frame2->Note[40]->objectName(), "Note(40)");
    EXPECT_EQ(f->Frame2->perfo[63]->objectName(), "perfo(63)");
}

TEST_F(Window, EverySettingHoldsItsDesignDefaultAndTip) {
    for (const config::FieldInfo& info : config::parameter_fields()) {
        SCOPED_TRACE(info.name);
        QWidget* w = f->findChild<QWidget*>(QString::fromUtf8(info.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(info.tip));
        if (info.kind == config::FieldKind::Option) {
            auto* box = qobject_cast<QCheckBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->isChecked(), std::string(info.defaultText) == "1");
        } else {
            auto* edit = qobject_cast<QLineEdit*>(w);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), QString::fromUtf8(info.defaultText));
        }
    }
    EXPECT_EQ(f->Frame2->Note[1]->text(), "57");
    EXPECT_EQ(f->Frame2->Position[29]->text(), "490");
    EXPECT_EQ(f->Frame2->Note[30]->text(), "0");
    EXPECT_EQ(f->Frame2->Position[63]->text(), "0");
    EXPECT_EQ(f->Frame9->Check3->text(), "Do Ré mi");
    EXPECT_EQ(f->Detecteur->Label67->text(), "Compat. Tamsel");
    EXPECT_EQ(f->Frame5->Label3->text(), "Numéro du port COM");
}

TEST_F(Window, ButtonsHaveTheirCaptionsTipsAndStartStates) {
    for (const ButtonCase& c : kButtons) {
        SCOPED_TRACE(c.name);
        auto* b = f->findChild<QPushButton*>(c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(b->isEnabled(), c.enabled);
    }
}

TEST_F(Window, InitialEnablingAndBackgrounds) {
    for (QWidget* w : std::initializer_list<QWidget*>{f->Calcul_X->NBTouches, f->Calcul_X->Text12,
                                                      f->Calcul_X->Text13, f->Calcul_X->Check6,
                                                      f->Frame9->Text16, f->axe->TempoZ})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f->axe->dcycle_pwm->isEnabled());
    EXPECT_EQ(background(f->axe->TempoZ), greyBackground());
    EXPECT_EQ(background(f->axe->dcycle_pwm), normalBackground());
    EXPECT_NE(greyBackground(), normalBackground());
    EXPECT_EQ(background(f->axe->E[5]), QColor(Qt::white));
    EXPECT_EQ(background(f->axe->E[7]), QColor(Qt::white));
}

TEST_F(Window, MessageLinesAndHiddenControls) {
    EXPECT_EQ(f->Frame3->Label_defautP->text(),
              "Sélectionner un fichier de paramètres (*.set) ou menu  Fenêtre ");
    EXPECT_EQ(f->Frame3->Label_defautP->toolTip(), "Messages de service ");
    EXPECT_TRUE(f->Frame3->Label_defautP->isReadOnly());
    EXPECT_EQ(f->Frame3->Label_defautP->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(f->axe->Label_defaut->text().isEmpty());
    EXPECT_EQ(f->Calibration_axes->Calibration->text(), "Attente calibration");
    EXPECT_EQ(f->Frame3->List3->toolTip(), "NoteOn en PasY");
    EXPECT_EQ(f->Frame1->ReferenceX->toolTip(), "Décalage butée carton");
    for (QWidget* w : std::initializer_list<QWidget*>{
             f->Frame3->List3, f->Frame3->List5, f->Frame3->Liste_fichiers,
             f->Calc_ponts->Liste_pont_int, f->Frame3->Text7, f->Frame3->Text8, f->Frame3->Command7,
             f->Frame1})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(f->Frame1->title(), "Axes (port série)");
}

TEST_F(Window, TimersAreStoppedWithTheirIntervals) {
    const std::pair<QTimer*, int> timers[] = {
        {f->WD_timer, 1000}, {f->Timer1, 100}, {f->Timer2, 30000}};
    for (const auto& [t, ms] : timers) {
        EXPECT_EQ(t->interval(), ms) << t->objectName().toStdString();
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    }
}

TEST_F(Window, ManualCommandsAreSwitchedTogether) {
    const QPushButton* five[] = {f->axe->CommandeX_P, f->axe->CommandeX_M, f->axe->CommandeY_M,
                                 f->axe->CommandeZ_M, f->axe->OrigineX_M};
    f->axe->Disabled_commande();
    for (const QPushButton* b : five)
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(f->axe->RAZ->isEnabled());
    f->axe->Enabled_commande();
    for (const QPushButton* b : five)
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
}

TEST_F(Window, StartUpSetsThePathsAndListsTheParameterFiles) {
    QDir folder(dir.path());
    for (const char* name : {"orgue.set", "B.SET", "notes.txt"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    open();
    const std::string base = QDir(dir.path()).absolutePath().toStdString() + "/";
    EXPECT_EQ(f->v.chemin_appli, base);
    EXPECT_EQ(f->v.chemin_midid, base + "Temp/midid.dat");
    EXPECT_TRUE(QFileInfo(folder.filePath("Temp")).isDir());
    ASSERT_EQ(f->Frame3->Frame6->File1->count(), 2);
    EXPECT_EQ(f->Frame3->Frame6->File1->item(0)->text(), "B.SET");
    EXPECT_EQ(f->Frame3->Frame6->File1->item(1)->text(), "orgue.set");

    // A refresh shows a new file and keeps the current one without a new selection signal.
    f->Frame3->Frame6->File1->setCurrentRow(1);
    int selections = 0;
    QObject::connect(f->Frame3->Frame6->File1, &QListWidget::currentItemChanged,
                     [&] { ++selections; });
    QFile added(folder.filePath("autre.set"));
    ASSERT_TRUE(added.open(QIODevice::WriteOnly));
    f->parameterFile->refreshFile1();
    EXPECT_EQ(f->Frame3->Frame6->File1->count(), 3);
    ASSERT_NE(f->Frame3->Frame6->File1->currentItem(), nullptr);
    EXPECT_EQ(f->Frame3->Frame6->File1->currentItem()->text(), "orgue.set");
    EXPECT_EQ(selections, 0);
}
