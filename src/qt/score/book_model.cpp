/*
 * Keeps what the book view draws, namely the geometry of the plan, its checks, the holes lying on
 * folds and the marks of punched holes, and works each out on demand. A changed field clears the
 * flags through changement(), and a short timer then emits aChange(); whoever listens asks for the
 * values again, and the stale ones are rebuilt at that moment. RunProgress feeds the other half:
 * punches go into a history that can be replayed on a rebuilt geometry, beside the head's position
 * and the bounds of the run. A new plan passes through planCharge(), which resets the run's traces
 * before anyone is told.
 */
#include "score/book_model.h"

#include "app/clock.h"
#include "app/message_journal.h"
#include "app/numbers.h"
#include "app/run_progress.h"
#include "app/shared_values.h"
#include "app/text_bytes.h"
#include "config/parameter_fields.h"
#include "config/parameter_file.h"
#include "config/settings_fields.h"
#include "config/side_file.h"
#include "run/bounds.h"
#include "score/book_sound.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

namespace grivo {

namespace {
// Fields the picture depends on.
std::vector<std::string> watched_fields() {
    // The constructor looks each name up first as an edit box, then as a check box; a name found
    // as neither is passed over without a word.
    std::vector<std::string> names = {"NbpasY", "PasmotY",   "Poincon", "Text11",
                                      "PontY",  "NBTouches", "Check3",  "Text14"};
    // Tracks count from 1, so the names run from "Note(1)" and "Position(1)" up to kTrackCount
    // included.
    for (int i = 1; i <= config::kTrackCount; ++i) {
        names.push_back("Note(" + std::to_string(i) + ")");
        names.push_back("Position(" + std::to_string(i) + ")");
    }
    return names;
}
} // namespace

BookModel::BookModel(SettingsFields& fields, ScoreImport& scoreImport, PerforationPanel& Frame3,
                     SharedValues& v, RunProgress& progress, const config::NoteNames& nom_note,
                     const Services& services, QObject* parent)
    : QObject(parent), fields_(fields), scoreImport_(scoreImport), frame3_(Frame3), v_(v),
      nom_note_(nom_note), services_(services) {
    // On the window's clock, as every wait and timer of the window.
    retard_ = new ClockTimer(Clock::current(), this);
    // One shot after 150 ms: loading a parameter file changes many boxes in a row, and the views
    // should redraw for the group, not for every box.
    retard_->setSingleShot(true);
    retard_->setInterval(150);
    connect(retard_, &ClockTimer::timeout, this, &BookModel::aChange);
    connect(&scoreImport, &ScoreImport::planMontre, this, &BookModel::planCharge);
    connect(&services.parameters, &ParameterFile::fichierCharge, this,
            [this](const SideSettings& side) {
                // The setters return at once when the value is the one already held, so loading
                // the same instrument again makes nothing stale through them.
                setPasPlis(side.pas_plis);
                setLargeurTouche(side.largeur_touche);
                setPercussion(side.percussion);
                // The instrument's minimum bridge is the bridge planner's "Mini".
                if (QLineEdit* mini = fields_.edit("Text14"); mini && !side.pont_min.isEmpty())
                    mini->setText(side.pont_min);
            });
    connect(&services.parameters, &ParameterFile::fichierSauve, this,
            [this](const std::string& path) {
                SideSettings side; // the book view's keys; the others are kept in the file
                side.pas_plis = pasPlis_;
                side.largeur_touche = largeurTouche_;
                if (!write_side_file(path, side))
                    services_.journal.note(QString("Réglages de l'instrument non enregistrés : %1")
                                               .arg(QString::fromStdString(side_file_path(path))));
            });
    for (const std::string& name : watched_fields()) {
        if (QLineEdit* e = fields.edit(name))
            connect(e, &QLineEdit::textChanged, this, &BookModel::changement);
        else if (QCheckBox* c = fields.check(name))
            connect(c, &QCheckBox::toggled, this, &BookModel::changement);
    }
    // The bounds do not enter the geometry or the checks, so these boxes go straight to the timer
    // and leave the caches valid; aChange() is enough for the views to read bornes() again.
    for (QLineEdit* e : {Frame3.Deb_perf_mn, Frame3.Deb_perf_sec, Frame3.Fin_perf_mn,
                         Frame3.Fin_perf_sec, Frame3.Text7})
        connect(e, &QLineEdit::textChanged, retard_, qOverload<>(&ClockTimer::start));

    connect(&progress, &RunProgress::runStarted, this,
            [this](const QString&, int, int, long start, long end) {
                // From here bornes() answers with the run's own start and end, and typing in the
                // bound boxes no longer moves them.
                enCours_ = true;
                bornesRun_ = std::make_pair(double(start), double(end));
                historique_.clear();
                // A resumed run goes on from holes made before it.
                base_ = v_.RestitutionEnCours ? std::optional<double>(double(start)) : std::nullopt;
                // The resume step now sits in base_, so baseVoulue() must stop deriving it from
                // the bound boxes.
                restitue_ = false;
                // The history was emptied without touching the marks; the next perfores() rebuilds
                // them and counts again from 0.
                marquesAJour_ = false;
                emit aChange();
            });
    connect(&progress, &RunProgress::holePunched, this,
            [this](int track, long step, bool) { marquer(track, step); });
    connect(&progress, &RunProgress::headMoved, this, [this](int x, long y) {
        // Kept as well as signalled, so that a view drawn later finds the head through etat().
        tete_ = QPointF(x, static_cast<double>(y));
        emit teteDeplacee(*tete_);
    });
    connect(&progress, &RunProgress::runEnded, this, [this] {
        // The history and the base stay, so the holes of the finished run are still shown as
        // punched; only the bounds go back to the boxes.
        enCours_ = false;
        bornesRun_.reset();
        emit aChange();
    });
}

// Marks every derived value stale without computing any. The four flags go together because a
// watched field may bear on the picture, the checks or the folds, and the marks are indexed by the
// punches of the picture.
void BookModel::changement() {
    aJour_ = false;
    checksAJour_ = false;
    plisAJour_ = false;
    marquesAJour_ = false;
    retard_->start();
}

// Forgets the run made on the plan before, then announces the new one. The resets come ahead of
// the signals, since a listener may call back at once and must find no old punches or head.
// nouveauPlan() goes out immediately, while aChange() waits for the timer.
void BookModel::planCharge() {
    historique_.clear();
    nbPerfores_ = 0;
    tete_.reset();
    base_.reset();
    restitue_ = v_.RestitutionEnCours;
    changement();
    emit nouveauPlan();
    // An edit is not a new book for the journal.
    if (!scoreImport_.planDUneEdition()) noterVerifications();
}

// Writes the summary of the checks to the journal, then their lines, with a ceiling for each run
// of lines of one kind. An empty plan writes nothing.
void BookModel::noterVerifications() {
    if (scoreImport_.valeurs.PunchList.empty()) return;
    const score::BookChecks& c = verifications();
    services_.journal.note("Vérifications du carton : " + resumeVerifications());
    // The first ones of each kind; the view lists them all.
    constexpr std::size_t kMost = 50;
    std::size_t shown = 0, left = 0;
    const char* kind = nullptr;
    // Closes a kind: tells how many lines were held back, if any, and sets both counters to 0 for
    // the next. The first call, made before any line, writes nothing because left is still 0.
    const auto rest = [&] {
        if (left) services_.journal.note(QString("… et %1 autres").arg(left));
        shown = left = 0;
    };
    for (const score::CheckLine& l : score::lignes_verifications(
             c, nom_note_, scoreImport_.valeurs.contenu.parts, decimal_separator())) {
        // The kinds are compared as pointers, not as text, so lines of one kind must share the
        // same string and follow one another to be counted together.
        if (l.kind != kind) rest();
        kind = l.kind;
        // With 53 lines of one kind, the first 50 are written, left reaches 3, and rest() ends the
        // kind with "… et 3 autres".
        if (shown++ < kMost)
            services_.journal.note(QString("%1 : %2").arg(l.kind, QString::fromStdString(l.text)));
        else
            ++left;
    }
    // The last kind has no following line to close it.
    rest();
}

// Keeps the text as typed and tells the edit box by signal. The early return ends the round trip:
// the box sets the model, the model signals the box, and the second call finds the same text.
void BookModel::setPasPlis(const QString& text) {
    if (text == pasPlis_) return;
    pasPlis_ = text;
    changement();
    emit pasPlisChange(text);
}

// Unlike the fold pitch, this width takes no part in the geometry or the checks, so no cache is
// made stale.
void BookModel::setLargeurTouche(const QString& text) {
    if (text == largeurTouche_) return;
    largeurTouche_ = text;
    emit largeurToucheChange(text);
}

// The drum map is an input of verifications(), hence the call to changement().
void BookModel::setPercussion(const std::map<int, int>& carte) {
    if (carte == percussion_) return;
    percussion_ = carte;
    changement();
}

// Blank text counts as empty and gives the default; "-3" gives 0.
double BookModel::largeurToucheMm() const {
    if (largeurTouche_.trimmed().isEmpty()) return score::kLargeurToucheParDefaut;
    return std::max(0.0, val(largeurTouche_.toStdString()));
}

const std::vector<score::PartSummary>& BookModel::parties() const {
    return scoreImport_.valeurs.contenu.parts;
}

// Works from the events of the conversion, the fields and the drum map, not from the geometry, so
// asking for the checks does not rebuild the picture. The reference points to the cached object,
// which the next rebuild overwrites.
const score::BookChecks& BookModel::verifications() {
    if (checksAJour_) return checks_;
    const score::CheckSettings s = score::check_settings_from(
        [this](std::string_view name) { return fields_.text(std::string(name)); }, percussion_);
    checks_ = score::verifications(scoreImport_.valeurs.evenements, s);
    checksAJour_ = true;
    return checks_;
}

// Takes the fold pitch from the geometry, which must therefore be brought up to date first.
const std::vector<score::TrouSurPli>& BookModel::trousSurPlis() {
    if (plisAJour_) return surPlis_;
    const score::BookGeometry& g = geometrie();
    surPlis_ = score::trous_sur_plis(g, g.pas_plis_mm);
    plisAJour_ = true;
    return surPlis_;
}

QString BookModel::resumeVerifications() {
    return QString::fromStdString(
        score::resume_verifications(score::decompte(verifications(), trousSurPlis().size())));
}

// The step before which holes count as already punched, or nothing. Once a run has started it is
// the stored base_; with a restored plan still waiting, it follows the bounds, and refused bounds
// give no base.
std::optional<double> BookModel::baseVoulue() {
    if (!restitue_) return base_;
    // Before the resumed run starts: the resume step the bounds take from the restore.
    const auto b = bornes();
    return b ? std::optional<double>(b->first) : std::nullopt;
}

// The punched holes again: those before the base, then those of the run.
void BookModel::remarquer() {
    const score::BookGeometry& g = geometrie();
    // One mark per punch, at the same index as in g.punches; assign also clears the marks of a
    // former geometry of another size.
    perfores_.assign(g.punches.size(), 0);
    // Remembered so that perfores() can notice a base that has moved since.
    baseAppliquee_ = baseVoulue();
    if (baseAppliquee_)
        for (std::size_t i = 0; i < g.punches.size(); ++i)
            if (static_cast<double>(g.punches[i].step) < *baseAppliquee_) perfores_[i] = 1;
    // The holes before the base are marked but not counted. With a base of 100, punches at steps
    // 40 and 90 are marked, the one at 100 is not, and the count still starts from 0.
    nbPerfores_ = 0;
    // Replays the run in the order it was punched. A punch already marked is not counted twice,
    // and one that matches no hole of the new geometry is passed over.
    for (const auto& [track, step] : historique_)
        if (auto i = score::punch_of(g, track, step, perfores_); i && !perfores_[*i]) {
            perfores_[*i] = 1;
            ++nbPerfores_;
        }
    marquesAJour_ = true;
}

const std::vector<unsigned char>& BookModel::perfores() {
    // Called for its effect: a rebuild clears marquesAJour_, which the next line tests. The base
    // is compared too, because the bound boxes can move it without going through changement().
    geometrie();
    if (!marquesAJour_ || baseVoulue() != baseAppliquee_) remarquer();
    return perfores_;
}

// Rebuilds the geometry when stale and hands out a reference to g_. A later rebuild writes into
// the same object, so references and indexes into it should not be kept across a change.
const score::BookGeometry& BookModel::geometrie() {
    if (aJour_) return g_;
    score::BookSettings s = score::book_settings_from(
        [this](std::string_view name) { return fields_.text(std::string(name)); },
        scoreImport_.valeurs.duree_pas_ms);
    // The fold pitch belongs to the instrument and is not among the fields read above; it is added
    // by hand.
    s.pas_plis_mm = val(pasPlis_.toStdString());
    g_ = score::book_geometry(scoreImport_.valeurs.PunchList, s, memo_);
    aJour_ = true;
    // The holes already punched keep their colour in the new picture.
    marquesAJour_ = false;
    return g_;
}

// Goes through decodeName, the counterpart of the encoding Qt applies to file names, because this
// title is used to build paths; titreAffiche() is the one for reading.
QString BookModel::titre() const {
    const std::string name = score::nom_livre(scoreImport_.valeurs.fichier_midi);
    return name.empty() ? QStringLiteral("carton") : QFile::decodeName(name.c_str());
}

QString BookModel::titreAffiche() const {
    const std::string name = score::nom_livre(scoreImport_.valeurs.fichier_midi);
    return name.empty() ? QStringLiteral("carton") : QString::fromStdString(texte_affichable(name));
}

QString BookModel::fichierMidi() const {
    return QFile::decodeName(scoreImport_.valeurs.fichier_midi.c_str());
}

QString BookModel::dossierProgramme() const {
    return QFile::decodeName(v_.chemin_appli.c_str());
}

bool BookModel::planDUneEdition() const {
    return scoreImport_.planDUneEdition();
}

bool BookModel::planVide() const {
    return scoreImport_.valeurs.PunchList.empty();
}

// Uses the settings, separator and choices stored with the plan, not the boxes as they stand now,
// so the file matches the book shown. Edited notes take precedence; without them the notes are
// derived from the plan's content.
score::LivreMidi BookModel::fichierDuLivre() const {
    const ScoreValues& plan = scoreImport_.valeurs;
    score::ConversionInput in;
    in.settings = plan.reglages;
    in.decimal_separator = plan.separateur;
    in.choix = plan.choix;
    return score::fichier_midi_du_livre(
        plan.notes_editees ? *plan.notes_editees : score::notes_du_plan(in, plan.contenu),
        plan.reglages, plan.separateur, nom_note_,
        score::description_du_livre(v_.fichier_param, plan.reglages, plan.choix));
}

// Gives the frozen bounds during a run, otherwise computes them from the boxes. A refusal returns
// nothing and leaves its reason in refusBornes_, so refusBornes() has to be read after this call.
std::optional<std::pair<double, double>> BookModel::bornes() {
    if (bornesRun_) return bornesRun_;
    const ScoreValues& sv = scoreImport_.valeurs;
    run::BoundsInput in;
    in.Deb_perf_mn = frame3_.Deb_perf_mn->text().toStdString();
    in.Deb_perf_sec = frame3_.Deb_perf_sec->text().toStdString();
    in.Fin_perf_mn = frame3_.Fin_perf_mn->text().toStdString();
    in.Fin_perf_sec = frame3_.Fin_perf_sec->text().toStdString();
    in.Text7 = frame3_.Text7->text().toStdString();
    in.RestitutionEnCours = v_.RestitutionEnCours;
    in.FinModifiee = v_.FinModifiee;
    in.reste_fin_ms = static_cast<double>(sv.reste_fin_ms);
    in.duree_pas_ms = sv.duree_pas_ms;
    in.duree_morceau = static_cast<double>(sv.duree_morceau);
    // The callback may be left unset, and it is asked only while a restored context is waiting.
    if (v_.RestitutionEnCours && services_.pasRestitue) in.pas_restitue = services_.pasRestitue();
    const run::BoundsResult r = run::bornes_perforation(in);
    refusBornes_ = r.ok ? QString() : QString::fromStdString(r.message);
    if (!r.ok) return std::nullopt;
    return std::make_pair(r.bornes.start, r.bornes.end);
}

// Gathers the run's state for one drawing. punched points into the model's own vector, so the
// state should be used at once and not stored.
BookRunState BookModel::etat() {
    BookRunState s;
    s.punched = &perfores();
    if (const auto b = bornes()) {
        s.start_step = b->first;
        s.end_step = b->second;
    }
    s.head = tete_;
    return s;
}

void BookModel::marquer(int track, long step) {
    // Recorded even if no punch of the present geometry matches, since a later rebuild may find
    // its place.
    historique_.emplace_back(track, step);
    perfores(); // up to date before this punch is marked
    const score::BookGeometry& g = geometrie();
    const auto i = score::punch_of(g, track, step, perfores_);
    if (!i) return;
    // Tested before marking, so a hole punched again does not raise the count; the signal still
    // goes out.
    if (!perfores_[*i]) ++nbPerfores_;
    perfores_[*i] = 1;
    emit trouPerfore(*i);
}

} // namespace grivo
