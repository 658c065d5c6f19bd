#pragma once
// The parameter file (.set) of the window: saved from the menu entry Sauve_param, loaded when
// the operator chooses a file in File1 (a click, the current file included, or a move with the
// arrow keys), by the context restore (through fichier_param while RestitutionEnCours is set)
// and by the start-up option --parametres.
//
// A load writes the stored fields one line after the other, so that each field's own change
// reaction runs as it is written, then enables the score opening, rebuilds the note names,
// opens the port and uploads the machine parameters.

#include "config/side_file.h"

#include <QObject>
#include <QString>
#include <optional>
#include <string>

class QAction;
class QPushButton;

namespace grivo {

class ConnectionManager;
class Dialogs;
class FileList;
class MachineLink;
class MessageLines;
class OptionReactions;
class ParameterUpload;
class SettingsFields;
struct SharedValues;

class ParameterFile : public QObject {
    Q_OBJECT
public:
    static const QString kFiltre; // "Fichiers (*.set)|*.set|Tous (*.*)|*.*|"

    // The controls the load and the save use besides the fields of the set.
    struct Controls {
        FileList* File1;
        QAction* Sauve_param;
    };

    ParameterFile(SettingsFields& fields, SharedValues& v, MessageLines& messages, Dialogs& dialogs,
                  const Controls& controls, OptionReactions& notes, ConnectionManager& connection,
                  ParameterUpload& upload, MachineLink& link, QObject* parent = nullptr);

    // Save dialog (initial name chemin_appli + fichier_param), then the whole set written in
    // one piece: a temporary file in the same folder renamed over the target, so the previous
    // file stays whole if anything fails. fichier_param is not changed.
    void Sauve_param_Click();

    // The load from chemin_appli: the file current in File1 (the operator's choice), or
    // fichier_param while RestitutionEnCours is set (the entry of the context restore).
    void load();
    // The load of a context restore: the file at `path` (a name alone: in chemin_appli),
    // fichier_param taking its name.
    void chargeDuContexte(const std::string& path);
    // The full path of the parameter file loaded last (the file system's bytes); "" before.
    const std::string& cheminCharge() const { return charge_; }

    // --parametres: the file at `path` (the file system's bytes), read from its own folder;
    // fichier_param takes its name. When that folder is chemin_appli the file is also made the
    // current entry of File1.
    void loadFile(const std::string& path);

    // File1 lists the "*.set" files of chemin_appli again; the current file is kept.
    void refreshFile1();

    bool chargementEnCours() const { return loading_; }

signals:
    // A load starts (a pending cancel of the origin search is forgotten).
    void lectureCommencee();
    // A set was loaded: a MIDI file can be opened, the continuous advance used.
    void charge();
    // A parameter file was read and its fields written (cheminCharge), with the settings of its
    // side file NAME.set.grivo, read once here for all who use them.
    void fichierCharge(const SideSettings& cote);
    // The set was written whole to `path`.
    void fichierSauve(const std::string& path);
    // A load is over, whatever it gave (the port opened and the parameters sent, or not).
    void chargementTermine();

private:
    struct Request {
        std::string folder; // followed by a separator
        std::string name;   // fichier_param unless RestitutionEnCours
    };
    // Runs one load; a load asked for while one runs follows it.
    void request(const Request& r);
    void run(const Request& r);

    SettingsFields& fields_;
    SharedValues& v_;
    MessageLines& messages_;
    Dialogs& dialogs_;
    Controls c_;
    OptionReactions& notes_;
    ConnectionManager& connection_;
    ParameterUpload& upload_;
    MachineLink& link_;
    bool loading_ = false;
    std::optional<Request> next_;
    std::string charge_;
};

} // namespace grivo
