#pragma once
// Context files (.sav): what is needed to resume an interrupted book. Saved from the menu
// entry Sauve_contexte to a file the operator chooses, and by sauvegarde_contexte to
// "Perfo_en_cours.sav" in the program folder at every pause and fault stop; restored from the
// menu entry Restitue_contexte (or --restituer) so that the next "Perforer" resumes where the
// book stopped.
//
// Both writers write the same text from the run's own state (the track states of TrackBoard,
// the cardboard's step where the machine has it), through a temporary file renamed over the
// target, and beside it the side file NAME.sav.grivo (the parameter file's full path, the
// conversion's choices, the advance in flight, the step whose cardboard is to be checked). The
// run also saves "Perfo_en_cours.sav" after each step it punched, and writes the side file
// again before each advance goes (the advance in flight) so that a crash or a power cut during
// it is known. A restore checks the whole file against the parameter file it names (from the
// side file when there is one) and every MIDI file still to punch before it changes anything;
// a file that does not fit is refused with a message. A context whose advance was in flight
// asks where the cardboard stands (or takes the answer of --position-carton) before it restores
// anything.

#include "run/context_side_file.h"
#include "run/run_messages.h"

#include <QObject>
#include <QString>
#include <optional>
#include <string>

class QAction;

namespace grivo {

class AxisPrimitives;
class Dialogs;
class RunStateKeeper;
class MessageLines;
class Menus;
class ParameterFile;
class PerforationPanel;
class ScoreImport;
class SettingsFields;
class TrackBoard;
struct SharedValues;

class ContextFiles : public QObject {
    Q_OBJECT
public:
    static const QString kFiltre; // "Fichiers (*.sav)|*.sav|Tous (*.*)|*.*|"

    // Connects the menu entries Sauve_contexte and Restitue_contexte.
    ContextFiles(SharedValues& v, SettingsFields& fields, TrackBoard& tracks, ScoreImport& score,
                 ParameterFile& parameters, RunStateKeeper& etat, AxisPrimitives& axes,
                 PerforationPanel& Frame3, Menus& menus, MessageLines& messages, Dialogs& dialogs,
                 QObject* parent = nullptr);

    // Perfo_en_cours.sav in the program folder and its side file, then File1 refreshed; what
    // could not be written says why (a .sav not written leaves the previous one whole).
    run::Sauvegarde sauvegarde_contexte();
    // The automatic save of a pause: the service line's text, saved or not.
    QString sauvegarde_de_pause();
    // The same after a step of the run, File1 left as it is.
    run::Sauvegarde sauvegarde_etape();

    // The run's advance in flight (AxisPrimitives::avanceEnCours) written into the side file of
    // Perfo_en_cours.sav before its "MY" is sent; only the side file: the .sav already holds
    // the step the cardboard leaves.
    run::Sauvegarde sauvegarde_avance();

    // The answer to the question of a context whose advance was in flight, from the command
    // line (--position-carton N): taken by the next restore instead of asking.
    std::optional<std::string> positionCarton;

    // Save dialog, then the chosen file; Avance is enabled in every case.
    void Sauve_contexte_Click();
    // Open dialog, then restituer().
    void Restitue_contexte_Click();
    // The restore of the context at `path` (the file system's bytes): the parameter file it
    // names loaded, the MIDI file opened, the track states, the sequence and the start bound
    // set. False, with a message and nothing changed by the context, when the file does not
    // fit; the run's state is then not restored.
    bool restituer(const std::string& path);

    // The cardboard step of the context restored last, for the resumed run's start.
    std::optional<double> pasRestitue() const { return pasRestitue_; }
    void oubliePasRestitue() { pasRestitue_.reset(); }

private:
    // The text of the context now; false with the reason when a value cannot be written.
    bool texte(std::string& octets, QString& why) const;
    // The .sav and its side file at `path` (the previous .sav left whole when it could not be
    // written).
    run::Sauvegarde ecrit(const std::string& path);
    // The side file of `path` as the run stands now, when it changed; false when it could not
    // be written (it is then removed: the .sav restores as one without it).
    bool ecrit_annexe(const std::string& path, std::string& why);
    // Where a resume starts when the context's advance was in flight: the operator's answer
    // (the command line's, or the question's); nothing, with the message, when refused.
    std::optional<double> position_apres_coupure(const run::AvanceEnCours& avance,
                                                 const std::optional<std::string>& option,
                                                 QString& message);
    // The cardboard's step: where the machine stands (after a restore, until the first stroke,
    // the step of the context).
    std::string position_y() const;
    bool echec(const QString& message);

    SharedValues& v_;
    SettingsFields& fields_;
    TrackBoard& tracks_;
    ScoreImport& score_;
    ParameterFile& parameters_;
    RunStateKeeper& etat_;
    AxisPrimitives& axes_;
    PerforationPanel& frame3_;
    MessageLines& messages_;
    Dialogs& dialogs_;
    std::optional<double> pasRestitue_;
    bool enCours_ = false;
    std::string coteEcrit_; // the side file written last, and its content
    ContextSide coteDernier_;
};

} // namespace grivo
