#pragma once
// The main window in a temporary program folder beside the simulated board grivo-avr, whose
// ports folder is GRIVO_PORTS; the counterpart of WindowWithSim for the compiled firmware.
// The board starts first and goes after the window at the end.

#include "avr_board_process.h"
#include "window_with_sim.h" // the parameter-set helpers, kDefaultUpload

#include <QListWidget>
#include <optional>

namespace grivo::test {

inline constexpr unsigned all_replies = ReplyA | ReplyB | ReplyC | ReplyD | ReplyOtherFlag;

// The reply a receive state holds: its letter, or the other character.
inline char reply_of(const link::ReceiveState& s) {
    if (s.ReplyA) return 'A';
    if (s.ReplyB) return 'B';
    if (s.ReplyC) return 'C';
    if (s.ReplyD) return 'D';
    return s.ReplyOther ? s.ReplyChar : '?';
}

// One frame the way every sender sends it (send, clear, wait, bounded); the reply character.
inline char exchange(MachineLink& link, const char* code,
                     std::optional<double> argument = std::nullopt) {
    if (argument)
        link.envoi_trame(code, *argument);
    else
        link.envoi_trame(code);
    link.effacement_reponses(all_replies);
    Deadline limit(board_wait_limit_ms);
    const bool replied = link.attente_reponse(all_replies, limit.flag());
    EXPECT_TRUE(replied && !limit.expired()) << "no reply to " << code;
    return reply_of(link.state());
}

// lecture_valeur, bounded: past the limit the link is closed, which ends the wait.
inline QString read_value(MachineLink& link) {
    Deadline limit(board_wait_limit_ms, [&link] { link.close(); });
    const QString value = link.lecture_valeur();
    EXPECT_FALSE(limit.expired()) << "no value came";
    return value;
}

class WindowWithBoard {
public:
    WindowWithBoard() { qputenv("GRIVO_PORTS", board.folder().toUtf8()); }

    bool start(int port, const QStringList& options = {}) {
        if (!board.start(options, port)) return false;
        makeWindow();
        return true;
    }
    void makeWindow() {
        f = std::make_unique<Form1>(programFolder.path().toStdString());
        f->setDialogs(&dialogs);
        f->exitSequence->terminator = [] {};
    }

    // Writes `values` as the parameter file `name` in the program folder and clicks it in the
    // list, as the operator does: the window connects on its port and uploads.
    bool loadSet(const SetValues& values, const QString& name = QStringLiteral("orgue.set")) {
        if (!write_file(programFolder.filePath(name), set_file_bytes(values))) return false;
        f->refreshFile1();
        const auto items = f->File1->findItems(name, Qt::MatchExactly);
        if (items.size() != 1) return false;
        f->File1->setCurrentItem(items.first());
        return true;
    }

    // Every frame the board received so far, the markers left out (see WindowWithSim).
    QStringList journal() {
        f->SComm1->envoi_trame(kMarker);
        const int wanted = ++markers_;
        QStringList frames = board.frames();
        while (frames.count(kMarkerFrame) < wanted) {
            if (!board.waitForFrames(static_cast<int>(frames.size()) + 1)) {
                ADD_FAILURE() << "the marker frame never reached the board";
                break;
            }
            frames = board.frames();
        }
        frames.removeAll(kMarkerFrame);
        return frames;
    }

    bool connected() const {
        return f->SComm1->isOpen() && f->Shape1->color() == ConnectionManager::couleurConnecte();
    }

    QTemporaryDir programFolder;
    AvrBoardProcess board;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> f;

private:
    int markers_ = 0;
};

// One step pulse train of the board's log: "<axis> <signed steps> <period µs> <high µs> <mode>".
struct PulseTrain {
    QString axis;
    int steps = 0;
    double period_us = 0;
    double high_us = 0;
    QString mode;
};

inline PulseTrain pulse_train(const QString& line) {
    const QStringList f = line.split(QLatin1Char(' '));
    PulseTrain t;
    if (f.size() != 5) return t;
    t.axis = f[0];
    t.steps = f[1].toInt();
    t.period_us = f[2].toDouble();
    t.high_us = f[3].toDouble();
    t.mode = f[4];
    return t;
}

} // namespace grivo::test
