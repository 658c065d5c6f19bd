#pragma once
// Page "Définition des notes", right-hand column: the track calculator "Calcul Nb pas X"
// (Calcul_X; its fields start locked, "Valider" unlocks them) and the options of "Divers"
// (Frame9).

#include <QGroupBox>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace grivo {

class TrackCalculatorPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TrackCalculatorPanel(QWidget* page);

    QRadioButton* Valcalc = nullptr;
    QPushButton* Calculer_pas_X = nullptr;
    QLineEdit* NBTouches = nullptr;
    QLineEdit* Text13 = nullptr;
    QLineEdit* Text12 = nullptr;
    QCheckBox* Check6 = nullptr;
};

class OptionsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit OptionsPanel(QWidget* page);

    QCheckBox* Check5 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check4 = nullptr;
    QLineEdit* Text16 = nullptr;
};

} // namespace grivo
