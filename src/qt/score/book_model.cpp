#include "score/book_model.h"

#include "app/run_progress.h"
#include "app/shared_values.h"
#include "config/parameter_fields.h"
#include "config/settings_fields.h"
#include "run/bounds.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

namespace grivo {

namespace {
// Fields the picture depends on.
std::vector<std::string> watched_fields() {
    std::vector<std::string> names = {"NbpasY", "PasmotY",   "Poincon", "Text11",
                                      "PontY",  "NBTouches", "Check3"};
    for (int i = 1; i <= config::kTrackCount; ++i) {
        names.push_back("Note(" + std::to_string(i) + ")");
        names.push_back("Position(" + std::to_string(i) + ")");
    }
    return names;
}
} // namespace

BookModel::BookModel(SettingsFields& fields, ScoreImport& scoreImport, PerforationPanel& Frame3,
                     SharedValues& v, RunProgress& progress, const config::NoteNames& nom_note,
                     QObject* parent)
    : QObject(parent), fields_(fields), scoreImport_(scoreImport), frame3_(Frame3), v_(v),
      nom_note_(nom_note) {
    retard_ = new QTimer(this);
    retard_->setSingleShot(true);
    retard_->setInterval(150);
    connect(retard_, &QTimer::timeout, this, &BookModel::aChange);
    connect(&scoreImport, &ScoreImport::planMontre, this, &BookModel::changement);
    for (const std::string& name : watched_fields()) {
        if (QLineEdit* e = fields.edit(name))
            connect(e, &QLineEdit::textChanged, this, &BookModel::changement);
        else if (QCheckBox* c = fields.check(name))
            connect(c, &QCheckBox::toggled, this, &BookModel::changement);
    }
    for (QLineEdit* e :
         {Frame3.Deb_perf_mn, Frame3.Deb_perf_sec, Frame3.Fin_perf_mn, Frame3.Fin_perf_sec})
        connect(e, &QLineEdit::textChanged, retard_, qOverload<>(&QTimer::start));

    connect(&progress, &RunProgress::runStarted, this,
            [this](const QString&, int, int, long start, long end) {
                enCours_ = true;
                bornesRun_ = std::make_pair(double(start), double(end));
                historique_.clear();
                perfores_.assign(geometrie().punches.size(), 0);
                nbPerfores_ = 0;
                emit aChange();
            });
    connect(&progress, &RunProgress::holePunched, this,
            [this](int track, long step, bool) { marquer(track, step); });
    connect(&progress, &RunProgress::headMoved, this, [this](int x, long y) {
        tete_ = QPointF(x, static_cast<double>(y));
        emit teteDeplacee(*tete_);
    });
    connect(&progress, &RunProgress::runEnded, this, [this] {
        enCours_ = false;
        bornesRun_.reset();
        emit aChange();
    });
}

void BookModel::changement() {
    aJour_ = false;
    retard_->start();
}

const score::BookGeometry& BookModel::geometrie() {
    if (aJour_) return g_;
    const score::BookSettings s = score::book_settings_from(
        [this](std::string_view name) { return fields_.text(std::string(name)); },
        scoreImport_.valeurs.duree_pas_ms);
    g_ = score::book_geometry(scoreImport_.valeurs.PunchList, s);
    aJour_ = true;
    // The holes already punched keep their colour in the new picture.
    perfores_.assign(g_.punches.size(), 0);
    nbPerfores_ = 0;
    for (const auto& [track, step] : historique_)
        if (auto i = score::punch_of(g_, track, step, perfores_); i && !perfores_[*i]) {
            perfores_[*i] = 1;
            ++nbPerfores_;
        }
    return g_;
}

QString BookModel::titre() const {
    return QString::fromStdString(scoreImport_.valeurs.nom_midi);
}

bool BookModel::planVide() const {
    return scoreImport_.valeurs.PunchList.empty();
}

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
    const run::BoundsResult r = run::bornes_perforation(in);
    refusBornes_ = r.ok ? QString() : QString::fromStdString(r.message);
    if (!r.ok) return std::nullopt;
    return std::make_pair(r.bornes.start, r.bornes.end);
}

BookRunState BookModel::etat() {
    BookRunState s;
    geometrie();
    s.punched = &perfores_;
    if (const auto b = bornes()) {
        s.start_step = b->first;
        s.end_step = b->second;
    }
    s.head = tete_;
    return s;
}

void BookModel::marquer(int track, long step) {
    historique_.emplace_back(track, step);
    const score::BookGeometry& g = geometrie();
    const auto i = score::punch_of(g, track, step, perfores_);
    if (!i) return;
    if (!perfores_[*i]) ++nbPerfores_;
    perfores_[*i] = 1;
    emit trouPerfore(*i);
}

} // namespace grivo
