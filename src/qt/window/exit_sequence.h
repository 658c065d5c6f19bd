#pragma once
// The exit sequence, for "Quitter" and every close request of the main window: the command
// group is closed if the port is open, 400 ms pass, the port is closed, every window of the
// program is closed, then the terminator given by the platform runs (in `grivo`, every process
// of the program is terminated).

#include <QObject>
#include <functional>
#include <vector>

class QWidget;

namespace grivo {

class ClockTimer;
class MachineLink;

class ExitSequence : public QObject {
    Q_OBJECT
public:
    // `timers` are stopped before the windows close (no poll or watchdog runs after the link).
    ExitSequence(MachineLink& link, QWidget& mainWindow, std::vector<ClockTimer*> timers,
                 std::function<void()> terminator);

    // Runs the whole sequence once; a later call (the window closed by the sequence itself, a
    // second "Quitter" during the wait) does nothing.
    void run();
    bool started() const { return started_; }

    // The last step; nothing by default.
    std::function<void()> terminator;

signals:
    // The sequence begins: whatever runs (a punching run waiting in its loops) is to give up.
    void sequenceCommencee();

private:
    MachineLink& link_;
    QWidget& window_;
    std::vector<ClockTimer*> timers_;
    bool started_ = false;
};

} // namespace grivo
