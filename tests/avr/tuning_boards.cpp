// "Réglage du mode rapide" on the simulated board with other motors than the default ones: the
// sweep finds each motor's top speed and acceleration within 15 % of the board's own (X in
// half steps, as the run's "m" frames; Y in full steps, watched by the disk on the Y motor),
// writes the ramps below them into the side file, and with them the fast mode punches a whole
// book hole for hole as the plan says, no step lost. Two boards by the window's own menu entry,
// one by `grivo --regler-mode-rapide --quitter` as a process; on a fourth, "Arrêt calibration"
// stops the sweep. Each has its own ctest entry (tests/CMakeLists.txt): they run in real time.
// The boards' top speeds stay below what the firmware itself makes cleanly in half steps (about
// 5,200 half steps a second, 2,600 full: faster, the ramp's computing makes edges late): above
// it the sweep finds the firmware's limit, not the motor's.
#include "book_plan.h"
#include "grivo_program.h"
#include "manual/fast_mode_tuner.h"
#include "manual/manual_panels.h"
#include "window_with_board.h"
#include "window_with_machine.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

struct Motors {
    const char* name;
    int start;        // --demarrage, full steps/s
    int top;          // --vitesse-max
    int acceleration; // --acceleration, steps/s²
    // The start speeds of the parameter file, below the board's start rate: µs a half step of
    // X (Demipas), µs a step of Y.
    const char* vitesse_x;
    const char* vitesse_y;
};

QStringList board_options(const Motors& m) {
    return {
        "--demarrage",    QString::number(m.start),        "--vitesse-max", QString::number(m.top),
        "--acceleration", QString::number(m.acceleration), "--disque-y",    "50"};
}

// The machine's width in half steps: within the end stop at 8,000 from the cardboard edge.
constexpr char kSide[] = "[machine]\nlargeur_pas=7600\n[mode_rapide]\nchoisi=1\n";

SetValues motors_set(const Motors& m, int port) {
    SetValues s = run_set(port);
    s["VitesseX"] = m.vitesse_x;
    s["VitesseY"] = m.vitesse_y;
    return s;
}

struct Found {
    double top = 0;
    double acceleration = 0;
};

// "X : limite 6400 pas/s, 41000 pas/s² ; réglage ..." in the frame's steps.
std::optional<Found> limits_of(const QStringList& lines, const QString& axis) {
    const QRegularExpression re(
        QStringLiteral("^%1 : limite (\\d+) pas/s, (\\d+) pas/s² ;").arg(axis));
    for (const QString& l : lines) {
        const QRegularExpressionMatch m = re.match(l);
        if (m.hasMatch()) return Found{m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return std::nullopt;
}

void expect_within_15_percent(const Found& f, double scale, const Motors& m, const char* axis) {
    EXPECT_NEAR(f.top / scale, m.top, 0.15 * m.top) << axis;
    EXPECT_NEAR(f.acceleration / scale, m.acceleration, 0.15 * m.acceleration) << axis;
}

void expect_limits(const QStringList& lines, const Motors& m) {
    const std::optional<Found> x = limits_of(lines, "X");
    const std::optional<Found> y = limits_of(lines, "Y");
    ASSERT_TRUE(x && y) << lines.join('|').toStdString();
    std::printf("tuning %s: board %d steps/s, %d steps/s²; found X %.0f, %.0f; Y %.0f, %.0f\n",
                m.name, m.top, m.acceleration, x->top / 2, x->acceleration / 2, y->top,
                y->acceleration);
    expect_within_15_percent(*x, 2, m, "X, in half steps");
    expect_within_15_percent(*y, 1, m, "Y");
}

class Tuning : public ::testing::Test {
protected:
    bool ready(const Motors& m) {
        if (!w.start(kPort, board_options(m))) return false;
        QFile side(QDir(w.programFolder.path()).filePath("Orgue.set.grivo"));
        if (!side.open(QIODevice::WriteOnly) || side.write(kSide) < 0) return false;
        side.close();
        return w.loadSet(motors_set(m, kPort), QStringLiteral("Orgue.set")) && w.connected();
    }
    QString sidePath() const { return QDir(w.programFolder.path()).filePath("Orgue.set.grivo"); }

    // The whole book with the fast mode's ramps in the side file: hole for hole the plan's, no
    // step lost (a stall would be a "D", counted in Text9).
    void punchTheBook() {
        Form1& f = *w.f;
        ASSERT_TRUE(w.openTune(tune_file(short_tune())));
        ASSERT_TRUE(f.Frame7->Mode_rapide->isChecked());
        const score::PunchList plan = f.scoreImport->valeurs.PunchList;
        RunWatch watch(f);
        f.Frame3->Command11->click();
        EXPECT_EQ(watch.ended, QStringList({"1 Perforation terminée"}));
        EXPECT_EQ(watch.paused, 0) << watch.service.join('|').toStdString();
        EXPECT_EQ(f.Frame3->Frame6->Text9->text(), "0") << "no step lost";
        // The Y trials turned the cardboard's drive (losing steps where they stalled): the
        // cardboard, put back after the tuning, starts where the drive stands, so the board's Y
        // counts from its first hole's; every hole after it must be the plan's.
        const QStringList expected = expected_punches(plan, default_scale(), 0, 1 << 30, 2, 10);
        ASSERT_FALSE(expected.isEmpty());
        ASSERT_TRUE(w.board.waitForHoles(static_cast<int>(expected.size())));
        const QStringList board = w.board.holes();
        const long long y0 =
            board[0].split(' ')[1].toLongLong() - expected[0].split(' ')[1].toLongLong();
        QStringList holes;
        for (const QString& h : board) {
            const QStringList xy = h.split(' ');
            holes << xy[0] + ' ' + QString::number(xy[1].toLongLong() - y0);
        }
        EXPECT_EQ(holes, expected);
        // The run took the ramps the tuning wrote.
        QSettings ini(sidePath(), QSettings::IniFormat);
        const int hx = ini.value("mode_rapide/duree_pas_min_x_us").toInt();
        const int ky = ini.value("mode_rapide/acceleration_y").toInt();
        ASSERT_GT(hx, 0);
        ASSERT_GT(ky, 0);
        const QStringList frames = w.board.frames();
        EXPECT_TRUE(frames.contains(QString::asprintf("HX%05d", hx)));
        EXPECT_TRUE(frames.contains(QString::asprintf("KY%05d", ky)));
    }

    static constexpr int kPort = 5;
    WindowWithBoard w;
};

// From the menu entry: the cardboard asked out first, both axes swept, the side file written.
TEST_F(Tuning, LentFromTheMenu) {
    const Motors m{"Lent", 450, 2200, 9000, "1250", "2500"};
    ASSERT_TRUE(ready(m)) << w.board.error().toStdString();
    w.dialogs.yesNoAnswers.push_back(true);
    QStringList lines;
    EXPECT_EQ(w.f->fastModeTuner->regler([&](const QString& l) { lines << l; }), 0);
    ASSERT_EQ(w.dialogs.questions.size(), 1);
    EXPECT_TRUE(w.dialogs.questions[0].contains("retirer le carton"));
    ASSERT_NO_FATAL_FAILURE(expect_limits(lines, m));
    QSettings ini(sidePath(), QSettings::IniFormat);
    for (const char* key :
         {"duree_pas_min_x_us", "acceleration_x", "duree_pas_min_y_us", "acceleration_y"})
        EXPECT_GT(ini.value(QStringLiteral("mode_rapide/") + key).toInt(), 0) << key;
    EXPECT_EQ(ini.value("machine/largeur_pas").toString(), "7600") << "other keys kept";
    ASSERT_NO_FATAL_FAILURE(punchTheBook());
}

// By the command line, as a process that leaves by itself: status 0, one line an axis; then
// the window takes the side file it wrote.
TEST_F(Tuning, RapideFromTheCommandLine) {
    const Motors m{"Rapide", 700, 2500, 30000, "800", "1500"};
    ASSERT_TRUE(w.sim.start(board_options(m), kPort)) << w.board.error().toStdString();
    const QString dir = w.programFolder.path();
    ASSERT_TRUE(write_file(QDir(dir).filePath("Orgue.set"), set_file_bytes(motors_set(m, kPort))));
    QFile side(sidePath());
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.write(kSide);
    side.close();
    QString why;
    if (in_private_pid_namespace({"true"}, &why).isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir tmp;
    const ProgramRun run =
        run_grivo_alone({"--dossier", dir, "--parametres", QDir(dir).filePath("Orgue.set"),
                         "--regler-mode-rapide", "--quitter"},
                        tmp.path(), w.sim.folder());
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_NO_FATAL_FAILURE(expect_limits(lines, m));
    w.makeWindow();
    ASSERT_TRUE(click_file(*w.f, "Orgue.set") && w.connected());
    ASSERT_NO_FATAL_FAILURE(punchTheBook());
}

TEST_F(Tuning, NerveuxFromTheMenu) {
    const Motors m{"Nerveux", 550, 2400, 45000, "1000", "2000"};
    ASSERT_TRUE(ready(m)) << w.board.error().toStdString();
    w.dialogs.yesNoAnswers.push_back(true);
    QStringList lines;
    EXPECT_EQ(w.f->fastModeTuner->regler([&](const QString& l) { lines << l; }), 0);
    ASSERT_NO_FATAL_FAILURE(expect_limits(lines, m));
    ASSERT_NO_FATAL_FAILURE(punchTheBook());
}

// "Non" to the cardboard's question cancels; "Arrêt calibration" during the sweep ends it after
// the trial in progress: status 1 both times, and the side file keeps what it had.
TEST_F(Tuning, StoppedByArretCalibration) {
    const Motors m{"Defaut", 600, 3000, 20000, "1000", "2000"};
    ASSERT_TRUE(ready(m)) << w.board.error().toStdString();
    Form1& f = *w.f;
    // "Non" to the question of the cardboard: nothing moves, status 1.
    const int before = static_cast<int>(w.board.frames().size());
    w.dialogs.yesNoAnswers.push_back(false);
    EXPECT_EQ(f.fastModeTuner->regler(), 1);
    EXPECT_EQ(f.Calibration_axes->Calibration->text(), "Réglage du mode rapide annulé");
    for (const QString& frame : w.board.frames().mid(before))
        EXPECT_FALSE(frame.startsWith("mX") || frame.startsWith("oR")) << frame.toStdString();

    w.dialogs.yesNoAnswers.push_back(true);
    int trials = 0;
    QObject::connect(f.SComm1, &MachineLink::frameSent, f.SComm1, [&](const QByteArray& b) {
        if ((b.startsWith("mX") || b.startsWith("mx")) && ++trials == 3)
            QTimer::singleShot(0, f.Calibration_axes->Stop_cal, &QPushButton::click);
    });
    QStringList lines;
    EXPECT_EQ(f.fastModeTuner->regler([&](const QString& l) { lines << l; }), 1);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(trials, 3) << "the trial in progress ends, no other starts";
    QSettings ini(sidePath(), QSettings::IniFormat);
    EXPECT_FALSE(ini.contains("mode_rapide/duree_pas_min_x_us"));
    EXPECT_EQ(f.Calibration_axes->Calibration->text(), "Réglage du mode rapide arrêté");
}

} // namespace
