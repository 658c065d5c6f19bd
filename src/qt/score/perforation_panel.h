#pragma once
// Page "Perforation": the frame "Fichier Midi" (Frame3) with its frame "Contrôle" (Frame6), the
// bounds of the run, the run buttons, the progress bar and the service message line, and the
// controls the run keeps off screen (the punch list List3, the stops List5, the bounds in ms,
// the files of a sequence).

#include "app/double_click_label.h"

#include <QGroupBox>
#include <array>

class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace grivo {

// The service line at start-up: it asks for a parameter file.
inline constexpr const char* kInviteParametres =
    "Sélectionner un fichier de paramètres (*.set) ou menu  Fenêtre ";

class FileList;
class Indicator;

// "Contrôle": the parameter files, what the run shows as it goes, the connection state.
class ControlePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ControlePanel(QWidget* parent);

    FileList* File1 = nullptr; // parameter files of the program folder
    QLabel* Long_perforee = nullptr;
    std::array<QLabel*, 3> compteurXY{}; // X copy, Y copy, time in the piece
    QLabel* affiche_note = nullptr;
    QLineEdit* Text9 = nullptr;  // step losses ("Réalignements"), also the simulation code
    QLineEdit* Text10 = nullptr; // largest loss ("Ecart max")
    Indicator* Shape2 = nullptr; // connection state
    QLabel* Label16 = nullptr;   // "Etat connexion"
};

// The displays of "Contrôle" that a run writes (length punched, time, note), emptied as they
// are before any run.
void effacer_affichages_du_run(ControlePanel& Frame6);

class PerforationPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PerforationPanel(QWidget* page);

    QLabel* Label4 = nullptr; // MIDI file being punched
    ControlePanel* Frame6 = nullptr;
    QLineEdit* Deb_perf_mn = nullptr;
    QLineEdit* Deb_perf_sec = nullptr;
    QLineEdit* Fin_perf_mn = nullptr;
    QLineEdit* Fin_perf_sec = nullptr;
    QPushButton* Command11 = nullptr; // "Perforer"
    QPushButton* Command12 = nullptr; // "Pause" / "Continuer"
    QPushButton* Avance = nullptr;
    QProgressBar* gauge1 = nullptr;
    DoubleClickLabel* Label9 = nullptr; // number of entries; a double-click opens the book view
    QLabel* Label9_legende = nullptr;   // what that number counts
    // What the checks found in the book in hand, beside the bounds; empty when nothing.
    QLabel* Verifications_carton = nullptr;
    QLineEdit* Label_defautP = nullptr; // service message line (read-only)
    // Kept off screen.
    QLineEdit* Text7 = nullptr;            // start of punching in ms
    QLineEdit* Text8 = nullptr;            // end of punching in ms
    QPushButton* Command7 = nullptr;       // "calcul  PasY"
    QListWidget* List3 = nullptr;          // the punch list
    QListWidget* List5 = nullptr;          // scratch list of the stops
    QListWidget* Liste_fichiers = nullptr; // MIDI files of a sequence

private:
    void buildBounds(QGridLayout* outer);
    void buildRunButtons(QGridLayout* outer);
    void buildMessageLine(QGridLayout* outer);
    void buildOffScreen();
};

} // namespace grivo
