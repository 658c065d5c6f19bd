/*
 * Shuts the program down in a fixed order, at most once per object, with listeners told first and
 * the terminator called last.
 */
#include "window/exit_sequence.h"

#include "app/clock.h"
#include "app/wait.h"
#include "link/machine_link.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace grivo {

ExitSequence::ExitSequence(MachineLink& link, QWidget& mainWindow, std::vector<ClockTimer*> timers,
                           std::function<void()> terminator)
    : QObject(&mainWindow), terminator(std::move(terminator)), link_(link), window_(mainWindow),
      timers_(std::move(timers)) {}

void ExitSequence::run() {
    if (started_) return;
    // Set before the signal and the wait, so that a call arriving during either returns at once.
    started_ = true;
    emit sequenceCommencee();
    if (link_.isOpen()) link_.fin_commande();
    attente_ms(400);
    // Asked again because the link may have closed during the wait.
    if (link_.isOpen()) link_.close();
    for (ClockTimer* t : timers_)
        t->stop();
    // Every window of the program: the About box, the EEPROM utility, then the main window.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : window_.findChildren<QWidget*>())
        if (w->isWindow()) windows.append(w);
    // A QPointer turns null if closing one window deletes another.
    for (const QPointer<QWidget>& w : windows)
        if (w) w->close();
    window_.close();
    if (terminator) terminator();
}

} // namespace grivo
