/*
 * Turns edits of the parameter boxes into command frames. The constructor ties each box's change
 * signal to a handler; plain values go through envoi_valeur, while the option handlers first
 * adjust the boxes that depend on them and then send. A change made while sending is not possible
 * is dropped, not queued. param_arduino reads the same boxes without the page test, so the next
 * full upload carries such values after all.
 */
#include "link/parameter_upload.h"

#include "app/backgrounds.h"
#include "app/wait.h"
#include "link/machine_link.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <utility>

namespace grivo {

namespace {
constexpr double kPauseAfterFrameMs = 10;
} // namespace

ParameterUpload::ParameterUpload(MachineLink& link, const Boxes& boxes,
                                 std::function<bool()> pageMachineAffichee, QObject* parent)
    : QObject(parent), link_(link), b_(boxes), pageShown_(std::move(pageMachineAffichee)) {
    const std::pair<QLineEdit*, void (ParameterUpload::*)()> values[] = {
        {b_.VitesseX, &ParameterUpload::VitesseX_Change},
        {b_.VitesseY, &ParameterUpload::VitesseY_Change},
        {b_.Text_origineX, &ParameterUpload::Text_origineX_Change},
        {b_.TempoZ, &ParameterUpload::TempoZ_Change},
        {b_.MaxZ, &ParameterUpload::MaxZ_Change},
        {b_.dcycle_pwm, &ParameterUpload::dcycle_pwm_Change},
    };
    // The init-capture copies the member pointer, because the local array is gone by the time a
    // signal fires.
    for (const auto& [box, handler] : values)
        connect(box, &QLineEdit::textChanged, this, [this, h = handler] { (this->*h)(); });
    connect(b_.valid_pwm, &QCheckBox::toggled, this, [this] { valid_pwm_Click(); });
    connect(b_.Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(b_.Check2, &QCheckBox::toggled, this, [this] { Check2_Click(); });
    // toggled reports changes only, so the state Check2 already has must be applied once by hand.
    Check2_Click();
}

void ParameterUpload::param_arduino() {
    MachineLink& link = link_;
    link.envoi_trame("NU");
    attente_ms(kPauseAfterFrameMs);
    const std::pair<const char*, const QLineEdit*> values[] = {
        {"PX", b_.VitesseX}, {"PY", b_.VitesseY}, {"OX", b_.Text_origineX},
        {"IZ", b_.TempoZ},   {"MZ", b_.MaxZ},
    };
    // Each text is read just before its own frame, so a value changed earlier in the upload goes
    // out as it then stands.
    for (const auto& [code, box] : values) {
        link.envoi_trame(code, box->text());
        attente_ms(kPauseAfterFrameMs);
    }
    if (b_.valid_pwm->isChecked()) link.envoi_trame("PW", b_.dcycle_pwm->text());
    attente_ms(kPauseAfterFrameMs);
    link.envoi_trame(b_.Check1->isChecked() ? "CP" : "cp");
    attente_ms(kPauseAfterFrameMs);
    emit televerse();
}

bool ParameterUpload::pageMachineAffichee() const {
    return pageShown_();
}

bool ParameterUpload::envoiPossible() const {
    return pageMachineAffichee() && link_.isOpen();
}

// textChanged fires on each edit, so typing 120 into an empty box asks for three frames, with 1,
// 12 and 120. An emptied box sends its empty text too.
void ParameterUpload::envoi_valeur(const char* code, const QLineEdit* box) {
    if (!envoiPossible()) return;
    link_.envoi_trame(code, box->text());
    QCoreApplication::processEvents();
    attente_ms(kPauseAfterFrameMs);
}

void ParameterUpload::VitesseX_Change() {
    envoi_valeur("PX", b_.VitesseX);
}

void ParameterUpload::VitesseY_Change() {
    envoi_valeur("PY", b_.VitesseY);
}

void ParameterUpload::Text_origineX_Change() {
    envoi_valeur("OX", b_.Text_origineX);
}

void ParameterUpload::TempoZ_Change() {
    envoi_valeur("IZ", b_.TempoZ);
}

void ParameterUpload::MaxZ_Change() {
    envoi_valeur("MZ", b_.MaxZ);
}

void ParameterUpload::dcycle_pwm_Change() {
    if (!envoiPossible()) return;
    // isEnabled is also false while a parent widget is disabled, and Pw goes out in that case as
    // well.
    if (b_.dcycle_pwm->isEnabled())
        link_.envoi_trame("PW", b_.dcycle_pwm->text());
    else
        link_.envoi_trame("Pw");
    QCoreApplication::processEvents();
    attente_ms(kPauseAfterFrameMs);
}

void ParameterUpload::valid_pwm_Click() {
    if (!pageMachineAffichee()) return;
    const bool chopped = b_.valid_pwm->isChecked();
    b_.dcycle_pwm->setEnabled(chopped);
    if (chopped)
        setNormalBackground(b_.dcycle_pwm);
    else
        setGreyBackground(b_.dcycle_pwm);
    // Enabling or greying the box leaves its text alone, so textChanged does not fire and the
    // frame has to be requested here.
    dcycle_pwm_Change();
}

void ParameterUpload::Check1_Click() {
    if (!pageMachineAffichee()) return;
    // Each change of Check2 runs its own reaction (TempoZ follows the automatic cycle).
    b_.Check2->setChecked(!b_.Check1->isChecked());
    envoi_mode_capteurs();
}

// Unlike the other option handlers this one has no page test, so TempoZ follows Check2 from
// construction on, whatever page is shown.
void ParameterUpload::Check2_Click() {
    const bool automatic = b_.Check2->isChecked();
    b_.TempoZ->setEnabled(!automatic);
    if (automatic)
        setGreyBackground(b_.TempoZ);
    else
        setNormalBackground(b_.TempoZ);
}

void ParameterUpload::envoi_mode_capteurs() {
    if (envoiPossible()) {
        if (b_.Check1->isChecked()) {
            link_.envoi_trame("CP");
            // After Check1_Click the box is already unticked and this emits nothing; it matters
            // when the method is called directly.
            b_.Check2->setChecked(false);
        } else {
            link_.envoi_trame("cp");
        }
    }
    attente_ms(kPauseAfterFrameMs);
}

} // namespace grivo
