#pragma once
// The four procedures that move the machine, one command frame at a time: deplacement_X
// (head across the cardboard), deplacement_Y (cardboard advance), cycle_poincon (one punch
// stroke under the watchdog WD_timer) and recherche_origine (origin search, or re-alignment
// that brings the head back where it was); the fault stop; the position counters and their
// captions LabelX, LabelY; the step losses (Text9, Text10); the lamps E(5) and E(7).
//
// Every reply is awaited at most as long as the machine can need for that frame plus a margin
// (run/reply_limits.h); past it the frame is unanswered: "Non réponse machine". The counters
// hold what the machine did: a move answered "B" (nothing moved), or never answered, is not
// counted. After a fault a primitive returns at once and moves nothing more: during a run the
// fault stop saves the context and the run waits for "Continuer"; outside a run the fault is
// only told (no context is written).
//
// A machine that is gone (line lost, device removed, a send that failed) during a run is a
// machine fault like the others; its message names the port, and the fault stop runs once per
// loss. A command on a port that never opened only says so.

#include "run/advance_record.h"
#include "run/run_messages.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace grivo {

class ClockTimer;
class AxesPanel;
class ControlePanel;
class MachineLink;
class Menus;
class MessageLines;
class ParameterUpload;
class RunProgress;
class RunStateKeeper;
class ScalePanel;
class XSettingsPanel;
class YSettingsPanel;
struct SharedValues;
struct SideSettings;

// The values of the axis primitives (zero or false when the window loads). EnPause is the run's
// state (RunStateKeeper::arrete).
struct AxisValues {
    std::int16_t compteur_X = 0;           // head position, X motor steps
    std::int32_t compteur_Y = 0;           // cardboard position, punch steps
    bool SensX = false;                    // direction of the last X move (true: towards plus)
    std::int16_t nb_pertes = 0;            // step-loss reports since start-up (Text9)
    bool RecalageNecessaire = false;       // a loss within tolerance: the run re-aligns
    bool Recalage = false;                 // the next origin search is a re-alignment
    bool DelaiPoinconDepasse = false;      // the punch watchdog expired
    bool AnnulationDemandee = false;       // RAZ: a search in progress is cancelled
    bool OperationManuelleEnCours = false; // a calibration or the continuous advance runs
};

// What a cardboard advance did: moved ("A"), moved nothing ("B", or nothing sent), or unknown
// (no answer, the line lost: it may have moved part of the way).
enum class Mouvement { Fait, Aucun, Inconnu };

// The reply to one stroke.
struct Coup {
    bool reussi = false; // "A"
    bool erreur = false; // "C": the cycle failed
};

class AxisPrimitives : public QObject {
    Q_OBJECT
public:
    struct Controls {
        AxesPanel& axe;         // counters, amounts, lamps, manual commands, motor settings
        ControlePanel& Frame6;  // Text9, Text10
        ScalePanel& Frame2;     // Position(i); the notes page shown or not
        QLineEdit& NBTouches;   // the tracks of the scale (the machine's default width)
        XSettingsPanel& Frame7; // Demipas
        ClockTimer& WD_timer;   // the punch watchdog, 1,000 ms
    };

    // Connects the watchdog's tick and the loss of the line. `sauvegarde` writes the context of
    // a fault stop (and says what it could not write); `upload` sends the machine parameters
    // again to a controller that restarted.
    AxisPrimitives(MachineLink& link, SharedValues& v, const Controls& c, MessageLines& messages,
                   RunProgress& progress, RunStateKeeper& etat, ParameterUpload& upload,
                   std::function<run::Sauvegarde()> sauvegarde, QObject* parent = nullptr);

    // Read only: the primitives and the named operations below are the writers.
    const AxisValues& valeurs = valeurs_;

    // Val(nb_PasX) steps, towards plus when `sens`; nb_PasX as LabelX and the counter see it.
    void deplacement_X(const QString& nb_PasX, bool sens);
    // Val(nb_PasY) punch steps of Val(NbpasY) motor steps, added to compteur_Y once made
    // unless `compter` is false (a jog during a stop, counted by the run's state instead).
    Mouvement deplacement_Y(const QString& nb_PasY, const QString& NbpasY, bool compter = true);
    // A Y move by hand (a jog, the continuous advance, the calibration of Y): the same frame, but
    // while a run is stopped the cardboard's step stays the run's (compteur_Y) and the motor
    // steps are counted by the run's state beside it, for "Continuer" to tell.
    Mouvement deplacement_Y_a_la_main(const QString& nb_PasY, const QString& NbpasY);
    // One stroke; none sent in simulation mode. During the calibration of Z a failed cycle is
    // only reported (the calibration counts it), otherwise it is a fault stop.
    Coup cycle_poincon(bool calibrationZ = false);
    void recherche_origine(); // readiness (before the first run), search, re-alignment

    // What a move or a stroke answered in the streamed mode changes, as the primitives above
    // change it on their own answer: the X counter (and SensX), the Y counter, the strokes
    // counted, the loss value of a "D" (Text9, Text10, the re-alignment or the fault stop), an
    // advance that got no answer (the cardboard to check).
    void compteX(const QString& nb_PasX, bool sens);
    void compteY(const QString& nb_PasY);
    void compteCoup();
    void perte(const QString& value);
    void avanceSansReponse();

    // The run's own changes of the counters and the re-alignment.
    void debutPerforation(std::int32_t compteur_Y); // the first Y counter of a run, no re-alignment
    // An advance outside the bounds (or right after a restore) is only counted.
    void compteAvance(const std::string& nb_PasY);
    bool recalageNecessaire() const { return valeurs_.RecalageNecessaire; }
    // The next origin search brings the head back over the hole it left.
    void demandeRecalage() { valeurs_.Recalage = true; }
    void recalageFait() { valeurs_.RecalageNecessaire = false; }
    void annuleRecalage() { valeurs_.Recalage = false; } // RAZ, and a plain search of a resume
    // RAZ cancels a search in progress; a page switch or a parameter load forgets it.
    void demandeAnnulation() { valeurs_.AnnulationDemandee = true; }
    void oublieAnnulation() { valeurs_.AnnulationDemandee = false; }
    // A calibration or the continuous advance: its strokes are not watched.
    void operationManuelle(bool on) { valeurs_.OperationManuelleEnCours = on; }
    // nb_perforations: counted by each stroke, zero at a new book, the context's at a restore.
    void remiseAZeroPerforations();
    void restituePerforations(std::int32_t n);
    void surveillance_poincon();
    void WD_timer_Timer();

    // The machine's width (X motor steps) from the instrument's side file (largeur_pas), "" for
    // the default: the widest track position plus Text_origineX.
    void largeurMachine(const SideSettings& cote);
    // The machine's width in X motor steps: that setting, or its default.
    double largeur() const;

    // A machine fault: `defaut` in Label_defaut and, during a run, the fault stop (EnPause := 1,
    // the context saved, then `defaut` with " - Contexte sauvegardé" in Label_defautP,
    // "Continuer", the page menus enabled). Outside a run `defaut` alone in Label_defautP.
    void defaut_machine(const QString& defaut);
    // The machine is gone: the message in both lines and, once per loss, the fault stop.
    void defaut_liaison();
    // Fault stops since the window opened (a procedure tells whether it met one).
    int arrets() const { return arrets_; }
    // After a cardboard advance that got no reply: the step the machine confirmed last, where
    // the operator must check the cardboard stands before "Continuer".
    std::optional<std::int32_t> cartonAVerifier() const { return cartonAVerifier_; }
    // The run's advance in flight, from the step the counter holds to another: noted by the run
    // before the advance goes (and written into the context's side file), forgotten once an
    // answer says where the cardboard is (moved, or "B": nothing moved); kept when no answer
    // came, since the cardboard may then stand anywhere between.
    std::optional<run::AvanceEnCours> avanceEnCours() const { return avanceEnCours_; }
    void noteAvance(const run::AvanceEnCours& a) { avanceEnCours_ = a; }
    void oublieAvance() { avanceEnCours_.reset(); }
    // "Continuer" was accepted: the stop is over.
    void repriseAcceptee() { cartonAVerifier_.reset(); }

    // RAZ before the first run: both counters and their captions 0.
    void mise_a_zero_compteurs();
    // LabelX and LabelY := the counters.
    void afficheX();
    void afficheY();

    // The run gives up (the window closes): a reply that cannot come any more is no fault.
    void setAbandon(bool on) { abandon_ = on; }

private:
    enum class Echange {
        Reponse,     // a reply flag (or the caller's own flag) came
        SansReponse, // the frame went, no reply within the bound
        Perdue,      // the frame went (or was being sent) and the line was lost
        NonEnvoyee,  // the port is not open: nothing went
    };
    // Sends (through `envoyer`), clears `flags`, runs `armer` and waits for `flags` or *own, at
    // most `limiteMs` (not negative; a negative bound waits for `flags`, *own or the line).
    Echange echange(const std::function<void()>& envoyer, unsigned flags, double limiteMs,
                    const bool* own = nullptr, const std::function<void()>& armer = {});
    // A frame without its reply: the fault (or, outside a run, the message) that fits.
    void sans_reponse(Echange e);
    // The fault stop, or outside a run the fault told: `service` is Label_defautP's text once
    // the context is saved.
    void arret_sur_defaut(const QString& defaut, const QString& service);
    // The "D" of an X move; false when its value never came (the fault is then told).
    bool perte_de_pas();
    // Label_defautP of the last fault stop, with the cardboard to check when it is to be.
    QString texte_arret() const;
    void compteurs_changes();
    bool pageNotesAffichee() const;
    // Past this, the answer of a move of `pas` X motor steps, or of `moteur` Y motor steps, is
    // missing.
    double attente_mouvement_x(double pas) const;
    double attente_mouvement_y(double moteur) const;

    MachineLink& link_;
    SharedValues& v_;
    Controls c_;
    MessageLines& messages_;
    RunProgress& progress_;
    RunStateKeeper& etat_;
    ParameterUpload& upload_;
    std::function<run::Sauvegarde()> sauvegarde_;
    AxisValues valeurs_;
    std::optional<double> largeur_;
    std::optional<std::int32_t> cartonAVerifier_;
    std::optional<run::AvanceEnCours> avanceEnCours_;
    QString serviceArret_; // Label_defautP of the last fault stop
    int arrets_ = 0;
    bool abandon_ = false;
};

} // namespace grivo
