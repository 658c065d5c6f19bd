#pragma once
// Page "Définition des notes": the scale (Frame2), one row per track with its note button
// perfo(i), its MIDI note number Note(i) and its X position Position(i), tracks 1 to 63.

#include <QGroupBox>
#include <array>

class QLineEdit;
class QPushButton;

namespace grivo {

class ScalePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ScalePanel(QWidget* page);

    std::array<QLineEdit*, 64> Note{}; // tracks 1..63
    std::array<QLineEdit*, 64> Position{};
    std::array<QPushButton*, 64> perfo{};
};

} // namespace grivo
