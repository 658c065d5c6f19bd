#pragma once
// Fixed texts of the punching run, and the way a text read from outside is quoted in a message.

#include <string>
#include <string_view>

namespace grivo::run {

inline constexpr const char* kPerforationEnCours = "Perforation en cours";
inline constexpr const char* kPerforationEnCoursSimulation =
    "Perforation en cours - Mode simulation";
inline constexpr const char* kPerforationTerminee = "Perforation terminée";
inline constexpr const char* kRechercheOrigine = "Recherche de l'origine";
inline constexpr const char* kRecalageOrigine = "Recalage par rapport à l'origine";
inline constexpr const char* kCalageImpossible = "Calage origine impossible. Machine en marche?";
inline constexpr const char* kAvanceCarton = "Avance du carton";
inline constexpr const char* kErreurBornes = "Erreur de définition des bornes de perforation";
inline constexpr const char* kBorneFinAuDela = "Borne de fin au-delà de la durée du morceau";

// Machine faults: the short text goes to Label_defaut, the text with kContexteSauvegarde to
// Label_defautP.
inline constexpr const char* kErreurReposPoincon = "Erreur repos poinçon";
inline constexpr const char* kErreurCyclePerforation = "Erreur cycle de perforation";
inline constexpr const char* kNonReponsePoincon = "Non réponse poinçon";
// A frame whose reply did not come within what the machine can need for it.
inline constexpr const char* kNonReponseMachine = "Non réponse machine";
// The controller refused the streamed mode ("Mode rapide") when the run asked for it.
inline constexpr const char* kModeRapideRefuse = "Mode rapide refusé par le contrôleur";
inline constexpr const char* kContexteSauvegarde = " - Contexte sauvegardé";

// Run control.
inline constexpr const char* kPauseContexteSauvegarde =
    "Contexte sauvegardé - Cliquer Continuer pour reprendre";
inline constexpr const char* kResoudreDefaut = "Résoudre le défaut avant de Continuer";
inline constexpr const char* kLiaisonRetablie =
    "Liaison rétablie avec la machine - Cliquer Continuer pour reprendre";
inline constexpr const char* kPerforationInterrompue = "Perforation interrompue";

// "Perforation en cours", with " - Mode simulation" in simulation mode.
inline const char* perforation_en_cours(bool ModeSimulation) {
    return ModeSimulation ? kPerforationEnCoursSimulation : kPerforationEnCours;
}

// The service line of a machine fault: the fault text followed by " - Contexte sauvegardé".
inline std::string defaut_sauvegarde(std::string_view defaut) {
    return std::string(defaut) + kContexteSauvegarde;
}

// The machine is gone (line lost, device removed, port closed): a machine fault naming the
// port, "Liaison perdue avec la machine (port COM7)".
std::string liaison_perdue(int port);
// "Continuer" while the link is still closed.
std::string reprise_sans_liaison(int port);
// "Continuer" whose readiness query got no reply.
std::string reprise_sans_reponse(int port);
// A command of the operator on a port that is not open: nothing was sent. `cause`, when known,
// is why the port did not open (another program holds it, no rights on it), said instead of
// "machine non connectée".
std::string commande_non_envoyee(int port, std::string_view cause = {});
// "Perforer" without a machine: the run does not start.
std::string perforation_sans_liaison(int port, std::string_view cause = {});

// The cardboard has no sensor: after a cardboard advance that got no reply, the operator puts
// it back at the last step the machine confirmed before "Continuer".
std::string verifier_carton(long long pas);
// The machine back after a line lost during an advance: "Liaison rétablie avec la machine - "
// then the check of the cardboard.
std::string liaison_retablie_carton(long long pas);

// The service line after a restore: the step and the time in the piece the context holds.
std::string reprise_restituee(double pas, double duree_pas_ms);

// A run that punched no hole between its bounds ends so, never as "Perforation terminée".
inline constexpr const char* kAucunTrouPerfore =
    "Aucun trou perforé : rien à perforer entre les bornes";

// The service line of a fault or a pause whose automatic context could not be written: the
// run stays paused and the line says so.
std::string contexte_non_sauvegarde(std::string_view defaut, std::string_view raison);

// What a save of the context wrote: the .sav, its side file NAME.sav.grivo, and why not.
struct Sauvegarde {
    bool sav = false;
    bool annexe = false;
    std::string raison;
    bool complete() const { return sav && annexe; }
};
// The service line after a save: `sauve` when both files were written; `sauve` then
// "Fichier annexe du contexte non écrit : …" when only the .sav was; "Contexte non sauvegardé"
// after `defaut` when the .sav was not.
std::string texte_sauvegarde(const Sauvegarde& s, std::string_view sauve, std::string_view defaut);

// A text from a file or from the controller, as quoted in a message: control bytes shown as
// "?", cut after 40 bytes.
std::string apercu(std::string_view text);

} // namespace grivo::run
