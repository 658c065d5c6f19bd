#pragma once
// The firmware upload from the menu "Programmation Atmega": the script that runs avrdude on the
// board's port is written (before the question, whatever the answer), the operator confirms,
// the link is closed so that avrdude can open the port, and the script is started in a terminal
// window without waiting for it. The program then asks to be restarted.
//
// The terminal is the one named by $TERMINAL, else x-terminal-emulator; it is given
// "-e /bin/sh SCRIPT". avrdude is the one in Grivo_uploader when it is there, else the
// system's.

#include "link/upload_script.h"

#include <QObject>
#include <QString>

class QAction;

namespace grivo {

class ConnectionManager;
class Dialogs;
class InterfacePanel;
class MachineLink;
class MessageLines;
struct SharedValues;

class FirmwareUpload : public QObject {
    Q_OBJECT
public:
    struct Entries {
        QAction* Prog_uno_rev3;
        QAction* Prog_duemilanove;
        QAction* Prog_nano;
    };

    FirmwareUpload(const Entries& entries, MachineLink& link, ConnectionManager& connection,
                   InterfacePanel& Frame5, MessageLines& messages, Dialogs& dialogs,
                   const SharedValues& v, QObject* parent = nullptr);

    void programmation(link::Board board);

private:
    // Writes the script; false, with the reason on the service line, when it cannot be.
    bool ecriture_script(link::Board board);
    // Starts the script in a terminal window; false, with the reason on the service line.
    bool lancement_script();

    MachineLink& link_;
    ConnectionManager& connection_;
    InterfacePanel& frame5_;
    MessageLines& messages_;
    Dialogs& dialogs_;
    const SharedValues& v_;
};

} // namespace grivo
