/*
 * Opens MIDI files and turns them into the punch plan shown on the "Perforation" page. The ways to
 * open a file all pass through ouverture(), which refuses a second open while one is running;
 * lecture() then reads the file by way of a temporary listing, conversion() makes the plan, plan()
 * sorts its outcome and affichage() writes it out. What was read stays in valeurs_, so
 * appliqueChoix() and appliqueNotes() can make a new plan without the file. Listeners get
 * ouvertureCommencee before the old plan is replaced, then planPret, or ouvertureRefusee when the
 * settings are refused.
 */
#include "score/score_import.h"

#include "app/dialogs.h"
#include "app/file_names.h"
#include "app/message_lines.h"
#include "app/mouse_pointer.h"
#include "app/numbers.h"
#include "app/shared_values.h"
#include "app/texts.h"
#include "app/wait.h"
#include "config/parameter_fields.h"
#include "config/settings_fields.h"
#include "score/midi_reader.h"
#include "score/perforation_panel.h"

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
#include <fstream>

namespace grivo {

namespace {

constexpr const char* kFiltreMidi =
    "Fichiers Midi (*.mid *.midi *.kar)|*.mid;*.midi;*.kar|Tous (*.*)|*.*|";
constexpr const char* kAnalyse = "Analyse et conversion du fichier Midi";
constexpr const char* kAbandon = "Conversion abandonnée : trop d'évènements";
constexpr double kAttenteAnalyseMs = 2000;

} // namespace

// The fields are read at each call, so the result is a snapshot of the settings at that moment.
// Text9 gets an empty text here, and conversion() later puts the text of the box in
// simulation_code.
score::ConversionSettings conversion_settings(const SettingsFields& fields) {
    // Text9 is no field of the set but the step-loss count of the page "Perforation", whose
    // text the open gives as the simulation code.
    return score::conversion_settings_from([&fields](std::string_view name) {
        return name == "Text9" ? std::string() : fields.text(std::string(name));
    });
}

// The row shows a readable name while the exact bytes of the path go in its data, because a file
// name need not survive a conversion to QString and back. chemin_fichier() returns those bytes.
void ajout_fichier(QListWidget& Liste_fichiers, const std::string& path) {
    auto* item = new QListWidgetItem(shown_name(path), &Liste_fichiers);
    item->setData(Qt::UserRole, QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// An index outside the list gives a null item and so an empty path, on which lecture() stops.
std::string fichier_de_liste(const QListWidget& Liste_fichiers, int index) {
    const QListWidgetItem* item = Liste_fichiers.item(index);
    return item ? chemin_fichier(item) : std::string();
}

std::string chemin_fichier(const QListWidgetItem* item) {
    const QVariant bytes = item->data(Qt::UserRole);
    // A row added without stored bytes falls back on its text.
    if (!bytes.isValid()) return path_bytes(item->text());
    const QByteArray b = bytes.toByteArray();
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

// Only the comma is told apart; any other separator of the default locale counts as a point.
char decimal_separator() {
    return QLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

ScoreImport::ScoreImport(SettingsFields& fields, SharedValues& v, PerforationPanel& Frame3,
                         QAction& Ouvre_midi, MessageLines& messages, Dialogs& dialogs,
                         QObject* parent)
    : QObject(parent), fields_(fields), v_(v), frame3_(Frame3), messages_(messages),
      dialogs_(dialogs) {
    connect(&Ouvre_midi, &QAction::triggered, this, [this] { Ouvre_midi_Click(); });
}

OpenResult ScoreImport::Ouvre_midi_Click() {
    return ouverture(Source::Dialogue);
}

OpenResult ScoreImport::ouvre_suivant(std::int16_t index) {
    return ouverture(Source::Liste, index);
}

// The running check comes first so that a call during an open cannot overwrite restitue_. A
// missing `choix` becomes default choices, not an absent value, so lecture() does not ask
// choixDuFichier for a restored file. The choices are cleared afterwards, or the next open would
// take them too.
OpenResult ScoreImport::ouvre_restitue(const std::string& path,
                                       const std::optional<score::ConversionChoices>& choix) {
    if (enCours_) return {};
    restitue_ = path;
    choixRestitues_ = choix.value_or(score::ConversionChoices{});
    const OpenResult r = ouverture(Source::Restitution);
    choixRestitues_.reset();
    return r;
}

// Restores the position and the list of files only; nothing is read and the plan stays.
void ScoreImport::restitueSequence(const Sequence& s, const std::vector<std::string>& fichiers) {
    sequence_ = s;
    frame3_.Liste_fichiers->clear();
    for (const std::string& f : fichiers)
        ajout_fichier(*frame3_.Liste_fichiers, f);
}

OpenResult ScoreImport::ouverture(Source source, std::int16_t index) {
    if (enCours_) return {};
    // Files taken from the list skip this question, which covers ouvre_suivant() and
    // ouvre_fichier(); for the other sources a false answer cancels the open before anything has
    // changed.
    if (source != Source::Liste && avantRemplacement && !avantRemplacement()) return {};
    enCours_ = true;
    // The object may be destroyed while lecture() runs; the flag is then left alone, since it no
    // longer exists.
    QPointer<ScoreImport> alive(this);
    const OpenResult r = lecture(source, index);
    if (alive) enCours_ = false;
    return r;
}

// Returns no value when the dialog is cancelled. A restored file leaves the sequence untouched.
std::optional<std::string> ScoreImport::choix_fichier(Source source, std::int16_t index) {
    if (source == Source::Restitution) return restitue_;
    if (source == Source::Dialogue) {
        frame3_.Liste_fichiers->clear();
        const QStringList chosen = dialogs_.openFiles(QString(), kFiltreMidi, true);
        if (chosen.isEmpty()) return std::nullopt;
        for (const QString& path : chosen)
            ajout_fichier(*frame3_.Liste_fichiers, path_bytes(path));
        // With three files chosen, fichiers_restants is 3 and index_fichier 0: the first file is
        // opened now and the others wait in the list.
        sequence_.fichiers_restants = chosen.size();
        sequence_.index_fichier = 0;
        index = 0;
    } else {
        // Only the position moves; the number of files left is not changed here.
        sequence_.index_fichier = index;
    }
    return fichier_de_liste(*frame3_.Liste_fichiers, index);
}

// The list is reduced to this one path, and choix_fichier() sets index_fichier to 0 on the way.
OpenResult ScoreImport::ouvre_fichier(const std::string& path) {
    if (enCours_) return {};
    frame3_.Liste_fichiers->clear();
    ajout_fichier(*frame3_.Liste_fichiers, path);
    sequence_.fichiers_restants = 1;
    // The next file of a one-file sequence is taken without the dialog.
    return ouverture(Source::Liste, 0);
}

OpenResult ScoreImport::lecture(Source source, std::int16_t index) {
    SharedValues& v = v_;
    // Settings that cannot give a plan are refused before anything is chosen or read.
    const std::string refus =
        score::refus_conversion(conversion_settings(fields_), decimal_separator());
    if (!refus.empty()) {
        messages_.service(q(refus));
        return {};
    }
    const std::optional<std::string> choisi = choix_fichier(source, index);
    if (!choisi) return {};
    valeurs_.fichier_midi = *choisi;
    // An empty fichier_midi is also how appliqueChoix() and appliqueNotes() know that no file is
    // in hand.
    if (valeurs_.fichier_midi.empty()) return {};
    if (auto nom = score::nom_midi_de(valeurs_.fichier_midi)) valeurs_.nom_midi = *nom;

    BusyPointer busy;
    // The old plan must not be punched while the new one is being made.
    emit ouvertureCommencee();

    QProgressBar* gauge = frame3_.gauge1;
    score::ReaderProgress progress;
    progress.setMaximum = [gauge](long long n) { gauge->setMaximum(progress_int(n)); };
    // repaint() draws at once, whereas update() would wait for the event loop, which does not run
    // while the file is being read.
    progress.setValue = [gauge](long long n) {
        gauge->setValue(progress_int(n));
        gauge->repaint();
    };
    const score::ReadStatus lu =
        score::lecture_midi(valeurs_.fichier_midi, v.chemin_midid, progress);
    valeurs_.code_lecture = lu.code_lecture;
    valeurs_.message_lecture = lu.message_lecture;
    // A failed read does not stop here: the operator is told, then whatever the listing holds is
    // converted, with code_lecture passed along so that the conversion knows of the failure.
    if (!lu.ok()) message_operateur(lu.message_lecture);

    messages_.service(kAnalyse);
    QPointer<ScoreImport> alive(this);
    // After this wait the object may be gone, and no member may be touched before the test below.
    attente_ms(kAttenteAnalyseMs);
    if (!alive) return {};

    // The notes are kept: the choices of the conversion can change without reading again.
    {
        // The block closes the stream before the listing is deleted; Windows would refuse to
        // delete a file that is still open.
        std::ifstream file(v.chemin_midid, std::ios::binary);
        // Taken before the content is read, so it records whether the listing could be opened, not
        // whether it was complete.
        listingLu_ = static_cast<bool>(file);
        valeurs_.contenu = score::contenu_du_listing(file, lu.pistes);
    }
    QFile::remove(q(v.chemin_midid));
    valeurs_.pistes = lu.pistes;
    // Sent once the parts and notes are stored and before the choices are looked up, so a listener
    // already sees the new file.
    emit fichierLu();
    // Restored choices win over those known for the file, and defaults come last.
    score::ConversionChoices choix = choixRestitues_  ? *choixRestitues_
                                     : choixDuFichier ? choixDuFichier(valeurs_.fichier_midi)
                                                      : score::ConversionChoices{};
    // The choices may have been made for other content, so the chosen parts are checked against
    // those this file has.
    choix.chosen = score::parties_applicables(choix.chosen, valeurs_.contenu.parts);
    return conversion(choix);
}

// Makes the plan again from the notes in memory, with the settings as they are in the fields now.
// Returns an empty result when an open is running or no file is in hand.
OpenResult ScoreImport::appliqueChoix(const score::ConversionChoices& choix) {
    if (enCours_ || valeurs_.fichier_midi.empty()) return {};
    enCours_ = true;
    emit ouvertureCommencee();
    score::ConversionChoices c = choix;
    c.chosen = score::parties_applicables(c.chosen, valeurs_.contenu.parts);
    const OpenResult r = conversion(c);
    enCours_ = false;
    return r;
}

// With no list, the edited notes are dropped and the notes of the file are converted again through
// appliqueChoix(). With a list, the plan is made from those notes. edition_ is true only while the
// plan is made and its signals are sent.
OpenResult ScoreImport::appliqueNotes(const std::optional<std::vector<score::BookNote>>& notes) {
    if (enCours_ || valeurs_.fichier_midi.empty()) return {};
    if (!notes) {
        valeurs_.notes_editees.reset();
        edition_ = true;
        const OpenResult r = appliqueChoix(valeurs_.choix);
        edition_ = false;
        return r;
    }
    enCours_ = true;
    emit ouvertureCommencee();
    // Uses the settings and separator stored with the plan shown, not the fields, so a setting
    // typed since then does not slip into an edit of the notes.
    score::ConversionInput in{valeurs_.reglages, valeurs_.fichier_midi, valeurs_.separateur,
                              valeurs_.code_lecture};
    in.pistes = valeurs_.pistes;
    in.choix = valeurs_.choix;
    // Stored before plan() so that slots called from it find the notes that match the new plan.
    valeurs_.notes_editees = notes;
    edition_ = true;
    const OpenResult r = plan(in, score::plan_des_notes(in, *notes, valeurs_.contenu.head_seen));
    edition_ = false;
    enCours_ = false;
    return r;
}

OpenResult ScoreImport::conversion(const score::ConversionChoices& choix) {
    SharedValues& v = v_;
    score::ConversionInput in{conversion_settings(fields_), valeurs_.fichier_midi,
                              decimal_separator(), valeurs_.code_lecture};
    in.settings.simulation_code = frame3_.Frame6->Text9->text().toStdString();
    in.pistes = valeurs_.pistes;
    in.choix = choix;
    // A listing that could not be opened is refused as the conversion of its file refuses it.
    const score::ConversionResult r = listingLu_ ? score::conversion_des_notes(in, valeurs_.contenu)
                                                 : score::conversion_fichier(in, v.chemin_midid);
    // A plan made from the file replaces any edited notes; a refusal keeps the old plan, and so
    // its notes.
    if (r.status != score::PlanStatus::Refused) valeurs_.notes_editees.reset();
    return plan(in, r);
}

OpenResult ScoreImport::plan(const score::ConversionInput& in, const score::ConversionResult& r) {
    SharedValues& v = v_;
    // Refused settings leave the plan before, and its choices.
    if (r.status != score::PlanStatus::Refused) {
        // Kept together with the plan they produced: appliqueNotes() starts from these values.
        valeurs_.choix = in.choix;
        valeurs_.contexte = score::contexte_arrangement(in.settings);
        valeurs_.reglages = in.settings;
        valeurs_.separateur = in.decimal_separator;
    }

    // A refusal returns an empty result and changes no display but the message line. Too many
    // events still counts as opened, but with nothing to punch. A normal plan is shown, and the
    // second value tells whether it has anything to punch.
    switch (r.status) {
    case score::PlanStatus::Refused:
        messages_.service(q(r.message));
        emit ouvertureRefusee();
        return {};
    case score::PlanStatus::TooMany:
        v.pas_perfo_mm = r.pas_perfo_mm;
        valeurs_.duree_pas_ms = r.duree_pas_ms;
        abandon_trop_d_evenements();
        return {true, false};
    case score::PlanStatus::Ok:
        affichage(r);
        return {true, r.a_perforer()};
    }
    return {};
}

void ScoreImport::affichage(const score::ConversionResult& r) {
    SharedValues& v = v_;
    v.pas_perfo_mm = r.pas_perfo_mm;
    valeurs_.duree_pas_ms = r.duree_pas_ms;
    valeurs_.notes_hors_gamme = r.notes_hors_gamme;
    // The name of the file whose plan is shown, whether its listing was complete or not.
    frame3_.Label4->setText(shown_name(valeurs_.fichier_midi));

    frame3_.Text7->setText(q(r.start_ms_text));
    frame3_.Text8->setText(q(r.end_ms_text));
    valeurs_.duree_morceau = r.duree_morceau;
    // setText() emits textChanged as typing does, so a listener cannot tell the two apart by that
    // signal; bornesDuMorceau, sent after the four boxes, settles it.
    frame3_.Deb_perf_mn->setText(q(r.start_minutes_text));
    frame3_.Deb_perf_sec->setText(q(r.start_seconds_text));
    frame3_.Fin_perf_mn->setText(q(r.end_minutes_text));
    frame3_.Fin_perf_sec->setText(q(r.end_seconds_text));
    valeurs_.reste_fin_ms = r.reste_fin_ms;
    valeurs_.evenements = r.note_events;
    emit bornesDuMorceau(); // the bounds just written are the whole piece, not an edit

    montrer_plan(r.punch_list, r.stops, r.entry_count_text);
    // Never "ready" after a read that failed, nor for a plan without a hole.
    messages_.service(q(r.service_message));
    // Set before planPret, which goes out last, when the values, lists and texts all describe the
    // new plan.
    v.ModeSimulation = r.ModeSimulation;
    // An empty plan has nothing to punch.
    emit planPret(r.a_perforer());
}

namespace {

// The list made to show `entries`, which it showed as `before`: only the rows between the
// entries both share at their start and at their end are replaced (an edit of the book changes
// a few entries of a long list), unless most of it changed.
void fill_list(QListWidget* list, const std::vector<std::string>& before,
               const std::vector<std::string>& entries) {
    std::size_t first = 0, last = 0; // entries kept at the start and at the end
    const std::size_t common = std::min(before.size(), entries.size());
    // `before` can be trusted only if the list has as many rows; otherwise first and last stay 0
    // and everything is rebuilt.
    const bool known = static_cast<std::size_t>(list->count()) == before.size();
    if (known) {
        while (first < common && before[first] == entries[first])
            ++first;
        // The limit stops the two kept ranges from overlapping. From A A to A A A, first is 2 and
        // last must stay 0, giving no row gone and one to come; counting the end again would make
        // the subtractions below wrap around.
        while (last < common - first &&
               before[before.size() - 1 - last] == entries[entries.size() - 1 - last])
            ++last;
    }
    const std::size_t gone = before.size() - first - last;
    const std::size_t come = entries.size() - first - last;
    constexpr std::size_t kFewRows = 2000;
    list->setUpdatesEnabled(false);
    list->setSortingEnabled(false); // the entries come sorted already
    if (known && gone <= kFewRows && come <= kFewRows) {
        // The rows there take their new texts; those left over go, or the rest come, in one
        // block (each row taken out or put in alone moves the whole list's rows after it).
        const std::size_t kept = std::min(gone, come);
        // With first 4, three rows gone and one to come, row 4 takes the new text and rows 5 and 6
        // are removed. In the opposite case the missing rows are inserted after those rewritten.
        for (std::size_t k = first; k < first + kept; ++k) {
            QListWidgetItem* item = list->item(static_cast<int>(k));
            const QString text = QString::fromStdString(entries[k]);
            if (item->text() != text) item->setText(text);
        }
        if (gone > come)
            list->model()->removeRows(static_cast<int>(first + kept),
                                      static_cast<int>(gone - kept));
        QStringList items;
        for (std::size_t k = first + kept; k < first + come; ++k)
            items << QString::fromStdString(entries[k]);
        if (!items.isEmpty()) list->insertItems(static_cast<int>(first + kept), items);
    } else {
        QStringList items;
        items.reserve(static_cast<qsizetype>(entries.size()));
        for (const std::string& e : entries)
            items << QString::fromStdString(e);
        list->clear();
        list->addItems(items);
    }
    list->setUpdatesEnabled(true);
}

} // namespace

void ScoreImport::montrer_plan(const score::PunchList& plan, const std::vector<std::string>& stops,
                               const std::string& label9) {
    // The old plan is moved out before being replaced, because fill_list() needs its entries to
    // find what changed in List3. The stops are given no earlier state, so a List5 that has rows
    // is rebuilt whole.
    const score::PunchList before = std::move(valeurs_.PunchList);
    valeurs_.PunchList = plan;
    fill_list(frame3_.List5, {}, stops);
    fill_list(frame3_.List3, before.entries(), plan.entries());
    // Without stops the earlier maximum stays, since a range from 0 to 0 would turn the bar into a
    // busy indicator.
    if (!stops.empty()) {
        frame3_.gauge1->setMaximum(progress_int(static_cast<long long>(stops.size())));
        frame3_.gauge1->setValue(progress_int(static_cast<long long>(stops.size()) - 1));
    }
    frame3_.gauge1->setValue(0);
    frame3_.Label9->setText(q(label9));
    // Sent when valeurs_ and both lists hold the same plan.
    emit planMontre();
}

// Replaces the old plan with an empty one, so that the page does not offer the plan of another
// conversion. The service line is written last and remains after the slots of planPret have run.
void ScoreImport::abandon_trop_d_evenements() {
    message_operateur(score::kTooManyMessage);
    valeurs_.evenements.clear();
    montrer_plan({}, {}, with_sign_space(0));
    emit planPret(false);
    messages_.service(kAbandon);
}

void ScoreImport::message_operateur(const std::string& text) {
    // Override cursors are stacked: the arrow covers the busy pointer while the message is shown,
    // and restoring removes only the arrow.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    dialogs_.message(q(text));
    QApplication::restoreOverrideCursor();
}

} // namespace grivo
