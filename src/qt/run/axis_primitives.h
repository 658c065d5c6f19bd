#pragma once
// The four procedures that move the machine, one command frame at a time: deplacement_X
// (head across the cardboard), deplacement_Y (cardboard advance), cycle_poincon (one punch
// stroke under the watchdog WD_timer) and recherche_origine (origin search, or re-alignment
// that brings the head back where it was); the fault stop; the position counters and their
// captions LabelX, LabelY; the step losses (Text9, Text10); the lamps E(5) and E(7).
//
// A machine that is gone (line lost, device removed, a send on a closed port) is a machine
// fault like the others: its message names the port, and the fault stop runs once per loss.
// During a run a primitive that meets it waits in that stop until "Continuer" (which needs the
// link back), then opens the command group again, asks for a re-alignment and goes on: a frame
// that never went is sent then, one that went without its reply counts as done. Outside a run
// it gives up at once; a frame that never went moves no counter.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QPushButton;

namespace grivo {

class ClockTimer;
class AxesPanel;
class ControlePanel;
class MachineLink;
class Menus;
class MessageLines;
class RunProgress;
class RunStateKeeper;
class ScalePanel;
class XSettingsPanel;
class YSettingsPanel;
struct SharedValues;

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

// The reply to one stroke.
struct Coup {
    bool reussi = false; // "A"
    bool erreur = false; // "C": the cycle failed
};

class AxisPrimitives : public QObject {
    Q_OBJECT
public:
    struct Controls {
        AxesPanel& axe;         // counters, amounts, lamps, manual commands
        ControlePanel& Frame6;  // Text9, Text10
        ScalePanel& Frame2;     // Position(1), Position(2); the notes page shown or not
        XSettingsPanel& Frame7; // Demipas
        ClockTimer& WD_timer;   // the punch watchdog, 1,000 ms
    };

    // Connects the watchdog's tick and the loss of the line. `sauvegarde` writes the context of
    // a fault stop (false, with the reason, when it could not).
    AxisPrimitives(MachineLink& link, SharedValues& v, const Controls& c, MessageLines& messages,
                   RunProgress& progress, RunStateKeeper& etat,
                   std::function<bool(QString*)> sauvegarde, QObject* parent = nullptr);

    // Read only: the primitives and the named operations below are the writers.
    const AxisValues& valeurs = valeurs_;

    // Val(nb_PasX) steps, towards plus when `sens`; nb_PasX as LabelX and the counter see it.
    void deplacement_X(const QString& nb_PasX, bool sens);
    // Val(nb_PasY) punch steps of Val(NbpasY) motor steps.
    void deplacement_Y(const QString& nb_PasY, const QString& NbpasY);
    // One stroke; none sent in simulation mode. During the calibration of Z a failed cycle is
    // only reported (the calibration counts it), otherwise it is a fault stop.
    Coup cycle_poincon(bool calibrationZ = false);
    void recherche_origine(); // readiness (before the first run), search, re-alignment

    // The run's own changes of the counters and the re-alignment.
    void debutPerforation(std::int32_t compteur_Y); // the first Y counter of a run, no re-alignment
    // An advance outside the bounds (or right after a restore) is only counted.
    void compteAvance(const std::string& nb_PasY);
    bool recalageNecessaire() const { return valeurs_.RecalageNecessaire; }
    // The next origin search brings the head back over the hole it left.
    void demandeRecalage() { valeurs_.Recalage = true; }
    void recalageFait() { valeurs_.RecalageNecessaire = false; }
    void annuleRecalage() { valeurs_.Recalage = false; } // RAZ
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

    // The fault stop: EnPause := 1, the context saved, "Continuer", the page menus enabled.
    // `defaut` is the fault's text, shown with the reason when the context could not be saved.
    void arret_sur_defaut(const QString& defaut);
    // A machine fault: `defaut` in Label_defaut, with " - Contexte sauvegardé" in
    // Label_defautP, then the fault stop.
    void defaut_machine(const QString& defaut);
    // The machine is gone: the message in both lines and, once per loss, the fault stop.
    void defaut_liaison();
    bool liaisonEnDefaut() const { return liaisonEnDefaut_; }
    // "Continuer" was accepted with the link back.
    void finDefautLiaison() { liaisonEnDefaut_ = false; }

    // RAZ before the first run: both counters and their captions 0.
    void mise_a_zero_compteurs();
    // LabelX and LabelY := the counters.
    void afficheX();
    void afficheY();

    // Told by the punching run. enPerforation: a run is in progress (a lost line is then a
    // fault stop at once). attenteReprise: the run itself calls the primitives now, so they
    // wait for "Continuer" when the machine is gone. abandon: the run gives up; no primitive
    // waits any more.
    void setEnPerforation(bool on) { enPerforation_ = on; }
    void setAttenteReprise(bool on) { attenteReprise_ = on; }
    bool attenteReprise() const { return attenteReprise_; }
    void setAbandon(bool on) { abandon_ = on; }

private:
    enum class Echange {
        Reponse,     // a reply flag (or the caller's own flag) came
        SansReponse, // the frame went but no reply can come: counted as done
        NonEnvoyee,  // the frame never went
    };
    // Sends (through `envoyer`), clears `flags`, runs `armer` and waits for `flags` or *own; the
    // machine gone: the link fault, and during a run the wait for "Continuer" (see above).
    Echange echange(const std::function<void()>& envoyer, unsigned flags, const bool* own = nullptr,
                    const std::function<void()>& armer = {});
    // Waits in the fault stop until "Continuer"; false at once outside a run or on abandon.
    bool attente_reprise();
    void perte_de_pas(); // the "D" of an X move
    void compteurs_changes();
    bool pageNotesAffichee() const;

    MachineLink& link_;
    SharedValues& v_;
    Controls c_;
    MessageLines& messages_;
    RunProgress& progress_;
    RunStateKeeper& etat_;
    std::function<bool(QString*)> sauvegarde_;
    AxisValues valeurs_;
    bool liaisonEnDefaut_ = false;
    bool enPerforation_ = false;
    bool attenteReprise_ = false;
    bool abandon_ = false;
};

} // namespace grivo
