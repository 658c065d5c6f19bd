// The "Mode rapide" box and the line, in process against the machine model: with the box
// unticked a controller receives, from start-up to the end of a book, the frames of the wire
// contract only (the readiness query before the upload included), whatever controller it is and
// whatever the side file holds besides the choice; ticked, the version is asked, at the
// connection or at once outside a run, and at the next resume or start when it was ticked
// during a run; a controller that does not answer unticks the box with a message. The box is
// enabled while the port is open.

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/message_lines.h"
#include "app/run_progress.h"
#include "config/axis_settings_panels.h"
#include "link/connection_manager.h"
#include "link/fast_mode.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr long kDebutY = 2;
constexpr int kNbpasY = 10;

const QByteArray kRamps = "duree_pas_min_x_us=1700\nduree_pas_min_y_us=2500\n"
                          "acceleration_x=30000\nacceleration_y=15000\n";
const QStringList kRampFrames{"HX01700", "HY02500", "KX30000", "KY15000"};

// Every code of the host's frames to a controller that follows the wire contract alone ("LF"
// for a lone LF).
const QStringList kCatalogue{"AG", "ZG", "NU", "PX", "PY", "OX", "IZ", "MZ", "PW",
                             "Pw", "CP", "cp", "MX", "Mx", "mX", "mx", "MY", "CZ",
                             "cZ", "ON", "OR", "oR", "ZX", "VD", "rd", "wr", "LF"};

QStringList outside_the_catalogue(const QStringList& frames) {
    QStringList out;
    for (const QString& f : frames)
        if (!kCatalogue.contains(f.left(2))) out << f;
    return out;
}

sim::MachineSettings machine(bool ours, sim::FaultScript faults = {}) {
    sim::MachineSettings s = instant_machine(faults);
    s.mode_rapide = ours;
    return s;
}

// The window beside a machine (ours or one of the wire contract alone), the instrument's side
// file holding `side` (none when empty).
struct Bench {
    Bench(bool ours, const QByteArray& side, sim::FaultScript faults = {})
        : w(machine(ours, faults)) {
        if (!side.isEmpty()) write_file(w.path("Orgue.set.grivo"), side);
    }
    bool ready(const std::vector<TuneNote>& tune = short_tune()) {
        if (!w.loadSet(run_set(WindowWithMachine::kPort)) || !w.openMidi(tune_file(tune)))
            return false;
        plan = w.f->scoreImport->valeurs.PunchList;
        return true;
    }
    QCheckBox* box() const { return w.f->Frame7->Mode_rapide; }
    QString service() const { return w.f->Frame3->Label_defautP->text(); }
    WindowWithMachine w;
    score::PunchList plan;
};

// The box unticked (no side file, a side file without the choice, the choice false): from
// start-up to the end of a book the frames the catalogue has, exactly those a run sent before
// the fast mode existed: the query answered, the upload of the connection (opened on line 16 of
// the file, with the design defaults read so far), the load's upload, the run.
TEST(FastModeChoice, UntickedAControllerReceivesOnlyTheCataloguesFramesToTheEndOfABook) {
    const struct Row {
        const char* name;
        bool ours;
        QByteArray side;
    } rows[] = {
        {"no side file, a controller of the wire contract", false, {}},
        {"no side file, our firmware", true, {}},
        {"ramps without the choice, our firmware", true, "[mode_rapide]\n" + kRamps},
        {"the choice false, our firmware", true, "[mode_rapide]\nchoisi=0\n" + kRamps},
        {"the choice false, a controller of the wire contract", false,
         "[mode_rapide]\nchoisi=false\n" + kRamps},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Bench b(r.ours, r.side);
        ASSERT_TRUE(b.ready(tune50()));
        EXPECT_TRUE(b.box()->isEnabled()) << "the port is open";
        EXPECT_FALSE(b.box()->isChecked());
        RunWatch watch(*b.w.f);
        b.w.perforer();
        EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
        const QStringList frames = b.w.frames();
        EXPECT_EQ(frames, kConnection + kDefaultUpload +
                              expected_run_frames(b.plan, default_scale(), kDebutY, kNbpasY, 220))
            << frames.join(' ').toStdString();
        EXPECT_EQ(outside_the_catalogue(frames), QStringList());
        EXPECT_EQ(b.w.holes(), whole_book(b.plan));
    }
}

// Chosen in the side file, on a controller that does not answer the version: asked once, after
// the load's upload; the box unticked with the message; then the run of the catalogue, frame for
// frame the one of an instrument that never chose it.
TEST(FastModeChoice, AControllerThatDoesNotAnswerTheVersionUnticksTheBox) {
    Bench chosen(false, "[mode_rapide]\nchoisi=1\n" + kRamps);
    ASSERT_TRUE(chosen.w.loadSet(run_set(WindowWithMachine::kPort)));
    EXPECT_FALSE(chosen.box()->isChecked());
    EXPECT_TRUE(chosen.box()->isEnabled());
    EXPECT_EQ(chosen.service(), link::kModeRapideInconnu);
    ASSERT_TRUE(chosen.w.openMidi(tune_file(short_tune())));
    chosen.plan = chosen.w.f->scoreImport->valeurs.PunchList;
    const int loaded = static_cast<int>(chosen.w.frames().size());
    chosen.w.perforer();

    Bench none(false, {});
    ASSERT_TRUE(none.ready());
    const int plainLoaded = static_cast<int>(none.w.frames().size());
    none.w.perforer();
    EXPECT_EQ(chosen.w.frames().mid(0, loaded),
              none.w.frames().mid(0, plainLoaded) + QStringList{"QVxxxxx"});
    EXPECT_EQ(chosen.w.framesSince(loaded), none.w.framesSince(plainLoaded));
    EXPECT_EQ(chosen.w.holes(), whole_book(chosen.plan));
}

// The box follows the port: disabled before it opens, enabled once connected (nothing asked
// while it is unticked), disabled when the device goes, enabled again when it comes back.
TEST(FastModeChoice, TheBoxIsEnabledWhileThePortIsOpen) {
    Bench b(true, {});
    EXPECT_FALSE(b.box()->isEnabled());
    ASSERT_TRUE(b.ready());
    EXPECT_TRUE(b.box()->isEnabled());
    b.w.f->connectionManager->retrait_peripherique();
    EXPECT_FALSE(b.box()->isEnabled());
    plug_back_in(b.w);
    ASSERT_TRUE(b.w.connected());
    EXPECT_TRUE(b.box()->isEnabled());
    EXPECT_EQ(outside_the_catalogue(b.w.frames()), QStringList());
}

// Ticked by the operator outside a run: the version at once; our firmware then has the ramps
// and the run streams its commands; a controller of the wire contract unticks it.
TEST(FastModeChoice, TickingOutsideARunAsksTheVersionAtOnce) {
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "our firmware" : "a controller of the wire contract");
        Bench b(ours, "[mode_rapide]\n" + kRamps);
        ASSERT_TRUE(b.ready());
        const int before = static_cast<int>(b.w.frames().size());
        b.box()->click();
        EXPECT_EQ(b.w.framesSince(before),
                  ours ? QStringList{"QVxxxxx"} + kRampFrames : QStringList{"QVxxxxx"});
        EXPECT_EQ(b.box()->isChecked(), ours);
        if (!ours) {
            EXPECT_EQ(b.service(), link::kModeRapideInconnu);
        }
        const int ticked = static_cast<int>(b.w.frames().size());
        b.w.perforer();
        EXPECT_EQ(b.w.framesSince(ticked).contains("QS00001"), ours);
        EXPECT_EQ(b.w.holes(), whole_book(b.plan));
    }
}

// Ticked during a run: nothing goes between its commands. Without a stop, the next start asks
// the version and streams; with a fault stop, the resume asks it after the parameters and sends
// the ramps.
TEST(FastModeChoice, TickedDuringARunItCountsAtTheNextStartOrResume) {
    {
        SCOPED_TRACE("no stop: the next start");
        Bench b(true, "[mode_rapide]\n" + kRamps);
        ASSERT_TRUE(b.ready());
        const int before = static_cast<int>(b.w.frames().size());
        int holes = 0;
        qsizetype atClick = -1;
        QObject::connect(b.w.f->progress, &RunProgress::holePunched, b.w.f.get(), [&] {
            if (++holes != 2) return;
            atClick = b.w.frames().size();
            b.box()->click();
            EXPECT_EQ(b.w.frames().size(), atClick) << "nothing sent during the run";
        });
        b.w.perforer();
        ASSERT_GE(atClick, 0);
        EXPECT_TRUE(b.box()->isChecked());
        EXPECT_EQ(outside_the_catalogue(b.w.framesSince(before)), QStringList());
        EXPECT_EQ(b.w.holes(), whole_book(b.plan));

        ASSERT_TRUE(b.w.openMidi(tune_file(short_tune())));
        const int second = static_cast<int>(b.w.frames().size());
        const long y0 = b.w.machine().y();
        const int holes1 = static_cast<int>(b.w.holes().size());
        b.w.perforer();
        const QStringList run = b.w.framesSince(second);
        const QStringList fast = outside_the_catalogue(run);
        ASSERT_GE(fast.size(), 6) << run.join(' ').toStdString();
        EXPECT_EQ(fast.mid(0, 6), QStringList{"QVxxxxx"} + kRampFrames + QStringList{"QS00001"});
        EXPECT_EQ(b.w.holes().mid(holes1),
                  shifted(whole_book(b.w.f->scoreImport->valeurs.PunchList), y0));
    }
    {
        SCOPED_TRACE("a fault stop: the resume");
        // "B" to the head's move to the third hole.
        sim::FaultScript f;
        f.b_mouvement = 8;
        Bench b(true, "[mode_rapide]\n" + kRamps, f);
        ASSERT_TRUE(b.ready());
        const int before = static_cast<int>(b.w.frames().size());
        RunWatch watch(*b.w.f);
        qsizetype atClick = -1;
        watch.inPauseLoop = [&] {
            atClick = b.w.frames().size();
            b.box()->click();
            EXPECT_EQ(b.w.frames().size(), atClick) << "nothing sent during the stop";
            b.w.f->Frame3->Command12->click();
        };
        b.w.perforer();
        ASSERT_GE(atClick, 0);
        EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
        // "Continuer": the parameters, the version and the ramps, the readiness query.
        const QStringList resume = b.w.frames().mid(static_cast<int>(atClick));
        EXPECT_EQ(resume.mid(0, 13),
                  kDefaultUpload + QStringList{"QVxxxxx"} + kRampFrames + QStringList{"ONxxxxx"})
            << resume.join(' ').toStdString();
        EXPECT_EQ(outside_the_catalogue(b.w.frames().mid(before, atClick - before)), QStringList());
        EXPECT_EQ(b.w.holes(), whole_book(b.plan));
    }
}

} // namespace
