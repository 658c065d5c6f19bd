/*
 * Ties the fast mode check box to the controller: asks its version, sends the ramps and tells the
 * run whether fast mode applies. A new connection clears what was known of the controller, and the
 * end of a parameter upload applies the box's choice. A click is applied at once when the link is
 * free, or else held until the next upload or depart(). The ramps come from the side file and wait
 * in memory until they are sent.
 */
#include "run/fast_mode_control.h"

#include "app/message_lines.h"
#include "app/numbers.h"
#include "config/parameter_file.h"
#include "config/side_file.h"
#include "link/connection_manager.h"
#include "link/fast_mode_link.h"
#include "link/machine_link.h"
#include "link/parameter_upload.h"
#include "run/stream_plan.h"

#include <QCheckBox>
#include <utility>

namespace grivo {

FastModeControl::FastModeControl(MachineLink& link, QCheckBox& Mode_rapide, const Services& s,
                                 QObject* parent)
    : QObject(parent), link_(link), box_(Mode_rapide), messages_(s.messages),
      runEnCours_(s.runEnCours) {
    box_.setEnabled(false);
    // clicked comes from the operator only: the setChecked() calls below do not emit it, so they
    // never start an exchange.
    connect(&box_, &QCheckBox::clicked, this, [this] { Mode_rapide_Click(); });
    connect(&s.connection, &ConnectionManager::connexionCommencee, this,
            &FastModeControl::connexionCommencee);
    connect(&s.connection, &ConnectionManager::deconnecte, this, &FastModeControl::deconnecte);
    connect(&s.connection, &ConnectionManager::controleurPresent, this,
            &FastModeControl::controleurPresent);
    connect(&s.upload, &ParameterUpload::televerse, this, &FastModeControl::apres_parametres);
    // The choice and the ramps: the instrument's side file, read before the upload.
    connect(&s.parameters, &ParameterFile::fichierCharge, this, &FastModeControl::charge);
    connect(&s.parameters, &ParameterFile::fichierSauve, this, &FastModeControl::sauve);
}

void FastModeControl::connexionCommencee() {
    connu_ = false;
    rampesEnvoyees_ = false;
    stabilisationEnvoyee_ = false;
    enAttente_ = false;
    version_.reset();
    box_.setEnabled(link_.isOpen());
}

void FastModeControl::deconnecte() {
    version_.reset();
    box_.setEnabled(false);
}

void FastModeControl::controleurPresent() {
    // Tells the next upload that this connection has had its turn to ask. It is set even when the
    // box is unticked; applique_choix() still asks if no version is held.
    connu_ = true;
    if (box_.isChecked()) demande_version();
}

void FastModeControl::apres_parametres() {
    // Our firmware forgets the version asked when it restarts: asked again, unless the
    // connection just asked it.
    const bool connu = std::exchange(connu_, false);
    enAttente_ = false;
    applique_choix(!connu);
}

// Called before a run so that a click held back earlier takes effect first; a version already held
// is not asked again.
bool FastModeControl::depart() {
    if (std::exchange(enAttente_, false)) applique_choix(false);
    return actif();
}

void FastModeControl::Mode_rapide_Click() {
    if (!link_.isOpen()) return;
    // Nothing goes between a run's commands, nor inside another sender's exchange.
    if ((runEnCours_ && runEnCours_()) || link_.echangeEnCours()) {
        // The box keeps its new state, and that state is what gets applied later.
        enAttente_ = true;
        return;
    }
    applique_choix(true);
}

// Unticked, it sends only if ramps went out on this connection, to cancel them. Ticked, it needs a
// version before any ramp goes, and asks when told to or when none is held.
void FastModeControl::applique_choix(bool demander) {
    if (!link_.isOpen()) return;
    if (!box_.isChecked()) {
        if (rampesEnvoyees_) envoi_rampes_choisies(); // none any more
        return;
    }
    if ((demander || !version_) && !demande_version()) return;
    envoi_rampes_choisies();
}

bool FastModeControl::demande_version() {
    version_ = interrogation_version(link_);
    // With no answer on an open link the box is unticked and the operator told. If the link closed
    // meanwhile, the tick stays for the next connection.
    if (!version_ && link_.isOpen()) {
        box_.setChecked(false);
        messages_.service(QString::fromUtf8(link::kModeRapideInconnu));
    }
    return version_.has_value();
}

// Ticked: the ramps of the side file; unticked: none, every step at the speeds set.
void FastModeControl::envoi_rampes_choisies() {
    const link::RampSettings r = box_.isChecked() ? rampes_ : link::RampSettings{};
    envoi_rampes(link_, r, stabilisationEnvoyee_);
    // Stays true until the next connection once a non-zero value was sent. After 20 and then an
    // untick, the 0 goes out with this flag set.
    stabilisationEnvoyee_ = stabilisationEnvoyee_ || r.stabilisation_ms != 0;
    rampesEnvoyees_ = box_.isChecked();
}

// Sends nothing: the values wait for apres_parametres() or reprendRampes().
void FastModeControl::charge(const SideSettings& s) {
    rampes_ = {val(s.duree_pas_min_x_us.toStdString()), val(s.duree_pas_min_y_us.toStdString()),
               val(s.acceleration_x.toStdString()), val(s.acceleration_y.toStdString()),
               val(s.stabilisation_ms.toStdString())};
    box_.setChecked(s.mode_rapide);
}

// Sends the new ramps right away, without waiting for an upload.
void FastModeControl::reprendRampes(const SideSettings& s) {
    charge(s);
    applique_choix(false);
}

bool FastModeControl::sauve(const std::string& setPath) {
    return write_fast_mode_choice(setPath, box_.isChecked());
}

bool FastModeControl::actif() const {
    // The version is tested first, since its depth can be read only when there is one.
    return version_ && run::flux_possible(version_->depth) && box_.isChecked() && link_.isOpen();
}

} // namespace grivo
