#pragma once
// A pseudo-terminal offered as port COM<n> of a temporary ports folder, whose controller side is
// the test itself: it reads what the host sent and answers what it likes, or nothing.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace grivo::test {

class BarePort {
public:
    explicit BarePort(int n = 1) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const QString link = folder_.path() + QString("/COM%1").arg(n);
        ok_ = symlink(ptsname(master_), link.toLocal8Bit().constData()) == 0;
    }
    ~BarePort() {
        if (master_ >= 0) ::close(master_);
    }
    BarePort(const BarePort&) = delete;
    BarePort& operator=(const BarePort&) = delete;

    bool ok() const { return ok_; }
    QString folder() const { return folder_.path(); }
    // Bytes from the controller side, all in one write.
    bool write(const char* bytes) {
        const ssize_t n = static_cast<ssize_t>(strlen(bytes));
        return ::write(master_, bytes, n) == n;
    }
    // What the host sent and is waiting there now (nothing waits for more).
    QByteArray readAvailable() {
        QByteArray out;
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, n);
        }
        return out;
    }

private:
    QTemporaryDir folder_;
    int master_ = -1;
    bool ok_ = false;
};

} // namespace grivo::test
