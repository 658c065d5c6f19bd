#pragma once
// The window "Aperçu du carton": the book drawn at scale from the punch list, the scale and the
// parameter set (BookCanvas), what a click on a hole tells, the checks of the book (notes
// outside the scale, notes merged, thin bridges, holes on a fold) with their times, steps and
// tracks, the fold pitch of the instrument, the run's follow-up, the export of the book to
// SVG, PDF or DXF at 1:1; its sound ("Son": heard from the start or from the hole clicked, the
// cursor following it; the cardboard or the MIDI file as written; the preset), exported as WAV
// or MIDI; and the tune fitted to the instrument ("Morceau": "Transposer...", "Pistes et
// canaux...", "Arranger...", "Arrangement automatique"), each choice applied one step of the
// view's undo stack ("Édition": "Annuler", "Rétablir", shortcuts of this window only). The
// book's notes are edited there too (BookEditor): select, add, delete, move, lengthen, split,
// join, copy, cut and paste, insert and remove time, each edit a step of the same stack; the
// edited book is saved as a book file, and asked to be before it is punched or dropped.

#include "book/book_export.h"
#include "score/book_notes.h"
#include "score/book_pages.h"

#include <QMainWindow>
#include <cstddef>
#include <optional>
#include <vector>

class QAction;
class QSettings;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QUndoStack;

namespace grivo {

class ArrangementDialog;
class BookCanvas;
class BookEditor;
class BookLegend;
class BookListening;
class BookModel;
class Dialogs;
class PartsDialog;
class RunFollow;
class ScoreImport;
class SuiviPanel;
class TranspositionDialog;
class TuneChoices;

class BookView : public QMainWindow {
    Q_OBJECT
public:
    // `preferences`: the program's, where the cutter's bed length is kept.
    BookView(BookModel& model, ScoreImport& score, RunFollow& follow, BookListening& listening,
             TuneChoices& choices, Dialogs& dialogs, QSettings& preferences, QWidget* parent);
    ~BookView() override;

    BookCanvas* Carton = nullptr;
    QLabel* Info_trou = nullptr;     // the hole clicked
    QLabel* Resume_carton = nullptr; // length, holes, bounds
    QTabWidget* Verifications = nullptr;
    QListWidget* Liste_hors_gamme = nullptr;
    QListWidget* Liste_fusions = nullptr;
    QListWidget* Liste_ponts_fins = nullptr;
    QListWidget* Liste_plis = nullptr;
    QListWidget* Liste_percussions = nullptr;
    QLineEdit* Pas_plis = nullptr; // folds every so many mm, the instrument's
    QLineEdit* Saignee = nullptr;  // kerf of the laser cutter, mm
    QLineEdit* Largeur_touche =
        nullptr;                // width of the key that reads the cardboard, the instrument's
    QLabel* Etat_son = nullptr; // what the sound does, or why there is none
    SuiviPanel* Suivi = nullptr;
    // The book as a MIDI file that re-plans to it (Ctrl+Maj+S, this window's own key).
    QAction* Enregistrer_carton = nullptr;
    QAction* Lire_carton = nullptr; // "Lire un carton numérisé..."
    QAction* Exporter_svg = nullptr;
    QAction* Exporter_pdf = nullptr;
    QAction* Exporter_dxf = nullptr;
    QAction* Exporter_wav = nullptr;
    QAction* Exporter_midi = nullptr;
    QAction* Ecouter = nullptr;       // Space: starts (from the hole clicked) or stops
    QAction* Ecouter_debut = nullptr; // from the start
    QAction* Son_carton = nullptr;    // what the cardboard plays
    QAction* Son_fichier = nullptr;   // the MIDI file as written
    std::vector<QAction*> Programmes; // the presets, checkable
    QAction* Transposer = nullptr;
    QAction* Pistes_canaux = nullptr;
    QAction* Arranger = nullptr;
    QAction* Arrangement_auto = nullptr;
    TranspositionDialog* Fenetre_transposition = nullptr;
    PartsDialog* Fenetre_pistes = nullptr;
    ArrangementDialog* Fenetre_arrangement = nullptr;
    // The book's edits, the conversion's choices first: Ctrl+Z, Ctrl+Y and Ctrl+Maj+Z.
    QUndoStack* Pile_annulation = nullptr;
    QAction* Annuler = nullptr;
    QAction* Retablir = nullptr;
    // The edits of the notes, shortcuts of this window only: the main window's Ctrl+C keeps
    // "Sauver Contexte".
    BookEditor* Editeur = nullptr;
    QAction* Mode_ajout = nullptr; // a drag along a track adds a note (else with Alt)
    QAction* Couper = nullptr;
    QAction* Copier = nullptr;
    QAction* Coller = nullptr;
    QAction* Supprimer_notes = nullptr;
    QAction* Tout_selectionner = nullptr;
    QAction* Deselectionner = nullptr;
    QAction* Scinder = nullptr;
    QAction* Joindre = nullptr;
    QAction* Inserer_temps = nullptr;
    QAction* Retirer_temps = nullptr;
    // Up/Down: one step earlier/later (Shift: a beat), Left/Right: the next track; Ctrl+Up/Down
    // the last step, Ctrl+Shift+Up/Down the first step.
    QAction* Plus_tot = nullptr;
    QAction* Plus_tard = nullptr;
    QAction* Temps_plus_tot = nullptr;
    QAction* Temps_plus_tard = nullptr;
    QAction* Piste_gauche = nullptr;
    QAction* Piste_droite = nullptr;
    QAction* Fin_plus_tot = nullptr;
    QAction* Fin_plus_tard = nullptr;
    QAction* Debut_plus_tot = nullptr;
    QAction* Debut_plus_tard = nullptr;
    QAction* Page_A4 = nullptr;
    QAction* Page_A3 = nullptr;
    QAction* Page_long = nullptr;
    QAction* Zoom_avant = nullptr;
    QAction* Zoom_arriere = nullptr;
    QAction* Ajuster_largeur = nullptr;
    QAction* Suivre_tete = nullptr;
    QAction* Legende = nullptr; // "Aide > Légende"
    BookLegend* Fenetre_legende = nullptr;
    QAction* Gabarit = nullptr;        // printed pages as a template for punching by hand
    QAction* Longueur_table = nullptr; // asks the cutter's bed length, kept in the preferences
    // The cutter's bed length (mm) the cut files are cut to, 600 until the operator gives one.
    double longueurTable() const;
    void setLongueurTable(double mm);

    void ouvrir(); // shows the window in front, its book up to date
    void montrerTrou(std::size_t punch);
    score::PageFormat formatPages() const;
    // Exports to `path`; false with the reason shown.
    bool exporter(ExportKind kind, const QString& path);
    // The folder an export dialog opens in: that of the MIDI file, else the program folder's.
    QString dossierExport() const;
    // The book on screen written to `path` as a book file, the choices remembered for that path
    // forgotten (its notes are the book); false with the reason shown.
    bool enregistrerCarton(const QString& path);
    // The sound as a MIDI file (at once) or a WAV file (in the background, told in Etat_son).
    bool exporterSon(bool wav, const QString& path);
    // Starts or stops the sound (Space): from the hole clicked last, else from the first note
    // selected, else from the start.
    void basculerEcoute();
    void ecouterDepuis(double ms);
    std::optional<std::size_t> trouChoisi() const { return trouChoisi_; }
    // A step of the stack undone or done again; false, with why shown, when the choices cannot
    // change now.
    bool annuler();
    bool retablir();
    // The automatic arrangement applied (one step of the stack).
    bool arrangerAutomatiquement();
    // Unsaved edits: asks "Le carton a été modifié. Enregistrer les modifications ?" (Oui saves
    // first); false when the operator stays (Annuler, or the save not done).
    bool confirmerAbandon();
    // Before "Perforer": an edited book is punched from a book file that holds it (saved first,
    // then opened as the file in hand, so that the context names it); false: no run.
    bool enregistrerAvantPerforation();
    // The book `notes`, held by the book file at `path`, opened in the view with the notes at
    // `selection` selected (a book read from elsewhere, its doubtful notes shown); false when
    // the operator kept the book in hand or the file could not be opened.
    bool ouvrirLivre(const std::vector<score::BookNote>& notes, const QString& path,
                     const std::vector<std::size_t>& selection);

protected:
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void buildEditMenu();
    void majEdition();
    void buildSide();
    void rafraichir();
    void remplirVerifications(const score::BookGeometry& g);
    void demanderExport(ExportKind kind);
    bool demanderEnregistrement();
    void buildNoteEdits(QMenu* edition);
    void decrireSelection();
    void editer(const QString& why);
    void buildSoundMenu();
    void soundState(bool playing);
    void demanderExportSon(bool wav);

    BookModel& model_;
    ScoreImport& score_;
    BookListening& listening_;
    TuneChoices& choices_;
    Dialogs& dialogs_;
    QSettings& preferences_;
    std::optional<std::size_t> trouChoisi_;
    QString cheminEnregistre_; // the book file the edits were saved in last
};

} // namespace grivo
