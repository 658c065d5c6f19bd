#pragma once
// The line to the host: a pseudo-terminal whose slave side plays the controller's serial port.
//
// The master stays with the simulator, non-blocking: a reply that finds the line full (nobody
// reading) is dropped instead of stopping the simulator. The simulator may keep one slave
// descriptor of its own, so that a host closing and reopening the port never hangs the line up;
// without it, the line shows when the host opens and closes the port.

#include <ctime>
#include <string>
#include <string_view>

namespace grivo::sim {

class PtyLine {
public:
    PtyLine() = default;
    ~PtyLine() { close(); }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    enum class Slave { Held, Left };
    // Creates the pseudo-terminal, raw at 57600 baud; false with `error` on failure. With
    // Slave::Left the slave side is closed again once set up: only the host opens it.
    bool open(std::string& error, Slave slave = Slave::Held);
    void close();

    // Slave::Left: the host has the slave side open now.
    bool host_open() const;
    // The host has set the line up raw (its own bytes are not echoed back).
    bool host_raw() const;
    // The host's speed, in bauds, as its port settings say now (57600 when they cannot be read
    // or name none).
    unsigned host_baud() const;

    int master_fd() const { return master_; }
    const std::string& slave_path() const { return slave_path_; }

    // The bytes the host wrote since the last read (possibly none).
    std::string read_available();
    // Sends to the host; what does not fit in the line now is dropped.
    void write(std::string_view bytes);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_path_;
};

// What a wait on the line and on the stop signal ended with.
enum class LineWait {
    Stop,   // the stop signal came (it was taken)
    Bytes,  // the host wrote
    Quiet,  // the time limit passed, or a signal interrupted the wait
    Failed, // the wait or the line failed; `why` says which
};

// Waits until the host writes on `line_fd`, a stop signal arrives on `stop_fd` (a signalfd) or
// `limit` passes (nullptr: no limit).
LineWait wait_line_or_stop(int line_fd, int stop_fd, const timespec* limit, std::string& why);

// A wait of `ns` nanoseconds as a timespec.
timespec timespec_of_ns(long long ns);

// The link <folder>/COM<n> to the slave device, made only once the line is ready and removed
// at the end (unless it was replaced by another in the meantime).
class PortLink {
public:
    PortLink() = default;
    ~PortLink() { remove(); }
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    // Creates the link, replacing a stale link of the same name; refuses to replace anything
    // that is not a link. False with `error` on failure.
    bool create(const std::string& folder, int n, const std::string& target, std::string& error);
    void remove();

private:
    std::string path_;
    std::string target_;
};

} // namespace grivo::sim
