#pragma once
// The compiled firmware on the simulated board, driven through the program's own MachineLink
// over a real pseudo-terminal (BoardLink), or through the raw line (RawPort): the fixture the
// tests of the board's answers share.

#include "link/controller_probe.h"
#include "link/serial_line.h"
#include "window_with_board.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace grivo::test {

// Slow enough for the motors to start at (500 full steps a second).
inline const std::pair<const char*, int> kUpload[] = {
    {"PX", 2000}, {"PY", 2000}, {"OX", 30}, {"IZ", 2}, {"MZ", 12}};

class BoardLink : public ::testing::Test {
protected:
    // Starts the board with `options`, opens the link (the board restarts), waits for the
    // controller and uploads the parameters the scenarios use.
    void connectTo(const QStringList& options) {
        ASSERT_TRUE(board.start(options)) << board.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(open());
        upload();
    }
    void open() {
        ASSERT_TRUE(link.setPortNumber(1));
        ASSERT_TRUE(link.open()) << link.lastError().toStdString();
        ASSERT_TRUE(link.configuration_port()) << link.lastError().toStdString();
        ASSERT_TRUE(grivo::attente_controleur(link)) << "the controller never answered";
    }
    void upload() {
        for (const auto& [code, value] : kUpload)
            link.envoi_trame(code, value);
        link.envoi_trame("cp");
    }

    char exchange(const char* code, std::optional<double> argument = std::nullopt) {
        return grivo::test::exchange_reply(link, code, argument);
    }
    QString readValue() { return read_value(link); }
    // A "D" to a move: its value, then the host's second LF.
    QString lossValue() {
        const QString v = readValue();
        link.envoi_fin_ligne();
        return v;
    }

    // An EEPROM read: the next character is the byte, whatever it is.
    int readEeprom(int address) {
        link.envoi_trame("NU");
        link.envoi_trame("rd", address);
        link.effacement_reponses(all_replies);
        Deadline limit(board_wait_limit_ms);
        if (!link.attente_reponse(all_replies, limit.flag()) || limit.expired()) return -1;
        const char c = reply_of(link.state());
        link.envoi_fin_ligne();
        return static_cast<unsigned char>(c);
    }

    PulseTrain lastTrain(int count) {
        EXPECT_TRUE(board.waitForPulseTrains(count))
            << "pulse trains: " << board.pulseTrains().size();
        const QStringList t = board.pulseTrains();
        return t.size() >= count ? pulse_train(t[count - 1]) : PulseTrain{};
    }

    AvrBoardProcess board;
    MachineLink link{std::make_unique<grivo::SerialLine>(board.folder())};
};

// The raw line to a board, without the program's link: bytes written, bytes read back.
class RawPort {
public:
    explicit RawPort(const QString& path, speed_t speed = B57600) {
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
            cfmakeraw(&t);
            cfsetispeed(&t, speed);
            cfsetospeed(&t, speed);
            tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~RawPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool write(const QByteArray& b) { return ::write(fd_, b.constData(), b.size()) == b.size(); }
    // Everything that came within `ms`.
    QByteArray readFor(int ms) {
        QByteArray out;
        Deadline limit(ms);
        while (!limit.expired()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buf[64];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0) out.append(buf, n);
            }
            QCoreApplication::processEvents();
        }
        return out;
    }
    // What has come once at least `count` bytes have, or `ms` have passed.
    QByteArray readUntil(int count, int ms) {
        QByteArray out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[64];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) out.append(buf, n);
        }
        return out;
    }

private:
    int fd_ = -1;
};

} // namespace grivo::test
