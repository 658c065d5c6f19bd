#include "link/parameter_upload.h"

#include "app/backgrounds.h"
#include "app/form1.h"
#include "app/wait.h"
#include "link/machine_link.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>

namespace grivo {

namespace {
constexpr double kPauseAfterFrameMs = 10;
} // namespace

ParameterUpload::ParameterUpload(Form1& f) : QObject(&f), f_(f) {
    const std::pair<QLineEdit*, void (ParameterUpload::*)()> values[] = {
        {f.VitesseX, &ParameterUpload::VitesseX_Change},
        {f.VitesseY, &ParameterUpload::VitesseY_Change},
        {f.Text_origineX, &ParameterUpload::Text_origineX_Change},
        {f.TempoZ, &ParameterUpload::TempoZ_Change},
        {f.MaxZ, &ParameterUpload::MaxZ_Change},
        {f.dcycle_pwm, &ParameterUpload::dcycle_pwm_Change},
    };
    for (const auto& [box, handler] : values)
        connect(box, &QLineEdit::textChanged, this, [this, h = handler] { (this->*h)(); });
    connect(f.valid_pwm, &QCheckBox::toggled, this, [this] { valid_pwm_Click(); });
    connect(f.Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
}

void ParameterUpload::param_arduino() {
    MachineLink& link = *f_.SComm1;
    link.envoi_trame("NU");
    attente_ms(kPauseAfterFrameMs);
    const std::pair<const char*, const QLineEdit*> values[] = {
        {"PX", f_.VitesseX}, {"PY", f_.VitesseY}, {"OX", f_.Text_origineX},
        {"IZ", f_.TempoZ},   {"MZ", f_.MaxZ},
    };
    for (const auto& [code, box] : values) {
        link.envoi_trame(code, box->text());
        attente_ms(kPauseAfterFrameMs);
    }
    if (f_.valid_pwm->isChecked()) link.envoi_trame("PW", f_.dcycle_pwm->text());
    attente_ms(kPauseAfterFrameMs);
    link.envoi_trame(f_.Check1->isChecked() ? "CP" : "cp");
    attente_ms(kPauseAfterFrameMs);
}

bool ParameterUpload::pageMachineAffichee() const {
    // The visibility the page switch gave the frames, whether the window itself is shown or not.
    return !f_.axe->isHidden() || !f_.Frame2->isHidden();
}

bool ParameterUpload::envoiPossible() const {
    return pageMachineAffichee() && f_.SComm1->isOpen();
}

void ParameterUpload::envoi_valeur(const char* code, const QLineEdit* box) {
    if (!envoiPossible()) return;
    f_.SComm1->envoi_trame(code, box->text());
    QCoreApplication::processEvents();
    attente_ms(kPauseAfterFrameMs);
}

void ParameterUpload::VitesseX_Change() {
    envoi_valeur("PX", f_.VitesseX);
}

void ParameterUpload::VitesseY_Change() {
    envoi_valeur("PY", f_.VitesseY);
}

void ParameterUpload::Text_origineX_Change() {
    envoi_valeur("OX", f_.Text_origineX);
}

void ParameterUpload::TempoZ_Change() {
    envoi_valeur("IZ", f_.TempoZ);
}

void ParameterUpload::MaxZ_Change() {
    envoi_valeur("MZ", f_.MaxZ);
}

void ParameterUpload::dcycle_pwm_Change() {
    if (!envoiPossible()) return;
    if (f_.dcycle_pwm->isEnabled())
        f_.SComm1->envoi_trame("PW", f_.dcycle_pwm->text());
    else
        f_.SComm1->envoi_trame("Pw");
    QCoreApplication::processEvents();
    attente_ms(kPauseAfterFrameMs);
}

void ParameterUpload::valid_pwm_Click() {
    if (!pageMachineAffichee()) return;
    const bool chopped = f_.valid_pwm->isChecked();
    f_.dcycle_pwm->setEnabled(chopped);
    if (chopped)
        setNormalBackground(f_.dcycle_pwm);
    else
        setGreyBackground(f_.dcycle_pwm);
    dcycle_pwm_Change();
}

void ParameterUpload::Check1_Click() {
    if (!pageMachineAffichee()) return;
    // Each change of Check2 runs its own reaction (TempoZ follows the automatic cycle).
    f_.Check2->setChecked(!f_.Check1->isChecked());
    envoi_mode_capteurs();
}

void ParameterUpload::envoi_mode_capteurs() {
    if (envoiPossible()) {
        if (f_.Check1->isChecked()) {
            f_.SComm1->envoi_trame("CP");
            f_.Check2->setChecked(false);
        } else {
            f_.SComm1->envoi_trame("cp");
        }
    }
    attente_ms(kPauseAfterFrameMs);
}

} // namespace grivo
