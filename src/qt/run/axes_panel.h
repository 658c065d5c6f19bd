#pragma once
// Page "Moteurs et poinçon": the frame "Paramètres des 3 axes" (axe) with the position counters
// LabelX and LabelY, the manual command buttons, the amounts and settings of the axes and of
// the punch, the lamps E(5) "Rech. Origine" and E(7) "Cde poinçon", and the fault message line
// Label_defaut.

#include <QGroupBox>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace grivo {

class CaptionLabel;

class AxesPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit AxesPanel(QWidget* page);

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
    std::array<QLabel*, 8> E{};     // lamps E(5) and E(7)
    QLabel* Label_defaut = nullptr; // fault message line

    // The five manual commands (X, X-, Y, Z, OrigineX), enabled or disabled together.
    void Enabled_commande();
    void Disabled_commande();
};

} // namespace grivo
