#pragma once
// The exit sequence, for "Quitter" and every close request of the main window: the command
// group is closed if the port is open, 400 ms pass, the port is closed, every window of the
// program is closed, then every process of the program is terminated.

#include <functional>

namespace grivo {

class Form1;

class ExitSequence {
public:
    explicit ExitSequence(Form1& window);

    // Runs the whole sequence once; a later call (the window closed by the sequence itself, a
    // second "Quitter" during the wait) does nothing.
    void run();
    bool started() const { return started_; }

    // The last step; by default every "grivo" process of the user, this one last. Tests put a
    // harmless one here.
    std::function<void()> terminator;

private:
    Form1& window_;
    bool started_ = false;
};

} // namespace grivo
