#include "score/score_import.h"

#include "app/dialogs.h"
#include "app/form1.h"
#include "app/numbers.h"
#include "app/mouse_pointer.h"
#include "app/wait.h"
#include "config/parameter_fields.h"
#include "score/midi_reader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>

namespace grivo {

namespace {

constexpr const char* kFiltreMidi = "Fichiers (*.mid)|*.mid|Tous (*.*)|*.*|";
constexpr const char* kAnalyse = "Analyse et conversion du fichier Midi";
constexpr const char* kAbandon = "Conversion abandonnée : trop d'évènements";
constexpr double kAttenteAnalyseMs = 2000;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string text(const QLineEdit* e) {
    return e->text().toStdString();
}

int progress_int(long long n) {
    return static_cast<int>(std::clamp<long long>(n, 0, INT_MAX));
}

// The busy pointer while the handler works, put back on every way out.
class BusyPointer {
public:
    BusyPointer() { pointeur_occupe(); }
    ~BusyPointer() { pointeur_normal(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

score::ConversionSettings conversion_settings(const Form1& f) {
    return score::conversion_settings_from([&f](std::string_view name) -> std::string {
        const QWidget* w = f.findChild<QWidget*>(QString::fromUtf8(name.data(), name.size()));
        if (const auto* box = qobject_cast<const QCheckBox*>(w))
            return box->isChecked() ? "1" : "0";
        if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return text(edit);
        return {};
    });
}

char decimal_separator() {
    return QLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

ScoreImport::ScoreImport(Form1& f) : QObject(&f), f_(f) {
    connect(f.Ouvre_midi, &QAction::triggered, this, [this] { Ouvre_midi_Click(); });
}

void ScoreImport::Ouvre_midi_Click() {
    if (enCours_) return;
    enCours_ = true;
    QPointer<ScoreImport> alive(this);
    lecture();
    if (alive) enCours_ = false;
}

std::optional<std::string> ScoreImport::choix_fichier() {
    SharedValues& v = f_.v;
    if (v.RestitutionEnCours) return valeurs.fichier_midi;
    if (!v.SuiteFichiers) {
        f_.Liste_fichiers->clear();
        const QStringList chosen = f_.dialogs->openFiles(&f_, QString(), kFiltreMidi, true);
        if (chosen.isEmpty()) return std::nullopt;
        f_.Liste_fichiers->addItems(chosen);
        v.fichiers_restants = chosen.size();
        v.index_fichier = 0;
    }
    const QListWidgetItem* item = f_.Liste_fichiers->item(v.index_fichier);
    return item ? item->text().toStdString() : std::string();
}

void ScoreImport::lecture() {
    SharedValues& v = f_.v;
    // Settings that cannot give a plan are refused before anything is chosen or read.
    const std::string refus = score::refus_conversion(conversion_settings(f_), decimal_separator());
    if (!refus.empty()) {
        f_.Label_defautP->setText(q(refus));
        return;
    }
    const std::optional<std::string> choisi = choix_fichier();
    if (!choisi) return;
    valeurs.fichier_midi = *choisi;
    if (valeurs.fichier_midi.empty()) return;
    if (auto nom = score::nom_midi_de(valeurs.fichier_midi)) valeurs.nom_midi = *nom;

    BusyPointer busy;
    // The old plan must not be punched while the new one is being made.
    const bool perforer = f_.Command11->isEnabled();
    const bool differee = f_.perfo_retard->isEnabled();
    f_.Command11->setEnabled(false);
    f_.perfo_retard->setEnabled(false);

    QProgressBar* gauge = f_.gauge1;
    score::ReaderProgress progress;
    progress.setMaximum = [gauge](long long n) { gauge->setMaximum(progress_int(n)); };
    progress.setValue = [gauge](long long n) {
        gauge->setValue(progress_int(n));
        gauge->repaint();
    };
    const score::ReadStatus lu =
        score::lecture_midi(valeurs.fichier_midi, v.chemin_midid, progress);
    valeurs.code_lecture = static_cast<std::int16_t>(lu.code_lecture);
    valeurs.message_lecture = lu.message_lecture;
    if (!lu.ok()) message_operateur(lu.message_lecture);

    f_.Label_defautP->setText(kAnalyse);
    QPointer<ScoreImport> alive(this);
    attente_ms(kAttenteAnalyseMs);
    if (!alive) return;

    const score::ConversionInput in{conversion_settings(f_), valeurs.fichier_midi,
                                    decimal_separator()};
    const score::ConversionResult r = score::conversion_fichier(in, v.chemin_midid);
    QFile::remove(q(v.chemin_midid));

    switch (r.status) {
    case score::PlanStatus::Refused:
        f_.Label_defautP->setText(q(r.message));
        f_.Command11->setEnabled(perforer);
        f_.perfo_retard->setEnabled(differee);
        return;
    case score::PlanStatus::TooMany:
        v.pas_perfo_mm = r.pas_perfo_mm;
        valeurs.duree_pas_ms = r.duree_pas_ms;
        abandon_trop_d_evenements();
        return;
    case score::PlanStatus::Ok:
        affichage(r);
        return;
    }
}

void ScoreImport::affichage(const score::ConversionResult& r) {
    SharedValues& v = f_.v;
    v.pas_perfo_mm = r.pas_perfo_mm;
    valeurs.duree_pas_ms = r.duree_pas_ms;
    valeurs.notes_hors_gamme = r.notes_hors_gamme;
    if (r.head_seen) f_.Label4->setText(q(valeurs.fichier_midi));

    f_.Text7->setText(q(r.start_ms_text));
    f_.Text8->setText(q(r.end_ms_text));
    valeurs.duree_morceau = r.duree_morceau;
    f_.Deb_perf_mn->setText(q(r.start_minutes_text));
    f_.Deb_perf_sec->setText(q(r.start_seconds_text));
    f_.Fin_perf_mn->setText(q(r.end_minutes_text));
    f_.Fin_perf_sec->setText(q(r.end_seconds_text));
    valeurs.reste_fin_ms = r.reste_fin_ms;
    v.FinModifiee = false; // the bounds just written are the whole piece, not an edit

    montrer_plan(r.punch_list, r.stops, r.entry_count_text);
    f_.Label_defautP->setText(q(r.service_message));
    v.ModeSimulation = r.ModeSimulation;
    f_.Command11->setEnabled(true);
    f_.perfo_retard->setEnabled(true);
}

void ScoreImport::montrer_plan(const score::PunchList& plan, const std::vector<std::string>& stops,
                               const std::string& label9) {
    valeurs.PunchList = plan;
    auto fill = [](QListWidget* list, const std::vector<std::string>& entries) {
        QStringList items;
        items.reserve(static_cast<qsizetype>(entries.size()));
        for (const std::string& e : entries)
            items << QString::fromStdString(e);
        list->setUpdatesEnabled(false);
        list->setSortingEnabled(false); // the entries come sorted already
        list->clear();
        list->addItems(items);
        list->setUpdatesEnabled(true);
    };
    fill(f_.List5, stops);
    fill(f_.List3, plan.entries());
    if (!stops.empty()) {
        f_.gauge1->setMaximum(progress_int(static_cast<long long>(stops.size())));
        f_.gauge1->setValue(progress_int(static_cast<long long>(stops.size()) - 1));
    }
    f_.gauge1->setValue(0);
    f_.Label9->setText(q(label9));
}

void ScoreImport::abandon_trop_d_evenements() {
    message_operateur(score::kTooManyMessage);
    montrer_plan({}, {}, with_sign_space(0));
    f_.Command11->setEnabled(false);
    f_.perfo_retard->setEnabled(false);
    f_.Label_defautP->setText(kAbandon);
}

void ScoreImport::message_operateur(const std::string& text) {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    f_.dialogs->message(&f_, q(text));
    QApplication::restoreOverrideCursor();
}

} // namespace grivo
