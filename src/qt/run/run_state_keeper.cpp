/*
 * Passes each event through run::apres, then rewrites the restore flag, buttons, menu actions and
 * manual axis commands from the resulting state, so the widgets follow it and are never read back.
 */
#include "run/run_state_keeper.h"

#include "app/shared_values.h"
#include "run/axes_panel.h"

#include <QAction>
#include <QPushButton>

namespace grivo {

RunStateKeeper::RunStateKeeper(const Controls& c, SharedValues& v, QObject* parent)
    : QObject(parent), c_(c), v_(v) {
    // Brings the widgets in line with the initial state before any event arrives.
    ecrit();
}

bool RunStateKeeper::liaisonRevenue() {
    // Kept before on() replaces s_: an event that leaves the phase unchanged returns false.
    const run::Phase avant = s_.phase;
    on(run::Event::LinkBack);
    return s_.phase != avant;
}

void RunStateKeeper::on(run::Event e) {
    s_ = run::apres(s_, e);
    v_.RestitutionEnCours = s_.restored;
    ecrit();
}

void RunStateKeeper::ecrit() {
    const run::Activation a = run::activation(s_);
    c_.Command11.setEnabled(a.Perforer);
    c_.Command12.setEnabled(a.Pause);
    c_.Command12.setText(QString::fromUtf8(a.Command12));
    c_.Avance.setEnabled(a.Avance);
    if (a.commandes_manuelles)
        c_.axe.Enabled_commande();
    else
        c_.axe.Disabled_commande();
    c_.Ouvre_midi.setEnabled(a.Ouvre_midi);
    c_.Restitue_contexte.setEnabled(a.Restitue_contexte);
    c_.Sauve_contexte.setEnabled(a.Sauve_contexte);
    c_.perfo_retard.setEnabled(a.perfo_retard);
    c_.fenetre_moteurs.setEnabled(a.fenetre_moteurs);
    c_.fenetre_notes.setEnabled(a.fenetre_notes);
}

} // namespace grivo
