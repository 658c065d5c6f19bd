#include "app/exit_sequence.h"

#include "app/form1.h"
#include "app/processes.h"
#include "app/wait.h"
#include "link/machine_link.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace grivo {

ExitSequence::ExitSequence(Form1& window)
    : terminator([] { arret_processus("grivo"); }), window_(window) {}

void ExitSequence::run() {
    if (started_) return;
    started_ = true;
    MachineLink& link = *window_.SComm1;
    if (link.isOpen()) link.fin_commande();
    attente_ms(400);
    if (link.isOpen()) link.close();
    // Every window of the program: the About box, the EEPROM utility, then the main window.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : window_.findChildren<QWidget*>())
        if (w->isWindow()) windows.append(w);
    for (const QPointer<QWidget>& w : windows)
        if (w) w->close();
    window_.close();
    if (terminator) terminator();
}

} // namespace grivo
