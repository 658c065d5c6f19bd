// The controller dies mid-run (its line lost), another comes back on the port, not ready at
// first, then ready, and the run goes on to its end; in process, on the window's virtual clock.

#include "book_plan.h"
#include "window_with_machine.h"

#include "run/run_messages.h"
#include "run/run_state_keeper.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

// Orgue.set chosen in File1 (which connects), the tune opened.
bool ready(WindowWithMachine& w, const std::string& tune) {
    if (!write_file(w.path("Orgue.set"), set_file_bytes(run_set(WindowWithMachine::kPort))) ||
        !click_file(*w.f, "Orgue.set"))
        return false;
    return w.connected() && w.openMidi(tune);
}

sim::FaultScript not_ready(int queries) {
    sim::FaultScript f;
    f.b_on = queries;
    return f;
}

} // namespace

TEST(ControllerBack, TheControllerDiesMidRunAndComesBack) {
    WindowWithMachine w;
    ASSERT_TRUE(ready(w, tune_file(short_tune())));
    Form1& f = *w.f;
    RunWatch watch(f);
    int holes = 0;
    QObject context;
    QObject::connect(f.progress, &RunProgress::holePunched, &context, [&] {
        if (++holes == 3) QTimer::singleShot(0, &context, [&] { w.line->dropLine(); });
    });
    bool continuerWhileGone = true, continuerBack = false, stillPaused = false;
    QString defaut;
    qsizetype before = -1; // the frames before the new controller
    watch.onPause = [&](bool fault, const QString&) {
        EXPECT_TRUE(fault);
        defaut = f.axe->Label_defaut->text();
        continuerWhileGone = f.Frame3->Command12->isEnabled();
        // Another controller comes back on the port, not ready for the connection's query and
        // both questions of the first "Continuer".
        QTimer::singleShot(0, &context, [&] {
            before = w.frames().size();
            w.line->machine() = sim::Machine(instant_machine(not_ready(3)));
            plug_back_in(w);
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
    EXPECT_TRUE(QFile::exists(w.path("Perfo_en_cours.sav")));
    // The new controller: the connection's query and its parameters; the first "Continuer"
    // sends them again before its question and, on "B", once more before a second one; the
    // second "Continuer" the same up to its "A"; a new group, the origin first, and the run goes
    // on to its end.
    ASSERT_GE(before, 0);
    const QStringList frames = w.frames().mid(before);
    const QStringList upload = kDefaultUpload;
    const auto n = kConnection.size();
    ASSERT_GE(frames.size(), n + 3 * 8 + 2);
    EXPECT_EQ(frames.mid(0, n), kConnection);
    const QStringList resume = upload + QStringList{"ONxxxxx"} + upload + QStringList{"ONxxxxx"} +
                               upload + QStringList{"ONxxxxx", "AGxxxxx", "oRxxxxx"};
    // The run's pause loop closes the group on the new controller when it gets there after the
    // connection.
    QStringList after = frames.mid(n);
    if (after.value(0) == "ZGxxxxx") after.removeFirst();
    EXPECT_EQ(after.mid(0, resume.size()), resume) << frames.join(' ').toStdString();
    EXPECT_EQ(frames.last(), "ZGxxxxx");
}
