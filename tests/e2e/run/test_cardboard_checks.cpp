// Where the cardboard stands, in process against the machine model on the virtual clock. A jog
// during a stop (the page "Moteurs et poinçon" is offered there) is counted in the machine's
// units: "Continuer" after a Y jog says how far the cardboard was moved and waits for it to be
// brought back, then the book is exact; an X jog is undone by the origin search of the resume.

#include "book_plan.h"
#include "window_with_machine.h"

#include "run/advance_record.h"
#include "run/axes_panel.h"
#include "run/run_messages.h"
#include "window/pages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

sim::FaultScript failed_stroke(int k) {
    sim::FaultScript f;
    f.c_poincon = k;
    return f;
}

// How the book made differs from the whole book, for the record of a failure.
QString difference(const QStringList& whole, const QStringList& made) {
    QStringList missing = whole, wrong;
    for (const QString& h : made)
        if (!missing.removeOne(h)) wrong << h;
    return QStringLiteral("%1 holes in a wrong place, %2 missing (of %3)")
        .arg(wrong.size())
        .arg(missing.size())
        .arg(whole.size());
}

struct JogCase {
    const char* name;
    bool pause; // the operator's "Pause", else a failed stroke
    int jogY;   // motor steps of the Y jog during the stop (0: none)
    int jogX;   // X steps of an X jog (0: none)
};

} // namespace

TEST(JogDuringAStop, IsCountedAndTheBookStaysExact) {
    const JogCase cases[] = {
        {"Y jog during a fault stop", false, 3, 0},
        {"X jog during a fault stop", false, 0, 200},
        {"X and Y jogs during a pause", true, 7, 150},
    };
    for (const JogCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWithMachine w(instant_machine(c.pause ? sim::FaultScript{} : failed_stroke(40)));
        ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
        ASSERT_TRUE(w.openMidi(tune_file(tune50())));
        const QStringList whole = whole_book(w.f->scoreImport->valeurs.PunchList);
        RunWatch watch(*w.f);
        int holesAtStop = -1;
        QString told; // what "Continuer" said after the jog
        if (c.pause) {
            QObject::connect(w.f->progress, &RunProgress::holePunched, w.f.get(), [&] {
                if (w.holes().size() == 40 && watch.paused == 0) w.f->Frame3->Command12->click();
            });
        }
        watch.inPauseLoop = [&] {
            if (holesAtStop >= 0) { // the second "Continuer", the cardboard brought back
                w.f->Frame3->Command12->click();
                return;
            }
            holesAtStop = static_cast<int>(w.holes().size());
            const long y = w.machine().y();
            w.f->pages->fenetre_moteurs_Click();
            if (c.jogX) {
                w.f->axe->nb_PasX->setText(QString::number(c.jogX));
                w.f->axe->CommandeX_P->click();
            }
            if (c.jogY) {
                w.f->axe->nb_PasY->setText(QString::number(c.jogY));
                w.f->axe->CommandeY_M->click();
                EXPECT_EQ(w.machine().y(), y + c.jogY) << "the jog moved the cardboard";
            }
            w.f->Frame3->Command12->click();
            if (c.jogY && w.f->Frame3->Command12->text() == "Continuer") {
                told = w.f->Frame3->Label_defautP->text();
                // The operator brings the cardboard back to the mark, then clicks again.
                w.line->machine().carton_a_la_main(y);
                w.f->Frame3->Command12->click();
            }
        };
        w.perforer();
        EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
        if (c.jogY) {
            EXPECT_TRUE(told.startsWith(
                QString::fromStdString(run::carton_deplace(c.jogY, 0).substr(0, 26))))
                << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("avancé de %1 pas moteur").arg(c.jogY)))
                << told.toStdString();
        }
        QStringList expected = whole;
        if (c.pause) expected.insert(holesAtStop, whole.value(holesAtStop - 1)); // struck again
        EXPECT_EQ(w.holes(), expected) << difference(expected, w.holes()).toStdString();
    }
}
