#pragma once
// The parameter file (.set) of the window: saved from the menu entry Sauve_param, loaded by a
// selection in File1 (a click or the arrow keys), by the context restore (through
// fichier_param while RestitutionEnCours is set) and by the start-up option --parametres.
//
// A load writes the stored fields one line after the other, so that each field's own change
// reaction runs as it is written, then enables the score opening, rebuilds the note names,
// opens the port and uploads the machine parameters.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace grivo {

class Form1;

class ParameterFile : public QObject {
    Q_OBJECT
public:
    static const QString kFiltre; // "Fichiers (*.set)|*.set|Tous (*.*)|*.*|"

    explicit ParameterFile(Form1& f);

    // Save dialog (initial name chemin_appli + fichier_param), then the whole set written in
    // one piece: a temporary file in the same folder renamed over the target, so the previous
    // file stays whole if anything fails. fichier_param is not changed.
    void Sauve_param_Click();

    // The load from chemin_appli: the file selected in File1 (the list's selection handler), or
    // fichier_param while RestitutionEnCours is set (the entry of the context restore).
    void load();

    // --parametres: the file at `path`, read from its own folder; fichier_param takes its name.
    // When that folder is chemin_appli the file is also made the current entry of File1.
    void loadFile(const QString& path);

    bool chargementEnCours() const { return loading_; }

private:
    struct Request {
        QString folder; // followed by a separator
        QString name;   // fichier_param unless RestitutionEnCours
    };
    // Runs one load; a load asked for while one runs follows it.
    void request(const Request& r);
    void run(const Request& r);
    QWidget* champ(const std::string& field) const;

    Form1& f_;
    bool loading_ = false;
    std::optional<Request> next_;
};

} // namespace grivo
