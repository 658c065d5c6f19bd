#pragma once
// The controller's copy of the machine parameters: the whole set sent at once (param_arduino,
// on every connection and after a parameter file load), and each value changed on screen sent
// alone while a machine page is shown and the port is open. Also keeps dcycle_pwm and Check2
// consistent with the options that govern them.

#include <QObject>

class QLineEdit;

namespace grivo {

class Form1;

class ParameterUpload : public QObject {
    Q_OBJECT
public:
    // Connects the change reactions of VitesseX, VitesseY, Text_origineX, TempoZ, MaxZ,
    // dcycle_pwm, valid_pwm and Check1 (typed, clicked or written by code alike).
    explicit ParameterUpload(Form1& f);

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
    void envoi_mode_capteurs();

private:
    // The frame of one box alone, while a machine page is shown and the port is open.
    void envoi_valeur(const char* code, const QLineEdit* box);
    bool envoiPossible() const;

    Form1& f_;
};

} // namespace grivo
