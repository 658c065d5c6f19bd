#pragma once
// Page "Moteurs et poinçon": the settings of the Y axis (Frame4) and of the X axis (Frame7),
// the bridge parameter (Frame8) with the bridge planner (Calc_ponts, shown in place of
// "Calibration" and "Détecteurs"), and the frame "Axes (port série)" (Frame1) whose fields are
// kept for the parameter file but never shown.

#include <QGroupBox>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace grivo {

class YSettingsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit YSettingsPanel(QWidget* page);

    QLineEdit* vitesse = nullptr;
    QLineEdit* Poincon = nullptr;
    QLineEdit* PasmotY = nullptr;
    QLineEdit* NbpasY = nullptr;
    QLineEdit* Dist_cartons = nullptr;
};

class XSettingsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit XSettingsPanel(QWidget* page);

    QLineEdit* Text11 = nullptr;
    QCheckBox* Demipas = nullptr;
    // The fast mode of our firmware (not a .set setting: the instrument's side file).
    QCheckBox* Mode_rapide = nullptr;
};

class BridgeSettingPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit BridgeSettingPanel(QWidget* page);

    QLineEdit* PontY = nullptr;
    QPushButton* Def_ponts = nullptr;
};

class BridgePlannerPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit BridgePlannerPanel(QWidget* page);

    QLineEdit* Text14 = nullptr;
    QLineEdit* Text15 = nullptr;
    QLineEdit* Text17 = nullptr;
    QPushButton* Calculer_ponts_Y = nullptr;
    QPushButton* Appliquer_ponts = nullptr;
    QListWidget* Liste_pont = nullptr;
    QListWidget* Liste_pont_int = nullptr; // hidden
};

class SerialAxesPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit SerialAxesPanel(QWidget* page);

    QLineEdit* Text3 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text6 = nullptr;
    QLineEdit* ReferenceX = nullptr;
    QLineEdit* Text2 = nullptr; // "Nombre de Pas X"
    QLineEdit* Text4 = nullptr; // "Nombre de pas Y"
    std::array<QLabel*, 2> Label1{};
};

} // namespace grivo
