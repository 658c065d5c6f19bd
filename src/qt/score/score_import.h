#pragma once
// Opening a MIDI file from the window: the choice of the file (dialog, next file of a sequence
// or the file of a restored context), the reader with the progress bar, the conversion into the
// punch list and the displays that follow it (List3, List5, Label9, the bounds, the service
// message, "Perforer").

#include "score/arrangement.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/punch_list.h"
#include "score/tracks_and_channels.h"

#include <QObject>
#include <cstdint>
#include <functional>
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
    // The file's parts and notes as its listing holds them, and the choices its plan was made
    // with (the parts among those of the file, nullopt for every part).
    std::vector<score::ListingTrack> pistes;
    score::ListingContents contenu;
    score::ConversionChoices choix;
    score::ContexteArrangement contexte; // the instrument's tracks the plan was made for
    // The settings the plan was made with, and the decimal separator of then: with the notes and
    // the choices, the book's notes as planned (score::notes_du_plan).
    score::ConversionSettings reglages;
    char separateur = '.';
    // The book's notes once edited in the book view (its plan is theirs); nullopt: those of
    // the listing with the choices.
    std::optional<std::vector<score::BookNote>> notes_editees;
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

// What an open gave.
struct OpenResult {
    bool lu = false;    // a file was read and converted (its plan, or none, is shown)
    bool trous = false; // its plan has holes to punch: "Perforer" can start it
};

// The files of a sequence: Liste_fichiers, the file in hand and the files left.
struct Sequence {
    std::int16_t index_fichier = 0;
    double fichiers_restants = 0;
};

class ScoreImport : public QObject {
    Q_OBJECT
public:
    // Connects the menu entry Ouvre_midi.
    ScoreImport(SettingsFields& fields, SharedValues& v, PerforationPanel& Frame3,
                QAction& Ouvre_midi, MessageLines& messages, Dialogs& dialogs,
                QObject* parent = nullptr);

    // Read only: the open below is the one writer.
    const ScoreValues& valeurs = valeurs_;
    const Sequence& sequence = sequence_;

    // The menu: the files chosen in the dialog, the first of them read and converted. A start
    // while one is already running (during its wait) is ignored.
    OpenResult Ouvre_midi_Click();
    // File `index` of Liste_fichiers, without the dialog (the next file of a sequence).
    OpenResult ouvre_suivant(std::int16_t index);
    // The file of a restored context, the sequence as it is, converted with `choix` (those the
    // context was saved with; nullopt: today's conversion).
    OpenResult ouvre_restitue(const std::string& path,
                              const std::optional<score::ConversionChoices>& choix = {});
    // The sequence of a restored context: its files in Liste_fichiers, the file in hand.
    void restitueSequence(const Sequence& s, const std::vector<std::string>& fichiers);
    bool enCours() const { return enCours_; }
    // The file at `path` (the file system's bytes) opened as the menu opens a file chosen
    // alone, without the dialog: a sequence of one file.
    OpenResult ouvre_fichier(const std::string& path);
    // The run has punched the file in hand: one file less to go.
    void fichierPerfore() { sequence_.fichiers_restants -= 1; }

    // The choices the conversion of a file takes, asked for each file just before it is
    // converted (its remembered choices); not given, or for a restored context given its own
    // (ouvre_restitue), today's conversion. The parts the file lacks are left out.
    std::function<score::ConversionChoices(const std::string& fichier_midi)> choixDuFichier;
    // The file in hand converted again with `choix`, from the listing read at its open (no
    // read, no wait): the plan, the bounds and the displays follow as after an open. Nothing
    // (false) while an open is under way or before any file was read.
    OpenResult appliqueChoix(const score::ConversionChoices& choix);
    // The book's notes edited (nullopt: back to the listing's with the choices) planned with the
    // settings of the plan shown: the plan, the bounds and the displays follow as after an open.
    OpenResult appliqueNotes(const std::optional<std::vector<score::BookNote>>& notes);
    // Asked before a file chosen by the operator or a context replaces the book in hand: false
    // leaves it (unsaved edits kept).
    std::function<bool()> avantRemplacement;
    // The plan being shown comes from an edit of the book in hand (not a new book).
    bool planDUneEdition() const { return edition_; }
signals:
    // A new plan is in List3 (or the list was emptied): those who show it draw it again.
    void planMontre();
    // A file is being read; the open ends with refusee (the settings refused it, the plan
    // before stays) or plan (the new plan, `trous` when it has holes).
    void ouvertureCommencee();
    void ouvertureRefusee();
    void planPret(bool trous);
    // The bounds of the whole piece were just written (not an edit of the operator).
    void bornesDuMorceau();
    // A MIDI file was read (not the file in hand converted again with other choices).
    void fichierLu();

private:
    enum class Source { Dialogue, Liste, Restitution };
    // The file to convert; nothing when the dialog was cancelled.
    std::optional<std::string> choix_fichier(Source source, std::int16_t index);
    OpenResult ouverture(Source source, std::int16_t index = 0);
    OpenResult lecture(Source source, std::int16_t index);
    // The kept listing converted with the choices: the plan shown, or why not.
    OpenResult conversion(const score::ConversionChoices& choix);
    OpenResult plan(const score::ConversionInput& in, const score::ConversionResult& r);
    void affichage(const score::ConversionResult& r);
    void montrer_plan(const score::PunchList& plan, const std::vector<std::string>& stops,
                      const std::string& label9);
    void abandon_trop_d_evenements();
    void message_operateur(const std::string& text);

    SettingsFields& fields_;
    SharedValues& v_;
    PerforationPanel& frame3_;
    MessageLines& messages_;
    Dialogs& dialogs_;
    bool enCours_ = false;
    ScoreValues valeurs_;
    Sequence sequence_;
    std::string restitue_;                                   // the file a restore opens
    std::optional<score::ConversionChoices> choixRestitues_; // and the choices it was punched with
    bool edition_ = false;                                   // appliqueNotes is showing its plan
    bool listingLu_ = false; // the listing of the file in hand could be read at its open
};

} // namespace grivo
