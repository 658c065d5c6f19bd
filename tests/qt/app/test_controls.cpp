// The controls of the main window at start-up: every named control exists with its kind, the
// settings hold their design defaults, captions, tips and start states, the working paths and
// the parameter file list are set up.

#include "app/backgrounds.h"
#include "app/clickable_label.h"
#include "app/clock.h"
#include "app/dialogs.h"
#include "app/indicator.h"
#include "config/axis_settings_panels.h"
#include "config/parameter_fields.h"
#include "config/settings_fields.h"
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
#include <stdexcept>
#include <vector>

using namespace grivo;

namespace {
// Builds the main window on an empty temporary folder for each test and compares its controls,
// settings, timers and paths with tables of expected values. Controls are mostly looked up by
// object name, so the tables also pin the names themselves. open() may be called again within a
// test to see what start-up makes of files written in the meantime; pointers taken from the
// earlier window are then dead. Each new window has its exit sequence's terminator replaced by one
// that does nothing.
struct Window : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Form1> f;
    void SetUp() override { open(); }
    void open() {
        // The new window is complete before the assignment destroys the old one, so on a second
        // call two exist for a moment on the same folder.
        f = std::make_unique<Form1>(dir.path().toStdString());
        f->exitSequence->terminator = [] {};
    }
};

struct KindGroup {
    // Compared through inherits(), so a control of a derived class passes too; a class in a
    // namespace needs its full name, as in "grivo::Indicator".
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
    // The state right after construction, before a parameter file or a tune is chosen.
    bool enabled;
};

// Four start disabled: Command11, Command12, Avance and Calculer_pas_X. An empty tip here is a
// requirement that the button has none, unlike the null tip of a setting, which is not checked.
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
            // Searched as a plain QObject so that a control of the wrong kind is still found and
            // the message below can give its real class. The names are UTF-8 because some, such as
            // "Détecteur", carry an accent.
            QObject* o = f->findChild<QObject*>(QString::fromUtf8(name));
            ASSERT_NE(o, nullptr) << name;
            EXPECT_TRUE(o->inherits(group.kind)) << name << " is " << o->metaObject()->className();
        }
    }
    // The member is spelt without the accent, the object name with it. The checks after it take
    // one element from several arrays to show that the index in the name is the index in the
    // array.
    EXPECT_EQ(f->Detecteur->objectName(), "Détecteur");
    EXPECT_EQ(f->Detecteur->Det_L[4]->objectName(), "Det_L(4)");
    EXPECT_EQ(f->Frame2->Note[40]->objectName(), "Note(40)");
    EXPECT_EQ(f->Frame2->perfo[63]->objectName(), "perfo(63)");
}

// Every setting with its design default and tooltip, as the parameter set defines them.
struct SettingCase {
    const char* name;
    // Compared as exact text, so "1.00" and "1" would differ for a field.
    const char* value; // the text of a field; "1" or "0" for an option
    // Null where the tooltip is not checked, as for Text3, Text5 and Text6.
    const char* tip;
};
const SettingCase kSettings[] = {
    {"NBTouches", "29", "Nombre de notes de l'instrument"},
    {"Text11", "0.21", "Déplacement de la tête de peforation pour 1 pas moteur X"},
    {"Demipas", "1", "Activation du fonctionnement en mode demi-pas"},
    {"Text12", "6.3", "Distance entre l'axe de la première note et le bord du carton"},
    {"Text13", "4.2", "Distance entre les rangées de perforations"},
    {"Check6", "0", "Inverse l'ordre des notes pour perforation par le dessous"},
    {"vitesse", "60", "Vitesse d'avancement du carton"},
    {"Poincon", "3", "Dimension du poinçon dans le sens de l'avancement du carton"},
    {"PasmotY", "0.083", "Avance du carton pour 1 pas moteur Y"},
    {"NbpasY", "10", "Nombre de pas moteur par pas de perforation"},
    {"Dist_cartons", "300", "Avance du carton entre la perforation de 2 fichiers successifs"},
    {"PontY", "0", "Paramètre de définition des ponts"},
    {"Text17", "6", "Longueur de note maximale sans pont"},
    {"Check5", "0",
     "Vérification de la présence  des notes du fichier dans la gamme de l'instrument"},
    {"Check3", "1", "Mode d'affichage des notes"},
    {"Check4", "0", "Activation de la prise en compte du doigt en lecture mécanique"},
    {"Text16", "1.2", "Longueur du doigt en lecture mécanique"},
    {"VitesseX", "5000", "Durée d'un pas X en microsecondes"},
    {"VitesseY", "7500", "Durée d'un pas Y en microsecondes"},
    {"TempoZ", "2", "Durée de l'impulsion de commande"},
    {"MaxZ", "12", "Délai après l'impulsion"},
    {"Text_origineX", "220",
     "Nombre de pas du moteur X entre le point d'origine et le bord du carton"},
    {"nb_PasX", "200", "Nbre de pas en X si commande X activée"},
    {"nb_PasY", "200", "Nbre de pas en Y si commande Y activée"},
    {"Check2", "1", "Cycle de perforation automatique ou fixe"},
    {"valid_pwm", "0", "Impulsions hachées sur le moteur X"},
    {"dcycle_pwm", "20", "Pourcentage de la durée d'une impulsion à zéro"},
    {"Check1", "0", "Activation du mode de fonctionnement à 2 capteurs"},
    {"AdressePort", "10", "Adresse du port"},
    {"Text14", "1.00", "Longueur minimale de pont"},
    {"Text15", "1.50", "Longueur maximale de pont"},
    {"Text3", "3", nullptr},
    {"Text5", "2", nullptr},
    {"Text6", "250", nullptr},
    {"ReferenceX", "-10", "Décalage butée carton"},
};

TEST_F(Window, EverySettingHoldsItsDesignDefaultAndTip) {
    for (const SettingCase& s : kSettings) {
        SCOPED_TRACE(s.name);
        QWidget* w = f->findChild<QWidget*>(QString::fromUtf8(s.name));
        ASSERT_NE(w, nullptr);
        if (s.tip) {
            EXPECT_EQ(w->toolTip(), QString::fromUtf8(s.tip));
        }
        // The widget's own type decides how the value is read. For a check box, "1" means checked
        // and other text unchecked; whatever is not a check box must be a line edit, or the test
        // stops there.
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            EXPECT_EQ(box->isChecked(), std::string(s.value) == "1");
        } else {
            auto* edit = qobject_cast<QLineEdit*>(w);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), QString::fromUtf8(s.value));
        }
    }
    // The default instrument has 29 notes, the NBTouches value above. Slot 29 is therefore the
    // last one filled, while slot 30, just past it, and slot 63 read "0".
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
        // Def_ponts, Calculer_pas_X and Command7 expect an empty text, which also matches a
        // tooltip that was never set.
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(b->isEnabled(), c.enabled);
    }
}

TEST_F(Window, InitialEnablingAndBackgrounds) {
    // These fields start locked although they hold defaults: their values were checked by name
    // above, and here only whether the user can edit them.
    for (QWidget* w : std::initializer_list<QWidget*>{f->Calcul_X->NBTouches, f->Calcul_X->Text12,
                                                      f->Calcul_X->Text13, f->Calcul_X->Check6,
                                                      f->Frame9->Text16, f->axe->TempoZ})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f->axe->dcycle_pwm->isEnabled());
    // The background goes with the state: the locked TempoZ is grey and the open dcycle_pwm
    // normal.
    EXPECT_EQ(background(f->axe->TempoZ), greyBackground());
    EXPECT_EQ(background(f->axe->dcycle_pwm), normalBackground());
    // Keeps the two checks before it meaningful; if both colours were the same, they would pass
    // whatever the state.
    EXPECT_NE(greyBackground(), normalBackground());
    EXPECT_EQ(background(f->axe->E[5]), QColor(Qt::white));
    EXPECT_EQ(background(f->axe->E[7]), QColor(Qt::white));
}

TEST_F(Window, MessageLinesAndHiddenControls) {
    EXPECT_EQ(f->Frame3->Label_defautP->text(),
              "Sélectionner un fichier de paramètres (*.set) ou menu  Fenêtre ");
    EXPECT_EQ(f->Frame3->Label_defautP->toolTip(), "Messages de service ");
    EXPECT_TRUE(f->Frame3->Label_defautP->isReadOnly());
    // The mask drops the vertical flags, so only the horizontal centring is compared.
    EXPECT_EQ(f->Frame3->Label_defautP->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(f->axe->Label_defaut->text().isEmpty());
    EXPECT_EQ(f->Calibration_axes->Calibration->text(), "Attente calibration");
    EXPECT_EQ(f->Frame3->List3->toolTip(), "NoteOn en PasY");
    EXPECT_EQ(f->Frame1->ReferenceX->toolTip(), "Décalage butée carton");
    // isHidden() tells whether a control itself was hidden, even though the fixture never shows
    // the main window; isVisible() would be false for controls that are merely waiting for their
    // window.
    for (QWidget* w : std::initializer_list<QWidget*>{
             f->Frame3->List3, f->Frame3->List5, f->Frame3->Liste_fichiers,
             f->Calc_ponts->Liste_pont_int, f->Frame3->Text7, f->Frame3->Text8, f->Frame3->Command7,
             f->Frame1})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(f->Frame1->title(), "Axes (port série)");
}

TEST_F(Window, TimersAreStoppedWithTheirIntervals) {
    // Intervals in milliseconds: 1 s, a tenth of a second and 30 s. They are set at start-up, but
    // none of the timers may be running yet.
    const std::pair<ClockTimer*, int> timers[] = {
        {f->WD_timer, 1000}, {f->Timer1, 100}, {f->Timer2, 30000}};
    for (const auto& [t, ms] : timers) {
        EXPECT_EQ(t->interval(), ms) << t->objectName().toStdString();
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    }
}

TEST_F(Window, ManualCommandsAreSwitchedTogether) {
    // The four move and punch buttons and the X origin search, which one pair of calls locks and
    // unlocks together.
    const QPushButton* five[] = {f->axe->CommandeX_P, f->axe->CommandeX_M, f->axe->CommandeY_M,
                                 f->axe->CommandeZ_M, f->axe->OrigineX_M};
    f->axe->Disabled_commande();
    for (const QPushButton* b : five)
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // RAZ cancels the commands sent to the machine, so it has to stay usable while the others are
    // locked.
    EXPECT_TRUE(f->axe->RAZ->isEnabled());
    f->axe->Enabled_commande();
    for (const QPushButton* b : five)
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
}

TEST_F(Window, StartUpSetsThePathsAndListsTheParameterFiles) {
    QDir folder(dir.path());
    // "B.SET" shows that the extension is matched whatever its case, and "notes.txt" that other
    // files are left out. Opening them for writing is enough to create them; their content plays
    // no part here.
    for (const char* name : {"orgue.set", "B.SET", "notes.txt"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The window made by SetUp() was built while the folder was empty, so a second one is needed
    // to list these files at start-up.
    open();
    // The expected folder path ends with a slash, so that file names can be appended to it
    // directly, as for the midid.dat path.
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
    // The new file exists in the folder once it is open, so it need not be closed before the
    // refresh.
    QFile added(folder.filePath("autre.set"));
    ASSERT_TRUE(added.open(QIODevice::WriteOnly));
    f->parameterFile->refreshFile1();
    EXPECT_EQ(f->Frame3->Frame6->File1->count(), 3);
    ASSERT_NE(f->Frame3->Frame6->File1->currentItem(), nullptr);
    // The current entry is checked by its text and not by its row, since a new name in the list
    // may shift it.
    EXPECT_EQ(f->Frame3->Frame6->File1->currentItem()->text(), "orgue.set");
    // The list is refilled, yet the current file has not changed, so code listening for a
    // selection must not see one.
    EXPECT_EQ(selections, 0);
}

TEST_F(Window, AFieldNameThatNamesNoFieldIsAFaultNotAnEmptyText) {
    EXPECT_EQ(f->fields->text("NbpasY"), f->Frame4->NbpasY->text().toStdString());
    // Names must match to the letter: "NbpasY" is found just above, while "NbPasY", with a capital
    // P, throws. A misspelt name thus shows at once instead of passing for an empty field.
    EXPECT_THROW(f->fields->text("NbPasY"), std::invalid_argument);
    // Text9 does exist in the window, as the table of controls shows, but the lookup covers
    // settings only.
    EXPECT_THROW(f->fields->text("Text9"), std::invalid_argument) << "a control, no setting";
}
