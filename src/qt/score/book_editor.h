#pragma once
// The book view as an editor of the book's notes (score/book_edit.h): the notes selected, the
// passage copied, and each edit one command of the view's undo stack, named for the "Édition"
// menu ("Déplacer 3 notes"); the moves of a drag are one step. An edit changes the notes only:
// the plan of the edited notes is shown as a plan is (ScoreImport::appliqueNotes), and every
// view follows it. Once a note is edited, the conversion's choices are frozen until the edits
// are undone. No edit during a run nor for a restored context until its run ends (the book
// begun is the book punched).

#include "score/book_edit.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

class QUndoStack;

namespace grivo {

class ScoreImport;
class TuneChoices;

class BookEditor : public QObject {
    Q_OBJECT
public:
    BookEditor(ScoreImport& score, TuneChoices& choices, QUndoStack& pile,
               QObject* parent = nullptr);

    // The book's notes as shown (those edited, else those of the plan).
    const std::vector<score::BookNote>& notes();
    const score::ReglesEdition& regles();
    const std::vector<std::size_t>& selection() const { return selection_; }
    void selectionner(std::vector<std::size_t> places);
    void toutSelectionner();
    void deselectionner();
    // The note of track `piste` whose openings pass through step `pas`; the latest one.
    std::optional<std::size_t> noteA(int piste, long pas);
    // The notes that lie, at least in part, on tracks `piste0..piste1` and steps `pas0..pas1`.
    std::vector<std::size_t> notesDans(int piste0, int piste1, long pas0, long pas1);
    // The step of the last click: where a passage is pasted, a note split, time put or taken.
    long pasCourant() const { return pasCourant_; }
    void setPasCourant(long pas) { pasCourant_ = pas; }

    // Why the book cannot be edited now (a run, a restored context, no book); empty when it can.
    QString fige() const;
    // Some note is edited: the plan shown is that of the edited notes.
    bool edite() const;
    // Edits not saved in a book file.
    bool modifie() const;
    void marquerEnregistre();

    // Each edit, one step of the stack; empty when done, else why not (nothing changed). With
    // `glisse`, a move joins the step of the moves before it until finGlisser.
    QString ajouter(int piste, long premier, long dernier);
    QString supprimer();
    QString deplacer(long pas, int pistes, bool glisse = false);
    QString changerDebut(long pas, bool glisse = false);
    QString changerFin(long pas, bool glisse = false);
    QString scinder();
    QString joindre();
    QString copier();
    QString couper();
    QString coller();
    QString insererTemps(long nombre);
    QString retirerTemps(long nombre);
    void finGlisser();
    bool passageCopie() const { return !passage_.vide(); }
    // Shift+arrows: a beat of the tune at the first note selected (10 steps in a book file).
    long pasDUnTemps();

    // The book `notes` shown as a book edited from the file at `path` (the file holds them:
    // nothing to save), the notes at `selection` selected; its own history of edits.
    void ouvrirLivre(const std::vector<score::BookNote>& notes,
                     const std::vector<std::size_t>& selection);

    // What the commands do and undo.
    void appliquerModification(const score::Modification& m, bool defaire,
                               const std::vector<std::size_t>& selection);

signals:
    void selectionChangee();
    void editionChangee(); // the book became edited, or no longer is (the choices follow)

private:
    QString executer(const score::Edition& e, const QString& nom, int glisse = 0);
    void publier();

    ScoreImport& score_;
    TuneChoices& choices_;
    QUndoStack& pile_;
    std::vector<score::BookNote> notes_;
    bool aJour_ = false; // notes_ is the book shown
    std::optional<score::ReglesEdition> regles_;
    std::vector<std::size_t> selection_;
    score::Passage passage_;
    long pasCourant_ = 0;
    int faites_ = 0;      // edits done on the stack
    bool publie_ = false; // a plan shown is one this editor made
    bool glisse_ = false; // a drag is under way: its moves join
};

} // namespace grivo
