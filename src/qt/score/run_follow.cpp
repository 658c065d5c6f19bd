/*
 * Turns the signals of a run into progress figures and shows them in a panel, which can stand
 * alone in a window. demarrage() resets the state for a run, the signals then update the head
 * position and the running time, and lireSuite() computes the totals of the following books on a
 * worker thread. RunFollow emits changed after an update, and SuiviPanel answers by asking
 * figures() for everything again. A generation number guards against late results: starting a run
 * or taking a new plan while idle raises it, and a result from an older generation is dropped.
 */
#include "score/run_follow.h"

#include "app/clock.h"
#include "app/numbers.h"
#include "app/run_progress.h"
#include "app/setting_widgets.h"
#include "config/settings_fields.h"
#include "score/book_model.h"
#include "score/book_totals.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <map>

namespace grivo {

RunFollow::RunFollow(RunProgress& progress, BookModel& model, SettingsFields& fields,
                     PerforationPanel& Frame3, QObject* parent)
    : QObject(parent), model_(model), fields_(fields), frame3_(Frame3) {
    watcher_ = new QFutureWatcher<std::optional<std::vector<score::BookTotals>>>(this);
    connect(&progress, &RunProgress::runStarted, this,
            [this](const QString&, int index, int restants, long start, long end) {
                demarrage(index, restants, start, end);
            });
    // No hole is counted here; trousPerfores() takes the number from the model.
    connect(&progress, &RunProgress::holePunched, this, &RunFollow::changed);
    connect(&progress, &RunProgress::headMoved, this, [this](int, long y) {
        compteurY_ = static_cast<double>(y);
        emit changed();
    });
    // Serves both pause and end. The test on running_ keeps an end that follows a pause from
    // adding the same stretch twice: 40 s, pause, 20 s more, end gives 60 s.
    auto stop = [this] {
        if (running_) runningS_ += static_cast<double>(clock_.elapsed()) / 1000;
        running_ = false;
        emit changed();
    };
    connect(&progress, &RunProgress::runPaused, this, stop);
    connect(&progress, &RunProgress::runEnded, this, stop);
    connect(&progress, &RunProgress::runResumed, this, [this] {
        running_ = true;
        // Restarting the clock leaves the pause out; the time before it is already in runningS_.
        clock_.start();
        emit changed();
    });
    connect(&model, &BookModel::nouveauPlan, this, &RunFollow::nouveauPlan);
}

// Defined here, where ClockWork is a complete type, which deleting the one held by travail_
// requires.
RunFollow::~RunFollow() = default;

// A new plan: nothing of the last run is shown for it, here or on the page "Perforation".
void RunFollow::nouveauPlan() {
    if (running_) return; // the next book of a sequence: its run starts at once
    started_ = false;
    holesTotal_ = 0;
    compteurY_.reset();
    runningS_ = 0;
    ++generation_; // what is still read for the old sequence is dropped
    next_.reset();
    effacer_affichages_du_run(*frame3_.Frame6);
    emit changed();
}

void RunFollow::demarrage(int index, int restants, long start, long end) {
    started_ = true;
    running_ = true;
    runningS_ = 0;
    clock_.start();
    startStep_ = static_cast<double>(start);
    endStep_ = static_cast<double>(end);
    // Until the head first moves there is no position, and figures() counts from the start step.
    compteurY_.reset();
    // Counts only the punches between the bounds, so a partial run ends at its own total and not
    // that of the book.
    holesTotal_ = score::punches_within(model_.geometrie(), startStep_, endStep_);
    // Read once per run; editing the field during the run does not alter its figures.
    distCartons_ = val(fields_.text("Dist_cartons"));
    lireSuite(index, restants);
    emit changed();
}

// The files after the current one, read and converted away from the window's thread.
void RunFollow::lireSuite(int index, int restants) {
    // Raised before the early return below, so a reading still under way is dropped even when no
    // book follows.
    const int generation = ++generation_;
    std::vector<std::pair<std::string, score::ConversionChoices>> files;
    // The remaining count includes the current book: index 2 with 3 remaining gives rows 3 and 4.
    // The test on count() stops at the end of a shorter list.
    for (int i = index + 1; i < index + restants && i < frame3_.Liste_fichiers->count(); ++i) {
        const std::string f = chemin_fichier(frame3_.Liste_fichiers->item(i));
        files.emplace_back(f, choixDuFichier ? choixDuFichier(f) : score::ConversionChoices{});
    }
    if (files.empty()) {
        // An empty list says that no book follows, while no value says that the totals are not
        // known.
        next_ = std::vector<score::BookTotals>{};
        return;
    }
    next_.reset();
    // Settings are read from the fields here because widgets belong to the window's thread; the
    // worker gets only copies.
    const score::ConversionSettings conversion = conversion_settings(fields_);
    const score::BookSettings book = score::book_settings_from(
        [this](std::string_view name) { return fields_.text(std::string(name)); }, 0);
    const char separator = decimal_separator();
    // Drops the handler of the previous call, which would otherwise run as well for the new
    // future. The new one is connected before setFuture() so that a quick finish is not missed.
    disconnect(watcher_, nullptr, this, nullptr);
    // On a virtual clock, no deadline passes before the totals come.
    if (!travail_) travail_ = std::make_unique<ClockWork>(Clock::current());
    connect(watcher_, &QFutureWatcherBase::finished, this, [this, generation] {
        // Released before the generation test, so that a dropped result also ends the work held on
        // the clock.
        travail_.reset();
        if (generation != generation_) return; // a newer run asked again
        next_ = watcher_->result();
        emit changed();
    });
    // A function started this way cannot be cancelled: an older reading runs to its end and its
    // result goes unused.
    watcher_->setFuture(QtConcurrent::run([files, conversion, book, separator] {
        std::vector<score::BookTotals> totals;
        for (const auto& [f, choix] : files) {
            const auto t = score::totaux_du_livre(f, conversion, book, separator, choix);
            // One unreadable book voids the whole result, since a sum without it would understate
            // what is left; next_ then stays without a value.
            if (!t) return std::optional<std::vector<score::BookTotals>>();
            totals.push_back(*t);
        }
        return std::optional<std::vector<score::BookTotals>>(totals);
    }));
}

long RunFollow::trousPerfores() const {
    return model_.nbPerfores();
}

score::RunProgressFigures RunFollow::figures() const {
    score::RunProgressInput in;
    in.holes_done = trousPerfores();
    in.holes_total = holesTotal_;
    const double y = compteurY_.value_or(startStep_);
    // Steps left times the length of a step: from 4000 to 9000 at 0.1 mm a step, 500 mm remain.
    in.left_mm = (endStep_ - y) * model_.geometrie().pas_mm;
    // The clock is added only while running; during a pause its time is already in runningS_ and
    // would count twice.
    in.running_s = runningS_ + (running_ ? static_cast<double>(clock_.elapsed()) / 1000 : 0);
    in.next_books = next_;
    in.Dist_cartons = distCartons_;
    return score::run_progress_figures(in);
}

SuiviPanel::SuiviPanel(RunFollow& follow, QWidget* parent)
    : QGroupBox("Suivi de la perforation", parent), follow_(follow) {
    setObjectName("Suivi");
    QGridLayout* g = frame_grid(this);
    // Returns caption and value together because the sequence rows must be hidden whole; the first
    // three rows keep only the value.
    auto row = [&](int r, const QString& caption, const char* name) {
        auto* label = make_label(caption, this);
        auto* value = make_label("—", this, name);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(label, r, 0);
        g->addWidget(value, r, 1);
        return std::make_pair(label, value);
    };
    Suivi_trous = row(0, "Trous perforés", "Suivi_trous").second;
    Suivi_temps = row(1, "Temps restant (estimé)", "Suivi_temps").second;
    Suivi_carton = row(2, "Carton restant", "Suivi_carton").second;
    auto [a, b] = row(3, "Séquence : temps restant", "Suivi_sequence_temps");
    auto [c, d] = row(4, "Séquence : carton restant", "Suivi_sequence_carton");
    Suivi_sequence_temps = b;
    Suivi_sequence_carton = d;
    sequenceRows_ = {a, b, c, d};
    connect(&follow, &RunFollow::changed, this, &SuiviPanel::show_figures);
    // Fills the panel at once, so one created in the middle of a run does not wait for the next
    // signal.
    show_figures();
}

void SuiviPanel::show_figures() {
    const bool shown = follow_.suivi();
    const score::RunProgressFigures f = follow_.figures();
    const char sep = decimal_separator();
    Suivi_trous->setText(
        shown ? QString("%1 / %2").arg(follow_.trousPerfores()).arg(follow_.trousTotal()) : "—");
    Suivi_temps->setText(shown ? QString::fromStdString(score::duree_restante_texte(f.left_s))
                               : "—");
    Suivi_carton->setText(shown ? QString::fromStdString(score::longueur_texte(f.left_mm, sep))
                                : "—");
    // These two need no dash, as their rows are hidden whenever there is nothing to show.
    Suivi_sequence_temps->setText(
        QString::fromStdString(score::duree_restante_texte(f.sequence_left_s)));
    Suivi_sequence_carton->setText(
        QString::fromStdString(score::longueur_texte(f.sequence_left_mm, sep)));
    for (QWidget* w : sequenceRows_)
        w->setVisible(shown && f.sequence);
}

// The window flag gives it a frame of its own although it has a parent, which still owns it.
SuiviWindow::SuiviWindow(RunFollow& follow, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Suivi_perforation");
    setWindowTitle("Suivi de la perforation");
    Suivi = new SuiviPanel(follow, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Suivi);
}

void SuiviWindow::ouvrir() {
    // Showing a window that is already visible does not bring it forward, hence the two calls
    // after it.
    show();
    raise();
    activateWindow();
}

} // namespace grivo
