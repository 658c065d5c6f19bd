#pragma once
// The serial link to the controller: line set-up, command frames, and the receive state that
// the waiting operations poll. It speaks to a byte line: the serial port, or a line served in
// this program (see byte_line.h).
//
// Single-threaded. Bytes read from the line are queued in the receive state (at most 64 KiB
// waiting) and delivered at the next event-loop pass, up to the first character a sender
// waiting in attente_reponse awaits (or five in data mode), so it sees every reply even when
// several arrive in one burst, while junk on the line costs one pass for the whole burst. Junk
// and bytes dropped are counted and told at most once a second (parasites). The waits block in
// the event loop (no CPU while nothing happens); other handlers run nested inside them.

#include "link/byte_line.h"
#include "link/receive_state.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace grivo {

class ClockTimer;

class MachineLink : public QObject {
    Q_OBJECT
public:
    // On the serial ports, with the ports folder named by GRIVO_PORTS when the link is made.
    explicit MachineLink(QObject* parent = nullptr);
    // On the given line (a SerialLine with its ports folder, an InProcessLine ...).
    explicit MachineLink(std::unique_ptr<ByteLine> line, QObject* parent = nullptr);
    ~MachineLink() override;

    // Port by number; the line says which device it names (see SerialLine).
    bool setPortNumber(int n); // false while open (the number is set only while closed)
    int portNumber() const;
    QString portPath() const;        // device path the number names now
    QString devicePath(int n) const; // device path port number n names

    bool open(); // false on failure (no such port, busy): link stays closed
    void close();
    bool isOpen() const;       // false once the line was lost, even before the port closes
    QString lastError() const; // French text of the last failure, for service messages
    // Why the last open failed when the operator can do something about it (no rights on the
    // device, a port another program holds); "" when it opened or nothing was to be done.
    QString echecOuverture() const;

    // Line set-up of a freshly opened port: 57,600 8N1, no flow control, 400 ms DTR/RTS pulse,
    // 500 ms settle. False (and no wait) when the port is not open, or when the line was lost
    // during the set-up.
    bool configuration_port();

    void envoi_trame(const char* code);                              // no argument: "xxxxx"
    void envoi_trame(const char* code, const QString& argumentText); // lenient reading
    void envoi_trame(const char* code, double argument);
    void envoi_fin_ligne(); // a lone LF
    // A frame already written (link/frame.h), its LF included.
    void envoi(const std::string& trame);

    void effacement_reponses(unsigned flags);
    // Waits until one of `flags` is set, or *ownFlag (if given) becomes true; true then. Returns
    // false at once, without waiting, when the port is closed or the line was lost (and false as
    // soon as the line is lost during the wait): no reply can come. With `limiteMs` (not
    // negative), false also once that many milliseconds of the window's clock have passed.
    bool attente_reponse(unsigned flags, const bool* ownFlag = nullptr, double limiteMs = -1);

    void mode_donnee();
    void mode_caractere();
    // A sender waits for a reply or a value now (a handler running nested inside that wait must
    // not start an exchange of its own).
    bool echangeEnCours() const { return awaited_ != 0 || state_.DataMode; }
    // One value exchange: data mode, lone LF, wait for five characters, character mode. Empty
    // when the line is closed or lost before the value came, or `limiteMs` (not negative)
    // passed first.
    QString lecture_valeur(double limiteMs = -1);

    void debut_commande(); // "AG", then 250 ms
    void fin_commande();   // "ZG", then 25 ms

    // Receive state (flags, ReplyChar, DataMode, DataValue, DataReady), read and written by the
    // other subsystems.
    link::ReceiveState& state();
    const link::ReceiveState& state() const;

signals:
    // Once per loss of an open line: the device went away, the pty was closed, a write failed.
    // The link reports closed from then on; a send on a port never opened emits nothing.
    void lineLost();
    void frameSent(const QByteArray& bytes); // every write to an open port, for tests and displays
    // Noise on the line since the last report: characters nobody awaited that are no reply
    // letter, and bytes dropped because 64 KiB were already waiting.
    void parasites(quint64 ignores, quint64 perdus);
    // Every character delivered in character mode, in arrival order (the streamed mode's
    // ledger reads them all; the flags keep only the last).
    void characterReceived(char c);

private:
    void send(const std::string& bytes);
    void readIncoming(const QByteArray& bytes);
    void scheduleDelivery();
    void deliverOne();
    void markLost(const QString& why);
    void finishLoss();
    void reportNoise();
    // Waits until `done`, or `limiteMs` (when not negative) passed; true when `done`.
    bool attendre(const std::function<bool()>& done, double limiteMs);

    std::unique_ptr<ByteLine> line_;
    int portNumber_ = 0;
    bool lost_ = false;        // the line went away: no byte passes any more
    bool lossPending_ = false; // the port of a lost line is still to be closed
    bool deliveryPosted_ = false;
    unsigned awaited_ = 0; // the flags the innermost reply wait awaits
    quint64 ignores_ = 0, perdus_ = 0;
    ClockTimer* noiseReport_;
    QString lastError_;
    QString echecOuverture_;
    link::ReceiveState state_;
};

} // namespace grivo
