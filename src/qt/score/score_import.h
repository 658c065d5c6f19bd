#pragma once
// Opening a MIDI file from the window: the choice of the file (dialog, next file of a sequence
// or the file of a restored context), the reader with the progress bar, the conversion into the
// punch list and the displays that follow it (List3, List5, Label9, the bounds, the service
// message, "Perforer").

#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/punch_list.h"

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QListWidget;
class QListWidgetItem;

namespace grivo {

class Dialogs;
class MessageLines;
class PerforationPanel;
class SettingsFields;
struct SharedValues;

// Values of the last conversion that the run, the run control and the context file read.
struct ScoreValues {
    std::string fichier_midi;    // full path of the file converted (set by a restore before)
    std::string nom_midi;        // its name without folder and without its last four characters
    double duree_pas_ms = 0;     // ms of music per punch step
    long long duree_morceau = 0; // end of the piece in ms (Text8)
    long long reste_fin_ms = 0;  // part of duree_morceau below the whole second
    int notes_hors_gamme = 0;    // notes the scale lacks (counted when Check5 is ticked)
    score::PunchList PunchList;  // the plan of the book, the text of List3
    std::vector<score::NoteEvent> evenements;           // its notes, for the checks of the book
    score::ReadCode code_lecture = score::ReadCode::Ok; // status of the last read of a MIDI file
    std::string message_lecture;
};

// The conversion settings as the window's fields hold them.
score::ConversionSettings conversion_settings(const SettingsFields& fields);

// Appends a file of a sequence to Liste_fichiers: `path` as the file system names it.
void ajout_fichier(QListWidget& Liste_fichiers, const std::string& path);
// A file of the sequence, as the file system names it (its text, for an entry put in the list
// without its bytes).
std::string chemin_fichier(const QListWidgetItem* item);
// Entry `index` of Liste_fichiers as the file system names it; "" past the end.
std::string fichier_de_liste(const QListWidget& Liste_fichiers, int index);

// The operator's decimal separator (that of the default QLocale), '.' unless it is ','.
char decimal_separator();

class ScoreImport : public QObject {
    Q_OBJECT
public:
    // Connects the menu entry Ouvre_midi; perfo_retard ("Perforation différée...") is enabled
    // with "Perforer".
    ScoreImport(SettingsFields& fields, SharedValues& v, PerforationPanel& Frame3,
                QAction& Ouvre_midi, QAction& perfo_retard, MessageLines& messages,
                Dialogs& dialogs, QObject* parent = nullptr);

    ScoreValues valeurs;

    // Chooses the file (see RestitutionEnCours and SuiteFichiers), reads and converts it. A
    // start while one is already running (during its wait) is ignored.
    void Ouvre_midi_Click();
    bool enCours() const { return enCours_; }
    // The file at `path` (the file system's bytes) opened as the menu opens a file chosen
    // alone, without the dialog: a sequence of one file.
    void ouvre_fichier(const std::string& path);

signals:
    // A new plan is in List3 (or the list was emptied): those who show it draw it again.
    void planMontre();

private:
    // The file to convert; nothing when the dialog was cancelled.
    std::optional<std::string> choix_fichier();
    void lecture();
    void affichage(const score::ConversionResult& r);
    void montrer_plan(const score::PunchList& plan, const std::vector<std::string>& stops,
                      const std::string& label9);
    void abandon_trop_d_evenements();
    void message_operateur(const std::string& text);

    SettingsFields& fields_;
    SharedValues& v_;
    PerforationPanel& frame3_;
    QAction& Ouvre_midi_;
    QAction& perfo_retard_;
    MessageLines& messages_;
    Dialogs& dialogs_;
    bool enCours_ = false;
};

} // namespace grivo
