#include "server.h"

#include "line_service.h"
#include "pty_line.h"
#include "sim_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace grivo::sim {

namespace {

using Clock = std::chrono::steady_clock;

class Server : private LineOutput {
public:
    Server(const SimOptions& options, int stop_fd)
        : options_(options), stop_fd_(stop_fd), service_(options.machine, *this) {}

    int run();

private:
    double now_ms() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
    }
    // Waits for bytes, a stop signal or the end of the running command; false to stop.
    bool wait_and_serve();
    int fail(const std::string& message);

    // The book line of a hole is written before its reply, so a host that has the reply finds
    // the hole in the book; the EEPROM image, slower to save, after the reply.
    void frame_received(double ms, std::string_view frame) override {
        journal_.write_line(journal_line(ms, frame));
    }
    void hole_punched(const Hole& hole) override { book_.write_line(book_line(hole)); }
    void send(std::string_view bytes) override {
        replies_.write_line(journal_line(now_ms(), bytes));
        line_.write(bytes);
    }
    void eeprom_written(const EepromImage& image) override;

    const SimOptions& options_;
    int stop_fd_;
    Clock::time_point started_ = Clock::now();
    LineService service_;
    PtyLine line_;
    PortLink link_;
    LineFile journal_;
    LineFile replies_;
    LineFile book_;
};

int Server::fail(const std::string& message) {
    std::fprintf(stderr, "grivo-sim: %s\n", message.c_str());
    return 1;
}

int Server::run() {
    std::string error;
    if (!journal_.open(options_.journal, LineFile::Mode::Truncate))
        return fail("journal " + options_.journal + " : " + std::strerror(errno));
    if (!replies_.open(options_.reponses, LineFile::Mode::Truncate))
        return fail("reponses " + options_.reponses + " : " + std::strerror(errno));
    if (!book_.open(options_.livre, LineFile::Mode::Append))
        return fail("livre " + options_.livre + " : " + std::strerror(errno));
    if (!line_.open(error)) return fail(error);
    if (!link_.create(options_.dossier, options_.port, line_.slave_path(), error))
        return fail(error);
    std::printf("grivo-sim: COM%d -> %s\n", options_.port, line_.slave_path().c_str());
    std::fflush(stdout);

    while (wait_and_serve()) {
    }
    // Closing the master first: the host sees the line drop before the link goes.
    line_.close();
    link_.remove();
    return 0;
}

bool Server::wait_and_serve() {
    timespec limit{};
    timespec* timeout = nullptr;
    if (const auto deadline = service_.next_deadline()) {
        // At most an hour at a time: a far deadline is simply waited for in several turns.
        const double wait_ms = std::clamp(*deadline - now_ms(), 0.0, 3.6e6);
        limit = timespec_of_ns(static_cast<long long>(std::ceil(wait_ms * 1e6)));
        timeout = &limit;
    }
    std::string why;
    switch (wait_line_or_stop(line_.master_fd(), stop_fd_, timeout, why)) {
    case LineWait::Stop:
        return false;
    case LineWait::Failed:
        fail(why);
        return false;
    case LineWait::Bytes:
        service_.receive(line_.read_available(), now_ms());
        if (service_.line_dropped()) return false;
        break;
    case LineWait::Quiet:
        break;
    }
    service_.advance(now_ms());
    return true;
}

void Server::eeprom_written(const EepromImage& image) {
    if (!options_.eeprom.empty() && !save_eeprom(options_.eeprom, image))
        fail("EEPROM " + options_.eeprom + " : " + std::strerror(errno));
}

} // namespace

int run_server(const SimOptions& options, int stop_signal_fd) {
    return Server(options, stop_signal_fd).run();
}

} // namespace grivo::sim
