#pragma once
// The byte line on a serial port (Qt Serial Port). Port number n names <ports folder>/COM<n>
// when a ports folder is given, else /dev/ttyACM<n> if it exists, else /dev/ttyUSB<n>.

#include "link/byte_line.h"

class QSerialPort;

namespace grivo {

class SerialLine : public ByteLine {
    Q_OBJECT
public:
    // `portsFolder`: where the simulator and the tests offer ports ("" for none).
    explicit SerialLine(QString portsFolder, QObject* parent = nullptr);
    ~SerialLine() override;

    QString portsFolder() const { return portsFolder_; }

    QString devicePath(int n) const override;
    OpenResult open(int n) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    void applyLineSettings() override;
    // On a pseudo-terminal the modem lines do not exist: the calls fail with "Inappropriate
    // ioctl for device" while the port stays open. The error is cleared and the line goes on.
    void setDataTerminalReady(bool on) override;
    void setRequestToSend(bool on) override;

private:
    QString portsFolder_;
    QSerialPort* port_;
};

} // namespace grivo
