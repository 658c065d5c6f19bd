/*
 * Turns each edit of the notes into a command on the undo stack, whose redo changes the notes and
 * shows the plan they give. An edit asks fige(), has a score function compute an Edition from
 * notes(), and passes it to executer(), which pushes a NoteCommand; the push itself calls redo(),
 * so a first doing and a later redo both go through appliquerModification(). notes_ is a copy
 * filled on demand, and aJour_ says whether it still holds; publie_ marks the plans this editor
 * shows itself, which must not discard that copy. Selections are places in notes_, so they hold
 * only for the notes they were taken from.
 */
#include "score/book_editor.h"

#include "score/conversion.h"
#include "score/score_import.h"
#include "score/tune_choices.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

namespace grivo {

namespace {

// "Déplacer 1 note", "Déplacer 3 notes".
QString nom_notes(const char* verbe, std::size_t n) {
    // Zero keeps the singular, as French does: 0 and 1 give "note", 3 gives "notes".
    return QString("%1 %2 note%3").arg(verbe).arg(n).arg(n > 1 ? "s" : "");
}

QString nom_pas(const char* verbe, long n) {
    return QString("%1 %2 pas").arg(verbe).arg(n);
}

// One edit: its change done when pushed, undone and done again on the editor's notes, each time
// with the notes selected before or after it. The moves of a drag (same kind, `glisse` != 0)
// join into the step open at the top of the stack.
class NoteCommand : public QUndoCommand {
public:
    // `avant` holds places in the notes before `m`, `apres` places in the notes after it; the two
    // are not interchangeable, since an edit may shift places.
    NoteCommand(BookEditor& editor, score::Modification m, std::vector<std::size_t> avant,
                std::vector<std::size_t> apres, const QString& nom, int glisse)
        : QUndoCommand(nom), editor_(editor), m_(std::move(m)), avant_(std::move(avant)),
          apres_(std::move(apres)), glisse_(glisse) {}
    // The stack tries to merge only two commands with the same id, and never with -1, so an edit
    // outside a drag stays a step of its own; a move of a drag gives 1001.
    int id() const override { return glisse_ != 0 ? 1000 + glisse_ : -1; }
    // The stack calls this on its top command once `other` has been redone, so the notes already
    // hold both changes and only the record is joined here. avant_ stays that of the first move:
    // undoing the step brings back the selection from before the drag. The cast relies on the ids
    // having matched.
    bool mergeWith(const QUndoCommand* other) override {
        const auto* o = static_cast<const NoteCommand*>(other);
        if (!ouvert || o->glisse_ != glisse_ || !score::fusionner(m_, o->m_)) return false;
        apres_ = o->apres_;
        setText(o->text());
        return true;
    }
    void undo() override { editor_.appliquerModification(m_, true, avant_); }
    void redo() override { editor_.appliquerModification(m_, false, apres_); }
    bool ouvert = true; // a drag under way may still join it

private:
    BookEditor& editor_;
    score::Modification m_;
    std::vector<std::size_t> avant_, apres_;
    int glisse_;
};

// These must differ from one another, so that a change of start does not join a move, and from 0,
// which means no drag.
constexpr int kGlisseDeplacer = 1;
constexpr int kGlisseDebut = 2;
constexpr int kGlisseFin = 3;

} // namespace

BookEditor::BookEditor(ScoreImport& score, TuneChoices& choices, QUndoStack& pile, QObject* parent)
    : QObject(parent), score_(score), choices_(choices), pile_(pile) {
    // Another plan than this editor's (a new tune, other choices, a context): other notes.
    connect(&score, &ScoreImport::planMontre, this, [this] {
        // While this editor publishes, the plan shown comes from notes_ itself; dropping the copy
        // and the selection here would undo what the command has just set.
        if (publie_) return;
        aJour_ = false;
        regles_.reset();
        if (!selection_.empty()) {
            selection_.clear();
            emit selectionChangee();
        }
    });
    // Another tune: the stack starts over, and its edits with it.
    connect(&score, &ScoreImport::fichierLu, this, [this] {
        faites_ = 0;
        glisse_ = false;
        emit editionChangee();
    });
}

// Filled on the first call after aJour_ falls: from the edited notes if there are any, else empty
// without punches, else worked out again from the settings and the tune. The reference is to the
// live vector, which the next edit changes.
const std::vector<score::BookNote>& BookEditor::notes() {
    if (!aJour_) {
        const ScoreValues& v = score_.valeurs;
        if (v.notes_editees) {
            notes_ = *v.notes_editees;
        } else if (v.PunchList.empty()) {
            notes_.clear();
        } else {
            score::ConversionInput in;
            in.settings = v.reglages;
            in.decimal_separator = v.separateur;
            in.choix = v.choix;
            notes_ = score::notes_du_plan(in, v.contenu);
        }
        aJour_ = true;
    }
    return notes_;
}

const score::ReglesEdition& BookEditor::regles() {
    // Worked out once, then kept until a plan from elsewhere resets it.
    if (!regles_)
        regles_ = score::regles_edition(score_.valeurs.reglages, score_.valeurs.separateur);
    return *regles_;
}

// Sorts first because unique() only removes neighbours, then drops places past the end: with 6
// notes, {5, 2, 2, 9} becomes {2, 5}. An unchanged selection sends no signal.
void BookEditor::selectionner(std::vector<std::size_t> places) {
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    const std::size_t n = notes().size();
    places.erase(
        std::remove_if(places.begin(), places.end(), [n](std::size_t i) { return i >= n; }),
        places.end());
    if (places == selection_) return;
    selection_ = std::move(places);
    emit selectionChangee();
}

void BookEditor::toutSelectionner() {
    std::vector<std::size_t> all(notes().size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    selectionner(std::move(all));
}

void BookEditor::deselectionner() {
    selectionner({});
}

// Walks from the last note down, so where several overlap the one with the highest place wins;
// both end steps count as part of the note. The test `i-- > 0` lets the unsigned index reach 0
// without wrapping inside the body.
std::optional<std::size_t> BookEditor::noteA(int piste, long pas) {
    const std::vector<score::BookNote>& n = notes();
    const score::ReglesEdition& r = regles();
    for (std::size_t i = n.size(); i-- > 0;)
        if (score::premier_pas(n[i]) <= pas && pas <= score::dernier_pas(n[i]) &&
            score::piste_de(n[i], r) == piste)
            return i;
    return std::nullopt;
}

// Expects each pair of bounds in ascending order, ends included: a note on steps 10 to 14 is found
// with pas0 = 14, not with 15. A note without a track (below 1) is left out even if piste0 is 0.
std::vector<std::size_t> BookEditor::notesDans(int piste0, int piste1, long pas0, long pas1) {
    const std::vector<score::BookNote>& n = notes();
    const score::ReglesEdition& r = regles();
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (score::dernier_pas(n[i]) < pas0 || score::premier_pas(n[i]) > pas1) continue;
        const int j = score::piste_de(n[i], r);
        if (j >= piste0 && j <= piste1 && j > 0) out.push_back(i);
    }
    return out;
}

QString BookEditor::fige() const {
    // An empty punch list alone does not block editing: edited notes, even none left, still count
    // as a book, so a note can be added to it.
    if (score_.valeurs.PunchList.empty() && !score_.valeurs.notes_editees)
        return "Aucun carton à modifier";
    if (!choices_.fige().isEmpty())
        return choices_.enPerforation()
                   ? QStringLiteral("Carton non modifiable pendant une perforation")
                   : QStringLiteral("Carton non modifiable : le contexte "
                                    "restitué reprend le carton tel qu'il a "
                                    "été commencé");
    return {};
}

bool BookEditor::edite() const {
    return score_.valeurs.notes_editees.has_value();
}

bool BookEditor::modifie() const {
    return faites_ > 0 && !pile_.isClean();
}

void BookEditor::marquerEnregistre() {
    pile_.setClean();
}

void BookEditor::appliquerModification(const score::Modification& m, bool defaire,
                                       const std::vector<std::size_t>& selection) {
    // Refills notes_ if it is out of date, since the change is applied to that vector directly.
    notes();
    if (defaire) {
        score::defaire(notes_, m);
        --faites_;
    } else {
        score::appliquer(notes_, m);
        ++faites_;
    }
    // Set without selectionner(): the command's places already belong to the notes as they stand
    // after this change.
    selection_ = selection;
    publier();
    emit selectionChangee();
    if (faites_ <= 1) emit editionChangee();
}

void BookEditor::publier() {
    // Held through the call so that the planMontre handler returns at once and keeps notes_ and
    // the selection.
    publie_ = true;
    // Every edit undone: the plan of the tune and its choices again.
    score_.appliqueNotes(faites_ > 0 ? std::optional(notes_) : std::nullopt);
    publie_ = false;
    if (faites_ == 0) aJour_ = false;
}

QString BookEditor::executer(const score::Edition& e, const QString& nom, int glisse) {
    if (const QString why = fige(); !why.isEmpty()) return why;
    if (!e.ok()) return QString::fromStdString(e.refus);
    // An edit that changes nothing succeeds without leaving an empty step to undo.
    if (e.m.vide()) return {};
    // A drag's next move joins the step at the top; any other edit closes it.
    if (glisse == 0 || !glisse_) finGlisser();
    // selection_ is copied as the selection before the edit, ahead of the push that replaces it.
    // The stack owns the command from the push on and deletes it if it merges, so `c` must not be
    // used afterwards.
    auto* c = new NoteCommand(*this, e.m, selection_, e.selection, nom, glisse);
    pile_.push(c);
    glisse_ = glisse != 0;
    return {};
}

// Closes the last command done, so that two drags of the same kind, one after the other, remain
// two steps. The stack comes from outside and gives out const commands, hence the dynamic_cast and
// the const_cast.
void BookEditor::finGlisser() {
    glisse_ = false;
    if (pile_.index() > 0)
        if (auto* top = dynamic_cast<const NoteCommand*>(pile_.command(pile_.index() - 1)))
            const_cast<NoteCommand*>(top)->ouvert = false;
}

QString BookEditor::ajouter(int piste, long premier, long dernier) {
    if (const QString why = fige(); !why.isEmpty()) return why;
    // The ends may come in either order, as from a drag drawn backwards: 20 then 12 adds steps 12
    // to 20.
    return executer(score::ajouter(notes(), piste, std::min(premier, dernier),
                                   std::max(premier, dernier), regles()),
                    "Ajouter une note");
}

QString BookEditor::supprimer() {
    if (const QString why = fige(); !why.isEmpty()) return why;
    return executer(score::supprimer(notes(), selection_),
                    nom_notes("Supprimer", selection_.size()));
}

// The shift counts from where the notes are now, since notes() already holds the drag's earlier
// moves: a drag to 3 steps, then on to 5, passes 3 and then 2.
QString BookEditor::deplacer(long pas, int pistes, bool glisse) {
    if (const QString why = fige(); !why.isEmpty()) return why;
    return executer(score::deplacer(notes(), selection_, pas, pistes, regles()),
                    nom_notes("Déplacer", selection_.size()), glisse ? kGlisseDeplacer : 0);
}

QString BookEditor::changerDebut(long pas, bool glisse) {
    if (const QString why = fige(); !why.isEmpty()) return why;
    return executer(score::changer_debut(notes(), selection_, pas, regles()),
                    nom_notes("Changer le début de", selection_.size()), glisse ? kGlisseDebut : 0);
}

QString BookEditor::changerFin(long pas, bool glisse) {
    if (const QString why = fige(); !why.isEmpty()) return why;
    return executer(score::changer_fin(notes(), selection_, pas, regles()),
                    nom_notes("Changer la fin de", selection_.size()), glisse ? kGlisseFin : 0);
}

QString BookEditor::scinder() {
    if (const QString why = fige(); !why.isEmpty()) return why;
    return executer(score::scinder(notes(), selection_, pasCourant_, regles()),
                    nom_notes("Scinder", selection_.size()));
}

QString BookEditor::joindre() {
    if (const QString why = fige(); !why.isEmpty()) return why;
    return executer(score::joindre(notes(), selection_, regles()),
                    nom_notes("Joindre", selection_.size()));
}

// Does not ask fige(), so a locked book can still be copied from. The passage outlives a change of
// tune, as neither handler clears it.
QString BookEditor::copier() {
    if (selection_.empty()) return "Aucune note sélectionnée";
    passage_ = score::copier(notes(), selection_);
    return {};
}

QString BookEditor::couper() {
    // Asked before copier(), not left to executer(), so that a refused cut keeps the passage
    // copied earlier.
    if (const QString why = fige(); !why.isEmpty()) return why;
    if (const QString why = copier(); !why.isEmpty()) return why;
    return executer(score::supprimer(notes(), selection_), nom_notes("Couper", selection_.size()));
}

QString BookEditor::coller() {
    if (const QString why = fige(); !why.isEmpty()) return why;
    return executer(score::coller(notes(), passage_, pasCourant_, regles()),
                    nom_notes("Coller", passage_.notes.size()));
}

QString BookEditor::insererTemps(long nombre) {
    if (const QString why = fige(); !why.isEmpty()) return why;
    if (nombre <= 0) return "Nombre de pas non valide (au moins 1)";
    return executer(score::inserer_temps(notes(), selection_, pasCourant_, nombre, regles()),
                    nom_pas("Insérer", nombre));
}

QString BookEditor::retirerTemps(long nombre) {
    if (const QString why = fige(); !why.isEmpty()) return why;
    if (nombre <= 0) return "Nombre de pas non valide (au moins 1)";
    return executer(score::retirer_temps(notes(), selection_, pasCourant_, nombre, regles()),
                    nom_pas("Retirer", nombre));
}

long BookEditor::pasDUnTemps() {
    const std::vector<score::BookNote>& n = notes();
    // With nothing selected, the beat is taken at the start of the tune.
    const double at = selection_.empty() ? 0.0 : n[selection_.front()].start_ms;
    return score::pas_d_un_temps(score_.valeurs.contenu, at, regles().duree_pas_ms());
}

void BookEditor::ouvrirLivre(const std::vector<score::BookNote>& notes,
                             const std::vector<std::size_t>& selection) {
    finGlisser();
    // The old commands hold places in the former notes, so they are dropped, without being undone,
    // before the new notes come in.
    pile_.clear();
    faites_ = 0;
    notes_ = notes;
    // Set by hand because notes_ is filled here; selectionner() below then checks the places
    // against this book instead of rebuilding the notes from the plan.
    aJour_ = true;
    publie_ = true;
    score_.appliqueNotes(notes_);
    publie_ = false;
    selection_.clear();
    selectionner(selection);
    emit editionChangee();
}

} // namespace grivo
