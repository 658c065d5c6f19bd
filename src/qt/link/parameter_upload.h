#pragma once
// The controller's copy of the machine parameters: the whole set sent at once (param_arduino,
// on every connection and after a parameter file load), and each value changed on screen sent
// alone while a machine page is shown and the port is open. Also keeps dcycle_pwm and Check2
// consistent with the options that govern them.

#include <QObject>
#include <functional>

class QCheckBox;
class QLineEdit;

namespace grivo {

class MachineLink;

class ParameterUpload : public QObject {
    Q_OBJECT
public:
    // The boxes whose values the controller keeps, and the options that govern them.
    struct Boxes {
        QLineEdit* VitesseX;
        QLineEdit* VitesseY;
        QLineEdit* Text_origineX;
        QLineEdit* TempoZ;
        QLineEdit* MaxZ;
        QLineEdit* dcycle_pwm;
        QCheckBox* valid_pwm;
        QCheckBox* Check1;
        QCheckBox* Check2;
    };

    // Connects the change reactions of the boxes (typed, clicked or written by code alike) and
    // puts TempoZ in the state that Check2 asks for. `pageMachineAffichee` tells whether the
    // page "Moteurs et poinçon" or "Définition des notes" is shown.
    ParameterUpload(MachineLink& link, const Boxes& boxes,
                    std::function<bool()> pageMachineAffichee, QObject* parent = nullptr);

    // "NUxxxxx", PX, PY, OX, IZ, MZ, PW (only with valid_pwm ticked), CP or cp; 10 ms after
    // each step. Sent whatever page is shown; no reply awaited.
    void param_arduino();

    // The page "Moteurs et poinçon" or "Définition des notes" is shown.
    bool pageMachineAffichee() const;

    void VitesseX_Change();
    void VitesseY_Change();
    void Text_origineX_Change();
    void TempoZ_Change();
    void MaxZ_Change();
    void dcycle_pwm_Change(); // "PW" + value while the box is enabled, else "Pwxxxxx"
    void valid_pwm_Click();   // dcycle_pwm follows the box, then its value is sent
    void Check1_Click();      // Check2 opposite to the two-sensor mode, then the mode sent
    void Check2_Click();      // unticked: TempoZ enabled, normal background; ticked: disabled, grey
    void envoi_mode_capteurs();

signals:
    // param_arduino has sent the whole set.
    void televerse();

private:
    // The frame of one box alone, while a machine page is shown and the port is open.
    void envoi_valeur(const char* code, const QLineEdit* box);
    bool envoiPossible() const;

    MachineLink& link_;
    Boxes b_;
    std::function<bool()> pageShown_;
};

} // namespace grivo
