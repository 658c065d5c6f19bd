#pragma once
// The "Mode rapide" box (Mode_rapide) and what the link must know of the fast mode of our own
// firmware: whether the controller answered the version query, the operator's choice and the
// ramps, kept in the instrument's side file (NAME.set.grivo).
//
// Nothing of the fast mode goes on the line unless the box is ticked: with it unticked a
// controller receives only the frames of the wire contract. The box is enabled while the port
// is open. Ticked, the version is asked once the controller of a new connection has answered
// (before its parameters), at a tick outside a run, and at every later upload of the
// parameters (a parameter file loaded, a resume: our firmware forgets the version and the ramps
// when it restarts); the ramps follow. A tick or an untick during a run (or while the link
// awaits a reply) takes effect at the next upload or start. A controller that does not answer
// the version query is not ours: the box is unticked, with a message.

#include "link/fast_mode.h"

#include <QObject>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;

namespace grivo {

class ConnectionManager;
class MachineLink;
class MessageLines;
class ParameterFile;
class ParameterUpload;
struct SideSettings;

class FastModeControl : public QObject {
    Q_OBJECT
public:
    // What tells it of a connection, an upload, a parameter file loaded or saved; where it
    // says that the controller is not ours; whether a run is under way (paused or stopped
    // included).
    struct Services {
        ConnectionManager& connection;
        ParameterUpload& upload;
        ParameterFile& parameters;
        MessageLines& messages;
        std::function<bool()> runEnCours;
    };

    // Connects the box and the services' signals to the operations below.
    FastModeControl(MachineLink& link, QCheckBox& Mode_rapide, const Services& s,
                    QObject* parent = nullptr);

    // A connection begins (the port is open): the controller is not known yet.
    void connexionCommencee();
    // The port was closed or lost.
    void deconnecte();
    // The controller of the new connection has answered: with the box ticked, the version.
    void controleurPresent();
    // The parameters were uploaded (param_arduino): with the box ticked, the version query
    // again (unless the connection just asked it), then the ramps; unticked, the ramps taken
    // back from a board that has them.
    void apres_parametres();
    // A run starts: a choice made during the run before is applied. True when it streams its
    // commands (actif()).
    bool depart();
    // The choice and the ramps of the side file of the parameter file loaded.
    void charge(const SideSettings& cote);
    // The side file written again (its ramps found by "Réglage du mode rapide"): loaded as
    // after a load, and with the box ticked the new ramps sent.
    void reprendRampes(const SideSettings& cote);
    // The choice written into that side file; false when it could not be.
    bool sauve(const std::string& setPath);

    // Our firmware answered and the box is ticked: the run streams its commands.
    bool actif() const;
    // The commands the run may keep outstanding (the version answer's).
    int profondeur() const { return version_ ? version_->depth : 0; }

private:
    void Mode_rapide_Click();
    // The box's choice on the line: ticked, the version (asked when `demander` or not known),
    // then the ramps; unticked, the ramps taken back if the board has them.
    void applique_choix(bool demander);
    // The version query; no answer: the box unticked, with the message.
    bool demande_version();
    void envoi_rampes_choisies();

    MachineLink& link_;
    QCheckBox& box_;
    MessageLines& messages_;
    std::function<bool()> runEnCours_;
    std::optional<link::FirmwareVersion> version_;
    bool connu_ = false;                // the version was just asked, before the parameters
    bool rampesEnvoyees_ = false;       // the controller has the ramps of the side file
    bool stabilisationEnvoyee_ = false; // a settle time went since the port was opened
    bool enAttente_ = false;            // a choice made during a run, for the next upload or start
    link::RampSettings rampes_;
};

} // namespace grivo
