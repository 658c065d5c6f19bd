#pragma once
// The punching run ("Perforer", Command11): the preparation (bounds, first origin search), the
// walk over the punch list step by step (cardboard advance, the events of the step, the punch
// pass in back-and-forth order), the pause loop with its re-alignment and second punch of the
// current hole, the end of the list ("Perforation terminée") and the next file of a sequence,
// whose run follows nested inside this one.
//
// The decisions are the core's (score/step_walk.h, and run/stream_plan.h for the streamed mode);
// this class sends the frames through the axis primitives, waits and writes the controls. A
// machine fault stops the run at once: nothing moves or punches until "Continuer"; then the
// origin is searched first and what the fault interrupted (the cardboard advance, the head's
// move, the stroke) is made again. The operator's "Pause" is taken after the next hole, which
// "Continuer" punches again in place. The context is saved once the cardboard stands at each
// step and once its holes are punched. A run never ends as done on a machine that is gone,
// while a pause is pending, or when it punched nothing.

#include "run/bounds.h"
#include "run/cardboard_advance.h"
#include "run/run_messages.h"
#include "score/entry_fields.h"
#include "score/step_walk.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace grivo::run {
struct ItemFlux;
}

namespace grivo {

class ClockTimer;
class AxesPanel;
class FastModeControl;
class AxisPrimitives;
class ContextFiles;
class Form3;
class MachineLink;
class Menus;
class MessageLines;
class NoteButtonAction;
class PerforationPanel;
class RunProgress;
class RunStateKeeper;
class ScoreImport;
class SerialAxesPanel;
class SettingsFields;
class TrackBoard;
struct SharedValues;

class PunchingRun : public QObject {
    Q_OBJECT
public:
    struct Controls {
        PerforationPanel& Frame3; // bounds, run buttons, gauge1, Liste_fichiers
        SerialAxesPanel& Frame1;  // Text4 "Nombre de pas Y"
        AxesPanel& axe;           // nb_PasY, LabelY
        ClockTimer& Timer2;       // the delayed start, stopped by every run
    };
    struct Services {
        RunStateKeeper& etat;
        AxisPrimitives& axes;
        NoteButtonAction& notes; // perfo_Click(j) of the manual commands
        TrackBoard& tracks;
        ContextFiles& context;
        ScoreImport& score;
        MachineLink& link;
        MessageLines& messages;
        RunProgress& progress;
        std::function<Form3&()> aPropos; // the About box, made on first use
        FastModeControl& rapide;         // the fast mode of our firmware, chosen or not
    };

    // The click of Command11 goes through the warning before punching (run/punch_warning.h).
    PunchingRun(SharedValues& v, SettingsFields& fields, const Controls& c, const Services& s,
                QObject* parent = nullptr);

    // The run; also started by the delayed start and by the next file of a sequence.
    void Command11_Click();
    // Gives the run up (the exit sequence): its loops end, nothing more is sent.
    void abandon();
    bool enCours() const { return profondeur_ > 0; }

    std::int16_t poincon_pas = 0; // punch length in punch steps
    double pas_debut = 0;         // step of the start bound of the current run

private:
    struct Run {
        run::StepBounds bornes;
        bool groupeFerme = false;       // the pause loop closed the command group
        bool trous = false;             // a hole was punched (counted, in simulation mode)
        double etape = 0;               // the step being punched
        bool sauvegardeEnEchec = false; // the last context of a step could not be written
    };
    bool preparation(Run& r);
    // The plain walk, from `depart` (the start, or where a streamed walk left off).
    void marche(Run& r, const std::vector<std::string>& list, score::Marche depart = {});
    // The same walk with the commands streamed ahead of the machine (our firmware's fast mode):
    // the counters, the tracks, the context and the displays follow the answers; at a fault,
    // a pause or RAZ the machine stops, and the walk goes back to the first command it did not
    // do, as the walk above makes that command again.
    void marche_en_flux(Run& r, const std::vector<std::string>& list);
    struct Flux; // one stretch of streamed commands
    enum class Issue { Fin, Arret, Suite, Abandon };
    Issue troncon(Run& r, const std::vector<std::string>& list, score::Marche& reel);
    void remplit(Run& r, Flux& f, const std::vector<std::string>& list);
    void applique_libres(Run& r, Flux& f);
    Issue arret_du_flux(Flux& f, score::Marche& reel);
    void applique(Run& r, Flux& f);
    void tete_placee(const run::ItemFlux& it);
    void coup_compte();

    // The steps both walks take alike.
    // The progress bar on entry k.
    void barre(std::size_t k);
    // The amount of a cardboard advance shown in Text4 and nb_PasY.
    void montre_avance(const QString& nb_PasY);
    // An advance only counted (outside the bounds, right after a restore): shown, counted.
    void avance_comptee(const std::string& nb_PasY);
    // The step is over (the walk goes on at entry `next`): the progress bar, the context of a
    // step inside the bounds.
    void fin_du_pas(Run& r, std::size_t next);
    // A loss within the tolerance: back to the origin in a new command group, the head over the
    // track it was on.
    void recalage();

    void avance_carton(const score::EntryFields& e, Run& r);
    // The cardboard moved by nb_PasY punch steps; the amount shown in Text4 and nb_PasY.
    void avance(const QString& nb_PasY);
    // The hole of track j at the step of `e`; false when the run was given up.
    bool trou(int j, const score::EntryFields& e, Run& r);
    // What follows a machine command begun when the primitives had met `arrets` fault stops:
    // go on, or (after the fault stop it met and "Continuer", the origin searched again) make
    // that command again, or give up. A stop counts even when "Continuer" was clicked before
    // the command returned.
    enum class Suite { Continuer, Recommencer, Abandon };
    Suite suite(Run& r, int arrets);
    // The origin search, made again after each fault stop it meets; false when given up.
    bool origine(Run& r);
    // Waits in the pause loop until "Continuer", then opens the command group again; false
    // when given up.
    bool reprise(Run& r);
    void boucle_pause(Run& r);
    void sauvegarde_du_pas(Run& r);
    // A save's outcome on the service line, once when it fails and once when it works again.
    void sauvegarde_dite(Run& r, const run::Sauvegarde& s);
    // The advance of `delta` punch steps that goes next, noted and written into the context's
    // side file before its frame is sent.
    void avance_notee(Run& r, long long delta);
    // The end of the book under way told (runEnded), once.
    void fin(bool completed, const QString& message);
    void fin_de_liste(Run& r);
    void fichier_suivant(Run& r);
    void sequence_de_fin();
    void refus(const std::string& message);
    std::vector<std::string> notes_de_la_gamme() const;

    SharedValues& v_;
    SettingsFields& fields_;
    Controls c_;
    Services s_;
    int profondeur_ = 0;   // runs in progress (a sequence nests them)
    bool suivant_ = false; // fichier_suivant starts the next run
    bool abandon_ = false;
    bool finDite_ = true;     // the end of the book under way was told
    bool enFlux_ = false;     // commands are streamed
    bool razDemande_ = false; // RAZ clicked while they were
};

} // namespace grivo
