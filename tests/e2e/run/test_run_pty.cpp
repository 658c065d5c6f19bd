// Whole runs over a real pseudo-terminal against grivo-sim: the virtual book equals the plan;
// the controller dies mid-run (its line lost), comes back not ready, then ready, and the run
// goes on to its end.

#include "../link/window_with_sim.h"
#include "book_plan.h"
#include "window_with_machine.h"

#include "run/run_messages.h"
#include "run/run_state_keeper.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kPort = 7;

// The window beside grivo-sim, Orgue.set chosen in File1 (which connects), the tune opened.
bool ready(WindowWithSim& w, const std::string& tune, const QStringList& simOptions = {}) {
    if (!w.start(kPort, simOptions)) return false;
    const QString set = QDir(w.programFolder.path()).filePath("Orgue.set");
    if (!write_file(set, set_file_bytes(run_set(kPort))) || !click_file(*w.f, "Orgue.set"))
        return false;
    return w.connected() && w.openTune(tune);
}

} // namespace

TEST(RunOverAPty, TheVirtualBookEqualsThePlan) {
    WindowWithSim w;
    ASSERT_TRUE(ready(w, tune_file(tune50()))) << w.sim.error().toStdString();
    const score::PunchList plan = w.f->scoreImport->valeurs.PunchList;
    RunWatch watch(*w.f);
    w.f->Frame3->Command11->click();
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    const QStringList frames = w.journal(); // every frame, and so every hole, is in
    EXPECT_EQ(frames.last(), "ZGxxxxx");
    EXPECT_EQ(w.sim.holes(), expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10));
}

TEST(RunOverAPty, TheControllerDiesMidRunAndComesBack) {
    WindowWithSim w;
    ASSERT_TRUE(ready(w, tune_file(short_tune()))) << w.sim.error().toStdString();
    Form1& f = *w.f;
    RunWatch watch(f);
    int holes = 0;
    QObject context;
    QObject::connect(f.progress, &RunProgress::holePunched, &context, [&] {
        if (++holes == 3) QTimer::singleShot(0, &context, [&] { w.sim.kill(); });
    });
    bool continuerWhileGone = true, continuerBack = false, stillPaused = false;
    QString defaut;
    watch.onPause = [&](bool fault, const QString&) {
        EXPECT_TRUE(fault);
        defaut = f.axe->Label_defaut->text();
        continuerWhileGone = f.Frame3->Command12->isEnabled();
        // It comes back, not ready for the connection's query and both questions of the
        // first "Continuer".
        QTimer::singleShot(0, &context, [&] {
            EXPECT_TRUE(w.restartSim(kPort, {"--b-on", "3"})) << w.sim.error().toStdString();
        });
    };
    QObject::connect(f.messages, &MessageLines::serviceWritten, &context, [&](const QString& t) {
        if (t.startsWith("Liaison rétablie avec la machine")) {
            continuerBack = f.Frame3->Command12->isEnabled();
            QTimer::singleShot(0, &context, [&] { f.Frame3->Command12->click(); });
        } else if (t == run::kResoudreDefaut) {
            stillPaused = f.runState->arrete();
            QTimer::singleShot(0, &context, [&] { f.Frame3->Command12->click(); });
        }
    });
    f.Frame3->Command11->click();

    EXPECT_EQ(defaut, "Liaison perdue avec la machine (port COM7)");
    EXPECT_FALSE(continuerWhileGone);
    EXPECT_TRUE(continuerBack);
    EXPECT_TRUE(stillPaused);
    EXPECT_EQ(watch.paused, 1);
    EXPECT_EQ(watch.resumed, 1);
    EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
    const auto at = [&](const char* text) {
        for (qsizetype i = 0; i < watch.service.size(); ++i)
            if (watch.service[i].startsWith(QString::fromUtf8(text))) return i;
        return qsizetype(-1);
    };
    EXPECT_GE(at("Liaison perdue avec la machine (port COM7) - Contexte sauvegardé"), 0);
    EXPECT_LT(at("Liaison perdue avec la machine (port COM7) - Contexte sauvegardé"),
              at("Liaison rétablie avec la machine"));
    EXPECT_LT(at("Liaison rétablie avec la machine"), at(run::kResoudreDefaut));
    EXPECT_LT(at(run::kResoudreDefaut), at("Perforation terminée"));
    EXPECT_TRUE(QFile::exists(QDir(w.programFolder.path()).filePath("Perfo_en_cours.sav")));
    // The new controller: the connection's query and its parameters; the first "Continuer"
    // sends them again before its question and, on "B", once more before a second one; the
    // second "Continuer" the same up to its "A"; a new group, the origin first, and the run goes
    // on to its end.
    const QStringList frames = w.journal();
    const QStringList upload = kDefaultUpload;
    const auto n = kConnection.size();
    ASSERT_GE(frames.size(), n + 3 * 8 + 2);
    EXPECT_EQ(frames.mid(0, n), kConnection);
    const QStringList resume = upload + QStringList{"ONxxxxx"} + upload + QStringList{"ONxxxxx"} +
                               upload + QStringList{"ONxxxxx", "AGxxxxx", "oRxxxxx"};
    // The run's pause loop closes the group on the new controller when it gets there after the
    // connection (the order of the two is the processes' own).
    QStringList after = frames.mid(n);
    if (after.value(0) == "ZGxxxxx") after.removeFirst();
    EXPECT_EQ(after.mid(0, resume.size()), resume) << frames.join(' ').toStdString();
    EXPECT_EQ(frames.last(), "ZGxxxxx");
}
