#pragma once
// Page "Moteurs et poinçon": the frames "Détecteurs" (Détecteur) and "Calibration"
// (Calibration_axes); page "Définition des notes": the buttons "Origine" and "Perforer", which
// stand outside the frames.

#include <QGroupBox>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace grivo {

class Indicator;

class DetectorPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit DetectorPanel(QWidget* page);

    QCheckBox* Check1 = nullptr;
    QLabel* Label67 = nullptr; // "Compat. Tamsel"
    QPushButton* visu_detecteurs = nullptr;
    Indicator* Poin_B = nullptr;
    Indicator* Poin_H = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label23 = nullptr;
    std::array<Indicator*, 5> Det_L{}; // element 4
    std::array<Indicator*, 4> Det_T{}; // element 3
};

class CalibrationPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit CalibrationPanel(QWidget* page);

    QPushButton* CalibrerX = nullptr;
    QPushButton* CalibrerY = nullptr;
    QPushButton* CalibrerZ = nullptr;
    QPushButton* Stop_cal = nullptr;
    QLineEdit* Calibration = nullptr;
};

// The two buttons of the notes page, children of the page itself.
class NotePageButtons : public QObject {
    Q_OBJECT
public:
    explicit NotePageButtons(QWidget* page);

    QPushButton* Origine_N = nullptr;
    QPushButton* Perfoman = nullptr;
};

} // namespace grivo
