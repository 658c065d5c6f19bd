#include "board_server.h"

#include "chip.h"
#include "frame_splitter.h"
#include "machine_model.h"
#include "program_image.h"
#include "pty_line.h"
#include "sim_files.h"
#include "sync_watch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <utility>

namespace grivo::avr {

namespace {

using Clock = std::chrono::steady_clock;
using sim::FrameSplitter;
using sim::LineFile;

constexpr std::uint64_t cycles_per_us = frequency / 1'000'000;
constexpr std::uint64_t slice_cycles = 50 * cycles_per_us; // the model follows every 50 µs
constexpr int slices_per_turn = 20;                        // I/O and pacing every 1 ms
constexpr double max_lag_us = 100'000; // further behind the wall clock, the debt is dropped
constexpr int eeprom_check_turns = 10;
// A real board is reset by the DTR pulse that avrdude gives right after opening the port,
// 300 ms before its first sync request, so its bootloader is done blinking and answers that
// request in time. The harness sees the request only: it resets then and runs the chip ahead,
// unpaced, until the bootloader has answered (at most this long).
constexpr double boot_answer_limit_us = 2'000'000;

// Port D pins 2..6 and port B pin 0, in the order of the model's pins.
constexpr Pin port_d_pins[] = {Pin::XStep, Pin::XDir, Pin::XHalf, Pin::YStep, Pin::YDir};

bool is_x_move(const std::string& frame) {
    return frame.size() >= 2 && (frame[0] == 'M' || frame[0] == 'm') &&
           (frame[1] == 'X' || frame[1] == 'x');
}

class BoardServer {
public:
    BoardServer(const BoardOptions& options, int stop_fd)
        : options_(options), stop_fd_(stop_fd), model_(options.faults) {}
    int run();

private:
    bool prepare();
    bool load_memories();
    void wire_pins();
    void turn();
    void take_host_bytes();
    void deliver();
    void keep_images(bool at_end);
    void start_boot_session();
    void run_slice();
    bool pace();
    double wall_us() const {
        return std::chrono::duration<double, std::micro>(Clock::now() - started_).count();
    }
    int fail(const std::string& message);

    const BoardOptions& options_;
    int stop_fd_;
    Chip chip_;
    MachineModel model_;
    sim::PtyLine line_;
    sim::PortLink link_;
    LineFile journal_;
    LineFile book_;
    LineFile trains_;
    FrameSplitter splitter_;
    SyncWatch sync_;
    bool has_bootloader_ = false;
    // From the reset of a sync request until the bootloader hands over to the program: the
    // bytes are the programmer's, not frames.
    bool boot_session_ = false;
    bool handed_over_ = false;
    std::string to_host_;
    std::vector<std::uint8_t> saved_eeprom_;
    FlashImage saved_flash_;
    int turns_ = 0;
    Clock::time_point started_ = Clock::now();
    double sim_origin_us_ = 0; // simulated time matched with the start of the wall clock
    bool stop_ = false;
};

int BoardServer::fail(const std::string& message) {
    std::fprintf(stderr, "grivo-avr: %s\n", message.c_str());
    return 1;
}

bool BoardServer::load_memories() {
    std::string error;
    FlashImage image = erased_flash();
    bool found = false;
    if (!options_.flash.empty() &&
        !read_image_file(options_.flash, flash_size, image, found, error))
        return fail(error), false;
    std::uint32_t boot = 0;
    if (!options_.amorce.empty()) {
        FlashImage boot_image = found ? erased_flash() : image;
        std::uint32_t lowest = 0;
        if (!load_program(bootloader_path(options_.amorce), boot_image, lowest, error))
            return fail("chargeur : " + error), false;
        boot = boot_start_for(lowest);
        if (boot == 0) return fail("chargeur : il ne tient pas dans une section d'amorçage"), false;
        if (!found) image = boot_image;
        has_bootloader_ = true;
    }
    if (!found && !options_.firmware.empty()) {
        std::uint32_t lowest = 0;
        if (!load_program(options_.firmware, image, lowest, error)) return fail(error), false;
    }
    chip_.set_flash(image);
    chip_.set_reset_address(boot);
    saved_flash_ = image;

    std::vector<std::uint8_t> eeprom(eeprom_size, 0xFF);
    if (!options_.eeprom.empty() &&
        !read_image_file(options_.eeprom, eeprom_size, eeprom, found, error))
        return fail("EEPROM " + error), false;
    chip_.set_eeprom(eeprom);
    saved_eeprom_ = chip_.eeprom();
    return true;
}

void BoardServer::wire_pins() {
    chip_.watch_port('D', [this](int pin, bool level) {
        if (pin < 2 || pin > 6) return;
        model_.pin(port_d_pins[pin - 2], level, chip_.now_us());
        chip_.drive_inputs('C', 0x1F, model_.inputs());
    });
    chip_.watch_port('B', [this](int pin, bool level) {
        if (pin == 0) model_.pin(Pin::Punch, level, chip_.now_us());
    });
    chip_.on_uart_byte = [this](std::uint8_t b) { to_host_ += static_cast<char>(b); };
    chip_.drive_inputs('C', 0x1F, model_.inputs());
}

bool BoardServer::prepare() {
    if (!chip_.ok()) return fail("simavr ne connaît pas l'ATmega328P"), false;
    if (!load_memories()) return false;
    wire_pins();
    if (!journal_.open(options_.journal, LineFile::Mode::Truncate))
        return fail("journal " + options_.journal + " : " + std::strerror(errno)), false;
    if (!book_.open(options_.livre, LineFile::Mode::Append))
        return fail("livre " + options_.livre + " : " + std::strerror(errno)), false;
    if (!trains_.open(options_.impulsions, LineFile::Mode::Truncate))
        return fail("impulsions " + options_.impulsions + " : " + std::strerror(errno)), false;
    std::string error;
    if (!line_.open(error)) return fail(error), false;
    if (!link_.create(options_.dossier, options_.port, line_.slave_path(), error))
        return fail(error), false;
    chip_.reset(ResetCause::PowerOn);
    started_ = Clock::now();
    sim_origin_us_ = chip_.now_us();
    return true;
}

int BoardServer::run() {
    if (!prepare()) return 1;
    std::printf("grivo-avr: COM%d -> %s\n", options_.port, line_.slave_path().c_str());
    std::fflush(stdout);
    while (!stop_) {
        turn();
        if (!pace()) break;
    }
    keep_images(true);
    line_.close(); // the host sees the line drop before the link goes
    link_.remove();
    return 0;
}

void BoardServer::run_slice() {
    chip_.run(slice_cycles);
    model_.advance(chip_.now_us());
    chip_.drive_inputs('C', 0x1F, model_.inputs());
    if (boot_session_ && !chip_.in_boot_section()) {
        boot_session_ = false;
        handed_over_ = true;
        splitter_ = FrameSplitter{};
        sync_ = SyncWatch{};
    }
}

// One simulated millisecond: the chip in slices with the model following, then the line.
void BoardServer::turn() {
    for (int i = 0; i < slices_per_turn; ++i)
        run_slice();
    take_host_bytes();
    deliver();
    keep_images(false);
}

void BoardServer::take_host_bytes() {
    for (;;) {
        const std::string bytes = line_.read_available();
        if (bytes.empty()) return;
        std::vector<std::uint8_t> to_chip;
        for (const char c : bytes) {
            const auto b = static_cast<std::uint8_t>(c);
            if (has_bootloader_ && !boot_session_ && sync_.feed(b)) {
                // The programmer's first sync stands for the DTR pulse of a real board.
                to_chip.clear();
                start_boot_session();
                break;
            }
            to_chip.push_back(b);
            if (boot_session_) continue; // the programmer's bytes, not frames
            for (const std::string& frame : splitter_.feed(std::string_view(&c, 1))) {
                journal_.write_line(sim::journal_line(wall_us() / 1000.0, frame));
                if (is_x_move(frame)) model_.x_move_frame();
            }
        }
        chip_.uart_receive(to_chip);
    }
}

void BoardServer::start_boot_session() {
    chip_.uart_drop_pending();
    to_host_.clear();
    chip_.reset(ResetCause::External);
    boot_session_ = true;
    chip_.uart_receive({sync_first, sync_second});
    const double started = chip_.now_us();
    while (to_host_.size() < 2 && chip_.now_us() - started < boot_answer_limit_us)
        run_slice();
    sim_origin_us_ += chip_.now_us() - started; // the time run ahead is not waited for again
    deliver();
    // What the programmer sent meanwhile (more sync requests) came while the bootloader was
    // starting: a real receiver overruns and loses it. Answering it now, late, would put each
    // later answer one request behind.
    while (!line_.read_available().empty()) {
    }
}

// Holes before replies: a host that has the reply finds the hole in the book.
void BoardServer::deliver() {
    for (const ModelHole& h : model_.take_holes())
        book_.write_line(std::to_string(h.x) + " " + std::to_string(h.y));
    for (const std::string& t : model_.take_trains())
        trains_.write_line(t);
    if (!to_host_.empty()) {
        line_.write(to_host_);
        to_host_.clear();
    }
}

void BoardServer::keep_images(bool at_end) {
    if (!options_.eeprom.empty() && (at_end || ++turns_ % eeprom_check_turns == 0)) {
        std::vector<std::uint8_t> now = chip_.eeprom();
        if (now != saved_eeprom_) {
            if (sim::write_file_atomically(options_.eeprom, now.data(), now.size()))
                saved_eeprom_ = std::move(now);
            else
                fail("EEPROM " + options_.eeprom + " : " + std::strerror(errno));
        }
    }
    const bool handed_over = std::exchange(handed_over_, false);
    if (options_.flash.empty() || !(handed_over || at_end)) return;
    FlashImage now = chip_.flash();
    if (now == saved_flash_) return;
    if (sim::write_file_atomically(options_.flash, now.data(), now.size()))
        saved_flash_ = std::move(now);
    else
        fail("flash " + options_.flash + " : " + std::strerror(errno));
}

// Waits while the simulated clock is ahead of the wall clock, waking early for bytes from the
// host or a stop signal. False once a stop signal came.
bool BoardServer::pace() {
    double ahead = (chip_.now_us() - sim_origin_us_) - wall_us();
    if (ahead < -max_lag_us) { // a slow machine: go on from here rather than race to catch up
        sim_origin_us_ = chip_.now_us() - wall_us();
        ahead = 0;
    }
    const timespec limit =
        sim::timespec_of_ns(ahead > 0 ? static_cast<long long>(ahead * 1000) : 0);
    std::string why;
    switch (sim::wait_line_or_stop(line_.master_fd(), stop_fd_, &limit, why)) {
    case sim::LineWait::Stop:
        return false;
    case sim::LineWait::Failed:
        fail(why);
        return false;
    case sim::LineWait::Bytes:
    case sim::LineWait::Quiet:
        return true;
    }
    return true;
}

} // namespace

int run_board(const BoardOptions& options, int stop_signal_fd) {
    return BoardServer(options, stop_signal_fd).run();
}

} // namespace grivo::avr
