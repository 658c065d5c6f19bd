#pragma once
// The run's follow-up: holes punched out of the run's total, cardboard left to the end bound,
// and the time left estimated from the punching rate measured so far (pauses left out), for
// the book and, when several files were chosen, for the whole sequence. The books still to
// come are read and converted in the background, with the settings of the book being punched
// and each one's own choices (transposition, parts), those its conversion will take.

#include "score/book_progress.h"
#include "score/conversion_choices.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace grivo {

class ClockWork;

class BookModel;
class PerforationPanel;
class RunProgress;
class SettingsFields;

class RunFollow : public QObject {
    Q_OBJECT
public:
    RunFollow(RunProgress& progress, BookModel& model, SettingsFields& fields,
              PerforationPanel& Frame3, QObject* parent = nullptr);
    ~RunFollow() override;

    score::RunProgressFigures figures() const;
    bool suivi() const { return started_; } // a run has started since the window opened
    long trousPerfores() const;
    long trousTotal() const { return holesTotal_; }
    // Done reading the books still to come (a test waits for it).
    bool sequenceConnue() const { return next_.has_value(); }
    // The choices a file of the sequence is converted with; not given: today's conversion.
    std::function<score::ConversionChoices(const std::string& fichier_midi)> choixDuFichier;

signals:
    void changed();

private:
    void demarrage(int index_fichier, int fichiers_restants, long start, long end);
    void nouveauPlan();
    void lireSuite(int index_fichier, int fichiers_restants);

    BookModel& model_;
    SettingsFields& fields_;
    PerforationPanel& frame3_;
    bool started_ = false;
    bool running_ = false;
    long holesTotal_ = 0;
    double endStep_ = 0;
    std::optional<double> compteurY_;
    double startStep_ = 0;
    QElapsedTimer clock_;
    double runningS_ = 0; // before the current stretch of running
    std::optional<std::vector<score::BookTotals>> next_;
    double distCartons_ = 0;
    QFutureWatcher<std::optional<std::vector<score::BookTotals>>>* watcher_ = nullptr;
    std::unique_ptr<ClockWork> travail_; // while the totals are read
    int generation_ = 0;
};

// The figures of the follow-up, in a frame "Suivi de la perforation".
class SuiviPanel : public QGroupBox {
    Q_OBJECT
public:
    SuiviPanel(RunFollow& follow, QWidget* parent);

    QLabel* Suivi_trous = nullptr;
    QLabel* Suivi_temps = nullptr;
    QLabel* Suivi_carton = nullptr;
    QLabel* Suivi_sequence_temps = nullptr;
    QLabel* Suivi_sequence_carton = nullptr;

private:
    void show_figures();

    RunFollow& follow_;
    std::vector<QWidget*> sequenceRows_;
};

// The window "Suivi de la perforation" (menu "Fenêtre"): the same figures, in a window of
// their own beside the main one.
class SuiviWindow : public QWidget {
    Q_OBJECT
public:
    SuiviWindow(RunFollow& follow, QWidget* parent);
    SuiviPanel* Suivi = nullptr;
    void ouvrir();
};

} // namespace grivo
