#pragma once
// Page "Moteurs et poinçon": the frame "Interface Machine" (Frame5) with the port number
// AdressePort, its label Label3 (a click starts the port search) and the indicator Shape1.

#include <QGroupBox>

class QLineEdit;

namespace grivo {

class ClickableLabel;
class Indicator;

class InterfacePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit InterfacePanel(QWidget* page);

    ClickableLabel* Label3 = nullptr; // "Numéro du port COM": click = port search
    QLineEdit* AdressePort = nullptr;
    Indicator* Shape1 = nullptr;
};

} // namespace grivo
