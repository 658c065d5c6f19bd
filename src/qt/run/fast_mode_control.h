#pragma once
// The "Mode rapide" box (Mode_rapide) and what the link must know of the fast mode of our own
// firmware: whether the controller answered the version query (the box is enabled only then),
// the operator's choice and the ramps, kept in the instrument's side file (NAME.set.grivo).
//
// The version is asked once the controller of a new connection has answered, before its
// parameters (a controller that does not answer within 300 ms is not ours, and is not asked
// again until the next connection); the ramps follow the parameters. Our firmware forgets the
// version asked and the ramps when it restarts, so every later upload of the parameters to it
// (a parameter file loaded, a resume) asks the version again and sends the ramps, while the box
// is ticked.

#include "link/fast_mode.h"

#include <QObject>
#include <optional>
#include <string>

class QCheckBox;

namespace grivo {

class ConnectionManager;
class MachineLink;
class ParameterFile;
class ParameterUpload;
struct SideSettings;

class FastModeControl : public QObject {
    Q_OBJECT
public:
    // What tells it of a connection, an upload, a parameter file loaded or saved.
    struct Services {
        ConnectionManager& connection;
        ParameterUpload& upload;
        ParameterFile& parameters;
    };

    // Connects the box and the services' signals to the operations below.
    FastModeControl(MachineLink& link, QCheckBox& Mode_rapide, const Services& s,
                    QObject* parent = nullptr);

    // A connection begins: the controller is not known yet.
    void connexionCommencee();
    // The controller of the new connection has answered: the version query.
    void controleurPresent();
    // The parameters were uploaded (param_arduino): to our firmware with the box ticked, the
    // version query again (unless the connection just asked it), then the ramps.
    void apres_parametres();
    // The choice and the ramps of the side file of the parameter file loaded.
    void charge(const SideSettings& cote);
    // The choice written into that side file; false when it could not be.
    bool sauve(const std::string& setPath);

    // Our firmware answered and the box is ticked: the run streams its commands.
    bool actif() const;
    // The commands the run may keep outstanding (the version answer's).
    int profondeur() const { return version_ ? version_->depth : 0; }

private:
    void Mode_rapide_Click();
    void envoi_rampes_choisies();

    MachineLink& link_;
    QCheckBox& box_;
    std::optional<link::FirmwareVersion> version_;
    bool connu_ = false;          // the version was just asked, before the parameters
    bool rampesEnvoyees_ = false; // the controller has the ramps of the side file
    link::RampSettings rampes_;
};

} // namespace grivo
