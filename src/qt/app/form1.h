#pragma once
// The main window: every operator control and every setting (as public members named after
// the controls, each widget's objectName the same), the serial link, the timers and the values
// shared by every subsystem. It builds its pages and hands itself to one object per subsystem
// (attachSubsystems); the behaviour of the subsystems lives in those objects.

#include "app/shared_values.h"
#include "config/note_names.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace grivo {

class CaptionLabel;
class ClickableLabel;
class Dialogs;
class ExitSequence;
class Form3;
class Indicator;
class MachineLink;

// Subsystem objects (one line each).
class OptionReactions;
class ParameterUpload;
class ConnectionManager;
class ParameterFile;
class ScoreImport;
class TrackCalculator;
class BridgePlanner;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // Start-up: working paths for `programFolder` (its Temp folder created), File1 listing its
    // parameter files, design defaults, link closed, the page "Perforation" in view.
    explicit Form1(const std::string& programFolder, QWidget* parent = nullptr);
    ~Form1() override;

    // ---- Shared state ----
    SharedValues v;
    config::NoteNames nom_note{};  // empty until the first build
    MachineLink* SComm1 = nullptr; // owned (child of the window)
    Dialogs* dialogs = nullptr;    // message boxes and file dialogs; Qt's own by default
    void setDialogs(Dialogs* d);   // tests answer the dialogs; nullptr restores Qt's
    std::unique_ptr<ExitSequence> exitSequence;

    // ---- Procedures shared by the subsystems ----
    void Enabled_commande();  // the five manual command buttons enabled together
    void Disabled_commande(); // ... disabled together
    void fenetre_perforation_Click();
    void fenetre_moteurs_Click();
    void fenetre_notes_Click();
    // Hides the bridge planner, shows "Calibration" and "Détecteurs" again and puts the caption
    // of Def_ponts back to "Définir"; applies nothing.
    void fermeture_calcul_ponts();
    void construction_nom_note(); // nom_note rebuilt from Check3
    void refreshFile1();          // File1 lists "*.set" of chemin_appli again
    Form3* form3();               // the About box, created on first use and kept
    void affiche_doc_Click();
    void apropos_Click();

    // ---- Menus ----
    QMenu* Fichier = nullptr;
    QMenu* fenetre = nullptr;
    QMenu* Programmation = nullptr;
    QMenu* Atmega328 = nullptr;
    QAction* Ouvre_midi = nullptr;
    QAction* Sauve_param = nullptr;
    QAction* separe1 = nullptr;
    QAction* Sauve_contexte = nullptr;
    QAction* Restitue_contexte = nullptr;
    QAction* separe2 = nullptr;
    QAction* perfo_retard = nullptr;
    QAction* separe4 = nullptr;
    QAction* quitter = nullptr;
    QAction* fenetre_perforation = nullptr;
    QAction* separe3 = nullptr;
    QAction* fenetre_moteurs = nullptr;
    QAction* fenetre_notes = nullptr;
    QAction* Prog_uno_rev3 = nullptr;
    QAction* Prog_duemilanove = nullptr;
    QAction* Prog_nano = nullptr;
    QAction* affiche_doc = nullptr;
    QAction* apropos = nullptr;

    // ---- Timers (all stopped at start) ----
    QTimer* WD_timer = nullptr; // 1000 ms, punch watchdog
    QTimer* Timer1 = nullptr;   // 100 ms, detector poll
    QTimer* Timer2 = nullptr;   // 30 s, delayed start

    // ---- Page "Perforation": frame "Fichier Midi" ----
    QGroupBox* Frame3 = nullptr;
    QLabel* Label4 = nullptr;     // MIDI file being punched
    QGroupBox* Frame6 = nullptr;  // "Contrôle"
    QListWidget* File1 = nullptr; // parameter files of the program folder
    QLabel* Long_perforee = nullptr;
    std::array<QLabel*, 3> compteurXY{}; // X copy, Y copy, time in the piece
    QLabel* affiche_note = nullptr;
    QLineEdit* Text9 = nullptr;  // step losses ("Réalignements"), also the simulation code
    QLineEdit* Text10 = nullptr; // largest loss ("Ecart max")
    Indicator* Shape2 = nullptr; // connection state
    QLabel* Label16 = nullptr;   // "Etat connexion"
    QLineEdit* Deb_perf_mn = nullptr;
    QLineEdit* Deb_perf_sec = nullptr;
    QLineEdit* Fin_perf_mn = nullptr;
    QLineEdit* Fin_perf_sec = nullptr;
    QPushButton* Command11 = nullptr; // "Perforer"
    QPushButton* Command12 = nullptr; // "Pause" / "Continuer"
    QPushButton* Avance = nullptr;
    QProgressBar* gauge1 = nullptr;
    QLabel* Label9 = nullptr;           // number of entries of the punch list
    QLineEdit* Label_defautP = nullptr; // service message line (read-only)
    // Kept off screen.
    QLineEdit* Text7 = nullptr;            // start of punching in ms
    QLineEdit* Text8 = nullptr;            // end of punching in ms
    QPushButton* Command7 = nullptr;       // "calcul  PasY"
    QListWidget* List3 = nullptr;          // the punch list
    QListWidget* List5 = nullptr;          // scratch list of the stops
    QListWidget* Liste_fichiers = nullptr; // MIDI files of a sequence

    // ---- Page "Définition des notes" ----
    QGroupBox* Frame2 = nullptr;       // the scale
    std::array<QLineEdit*, 64> Note{}; // tracks 1..63
    std::array<QLineEdit*, 64> Position{};
    std::array<QPushButton*, 64> perfo{};
    QGroupBox* Calcul_X = nullptr; // "Calcul Nb pas X"
    QRadioButton* Valcalc = nullptr;
    QPushButton* Calculer_pas_X = nullptr;
    QLineEdit* NBTouches = nullptr;
    QLineEdit* Text13 = nullptr;
    QLineEdit* Text12 = nullptr;
    QCheckBox* Check6 = nullptr;
    QGroupBox* Frame9 = nullptr; // "Divers"
    QCheckBox* Check5 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check4 = nullptr;
    QLineEdit* Text16 = nullptr;
    QPushButton* Origine_N = nullptr;
    QPushButton* Perfoman = nullptr;

    // ---- Page "Moteurs et poinçon" ----
    QGroupBox* Frame5 = nullptr;      // "Interface Machine"
    ClickableLabel* Label3 = nullptr; // "Numéro du port COM": click = port search
    QLineEdit* AdressePort = nullptr;
    Indicator* Shape1 = nullptr;
    QGroupBox* axe = nullptr; // "Paramètres des 3 axes"
    CaptionLabel* LabelX = nullptr;
    CaptionLabel* LabelY = nullptr;
    QPushButton* CommandeX_P = nullptr;
    QPushButton* CommandeX_M = nullptr;
    QPushButton* CommandeY_M = nullptr;
    QPushButton* CommandeZ_M = nullptr;
    QPushButton* OrigineX_M = nullptr;
    QPushButton* RAZ = nullptr;
    QLineEdit* nb_PasX = nullptr;
    QLineEdit* nb_PasY = nullptr;
    QLineEdit* VitesseX = nullptr;
    QLineEdit* VitesseY = nullptr;
    QLineEdit* MaxZ = nullptr;
    QLineEdit* TempoZ = nullptr;
    QLineEdit* Text_origineX = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* valid_pwm = nullptr;
    QLineEdit* dcycle_pwm = nullptr;
    std::array<QLabel*, 8> E{};     // lamps E(5) "Rech. Origine", E(7) "Cde poinçon"
    QLabel* Label_defaut = nullptr; // fault message line
    QGroupBox* Frame4 = nullptr;    // "Paramètres Y"
    QLineEdit* vitesse = nullptr;
    QLineEdit* Poincon = nullptr;
    QLineEdit* PasmotY = nullptr;
    QLineEdit* NbpasY = nullptr;
    QLineEdit* Dist_cartons = nullptr;
    QGroupBox* Frame7 = nullptr; // "Paramètres X"
    QLineEdit* Text11 = nullptr;
    QCheckBox* Demipas = nullptr;
    QGroupBox* Frame8 = nullptr; // "Ponts Y"
    QLineEdit* PontY = nullptr;
    QPushButton* Def_ponts = nullptr;
    QGroupBox* Detecteur = nullptr; // objectName "Détecteur"
    QCheckBox* Check1 = nullptr;
    QLabel* Label67 = nullptr; // "Compat. Tamsel"
    QPushButton* visu_detecteurs = nullptr;
    Indicator* Poin_B = nullptr;
    Indicator* Poin_H = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label23 = nullptr;
    std::array<Indicator*, 5> Det_L{};     // element 4
    std::array<Indicator*, 4> Det_T{};     // element 3
    QGroupBox* Calibration_axes = nullptr; // "Calibration"
    QPushButton* CalibrerX = nullptr;
    QPushButton* CalibrerY = nullptr;
    QPushButton* CalibrerZ = nullptr;
    QPushButton* Stop_cal = nullptr;
    QLineEdit* Calibration = nullptr;
    QGroupBox* Calc_ponts = nullptr; // "Calcul ponts Y", the bridge planner
    QLineEdit* Text14 = nullptr;
    QLineEdit* Text15 = nullptr;
    QLineEdit* Text17 = nullptr;
    QPushButton* Calculer_ponts_Y = nullptr;
    QPushButton* Appliquer_ponts = nullptr;
    QListWidget* Liste_pont = nullptr;
    QListWidget* Liste_pont_int = nullptr; // hidden

    // ---- Frame "Axes (port série)", never shown ----
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text6 = nullptr;
    QLineEdit* ReferenceX = nullptr;
    QLineEdit* Text2 = nullptr; // "Nombre de Pas X"
    QLineEdit* Text4 = nullptr; // "Nombre de pas Y"
    std::array<QLabel*, 2> Label1{};

    // ---- Subsystem objects (created in attachSubsystems) ----
    OptionReactions* optionReactions = nullptr;
    ParameterUpload* parameterUpload = nullptr;
    ConnectionManager* connectionManager = nullptr;
    ParameterFile* parameterFile = nullptr;
    ScoreImport* scoreImport = nullptr;
    TrackCalculator* trackCalculator = nullptr;
    BridgePlanner* bridgePlanner = nullptr;

signals:
    // Alt+E: the EEPROM utility is asked for.
    void utilitaireEepromDemande();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void buildTimers();
    void buildPages();
    void placeFrames();
    void startUp(const std::string& programFolder);
    void attachSubsystems();

    std::unique_ptr<Dialogs> ownDialogs_;
    Form3* form3_ = nullptr;
};

} // namespace grivo
