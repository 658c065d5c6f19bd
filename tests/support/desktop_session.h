#pragma once
// A desktop of the test's own: an X server (Xvfb) on a free display and a window manager
// (openbox) on it, both children of the test and ended with it. A window shown there is
// mapped, managed and activated as on an operator's desktop, which the offscreen platform
// never does.

#include <QString>
#include <memory>
#include <sys/types.h>

namespace grivo::test {

class DesktopSession {
public:
    // Starts both and waits (generous limit) until the window manager runs; DISPLAY names the
    // new display afterwards.
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString display() const { return display_; }

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    QString display_;
    QString error_;
    QString folder_;
};

} // namespace grivo::test
