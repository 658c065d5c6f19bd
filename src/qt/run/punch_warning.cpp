/*
 * Puts a question drawn from the book's checks in front of the punching run. The button and the
 * delayed start share accord(): the button calls Command11_Click() only when it returns true,
 * while the delayed start gets the answer through the avantDepart hook. Separately, the score
 * import's planMontre signal has the checks counted afresh and the panel's label and tooltip
 * rewritten.
 */
#include "run/punch_warning.h"

#include "app/dialogs.h"
#include "app/message_journal.h"
#include "run/punching_run.h"
#include "run/run_control.h"
#include "score/book_checks.h"
#include "score/book_model.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"

#include <QLabel>
#include <QPushButton>

namespace grivo {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

PunchWarning::PunchWarning(BookModel& model, ScoreImport& score, PunchingRun& run,
                           RunControl& control, PerforationPanel& Frame3, MessageJournal& journal,
                           Dialogs& dialogs, QObject* parent)
    : QObject(parent), model_(model), score_(score), run_(run), frame3_(Frame3), journal_(journal),
      dialogs_(dialogs) {
    connect(Frame3.Command11, &QPushButton::clicked, this, [this] { perforer(); });
    control.avantDepart = [this] { return accord(); };
    connect(&score, &ScoreImport::planMontre, this, &PunchWarning::planMontre);
}

bool PunchWarning::accord() {
    // Calling an unset std::function throws, so the hook is tested first; when it refuses, the
    // warning below is never shown.
    if (avantPerforation && !avantPerforation()) return false;
    if (score_.valeurs.PunchList.empty()) return true; // nothing to warn about: the run says why
    const score::Decompte d = score::decompte(model_.verifications());
    if (!score::a_signaler_avant_perforation(d)) return true;
    return dialogs_.avertissement(q(score::question_avant_perforation(d)),
                                  q(score::constat_avant_perforation(d)));
}

void PunchWarning::perforer() {
    if (accord()) run_.Command11_Click();
}

void PunchWarning::planMontre() {
    // With an empty punch list the model's checks are not consulted: a default count stands in for
    // them.
    const score::Decompte d = score_.valeurs.PunchList.empty()
                                  ? score::Decompte{}
                                  : score::decompte(model_.verifications());
    const bool a_signaler = score::a_signaler_avant_perforation(d);
    frame3_.Verifications_carton->setText(q(score::resume_avant_perforation(d)));
    // The null string removes the tooltip, which would otherwise keep the findings of the plan
    // shown before.
    frame3_.Verifications_carton->setToolTip(a_signaler ? q(score::constat_avant_perforation(d))
                                                        : QString());
    // The next file of a sequence is punched without a question: what it holds is noted.
    if (run_.enCours() && a_signaler) journal_.note(q(score::constat_avant_perforation(d)));
}

} // namespace grivo
