#pragma once
// The byte line under MachineLink: a serial port, or a line served inside this program.
//
// Bytes from the controller arrive through the event loop (`received`), never inside write():
// a sender clears its reply flags right after sending and before its first yield, so a reply
// that came inside the write would be wiped.

#include <QByteArray>
#include <QObject>
#include <QString>

namespace grivo {

class ByteLine : public QObject {
    Q_OBJECT
public:
    // Busy: another program holds the port; Denied: the user may not open it.
    enum class OpenResult { Opened, Missing, Busy, Denied, Failed };

    using QObject::QObject;

    // The device that port number n names on this line, for messages.
    virtual QString devicePath(int n) const = 0;
    // Opens port n; the line stays closed unless Opened.
    virtual OpenResult open(int n) = 0;
    // Closes the line (nothing when closed) and forgets any error.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Sends all of `bytes` now; false when they could not all go or the line ended.
    virtual bool write(const QByteArray& bytes) = 0;

    // 57,600 baud, 8 data bits, no parity, 1 stop bit, no flow control.
    virtual void applyLineSettings() = 0;
    // The modem lines of the reset pulse; a line without them takes the calls and goes on.
    virtual void setDataTerminalReady(bool on) = 0;
    virtual void setRequestToSend(bool on) = 0;

signals:
    // Bytes from the controller, in arrival order.
    void received(const QByteArray& bytes);
    // The open line ended: the device went away, the other side closed it, an I/O error.
    void lost();
};

} // namespace grivo
