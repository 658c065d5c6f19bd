#include "board_server.h"

#include "chip.h"
#include "machine_model.h"
#include "program_image.h"
#include "protocol.h"
#include "pty_line.h"
#include "serial_wire.h"
#include "sim_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace grivo::avr {

namespace {

using Clock = std::chrono::steady_clock;
using sim::LineFile;

constexpr std::uint64_t cycles_per_us = frequency / 1'000'000;
constexpr double slice_us = 50;        // the model follows at least this often
constexpr double turn_us = 1000;       // the line, the files and the pacing every simulated ms
constexpr double min_slice_us = 1;     // finer than this, the model waits for the next slice
constexpr double max_lag_us = 100'000; // further behind the wall clock, the debt is dropped
constexpr int eeprom_check_turns = 10;

// Data addresses of the registers of port C the harness reads.
constexpr std::uint16_t ddrc = 0x27;
constexpr std::uint16_t portc = 0x28;
constexpr std::uint8_t spare_bit = 1 << 4;
constexpr std::uint8_t y_disk_strap_bit = 1 << 5;

// Port D pins 2..7 and port B pin 0, in the order of the model's pins.
constexpr Pin port_d_pins[] = {Pin::XStep, Pin::XDir, Pin::XHalf,
                               Pin::YStep, Pin::YDir, Pin::Enable};

// A scripted restart comes this long after the move it interrupts was accepted.
constexpr double restart_delay_us = 2000;

bool is_x_move(std::uint16_t code) {
    return code == fw::code('M', 'X') || code == fw::code('M', 'x') || code == fw::code('m', 'X') ||
           code == fw::code('m', 'x');
}

class BoardServer {
public:
    BoardServer(const BoardOptions& options, int stop_fd)
        : options_(options), stop_fd_(stop_fd), model_(options.faults, options.model) {}
    int run();

private:
    bool prepare();
    bool load_memories();
    void wire_pins();
    void turn();
    void run_until(double t_us);
    void follow(double now_us);
    void watch_host();
    void follow_line_speeds();
    bool take_host_bytes();
    double reader_bit_us() const;
    void receive_due(double now_us);
    void firmware_read(std::uint8_t b, double now_us);
    void deliver();
    void keep_images(bool at_end);
    bool pace();
    double wall_us() const {
        return std::chrono::duration<double, std::micro>(Clock::now() - started_).count();
    }
    std::uint8_t inputs(double now_us) const;
    int fail(const std::string& message);

    const BoardOptions& options_;
    int stop_fd_;
    Chip chip_;
    MachineModel model_;
    sim::PtyLine line_;
    sim::PortLink link_;
    LineFile journal_;
    LineFile replies_;
    LineFile book_;
    LineFile trains_;
    LineFile motions_;
    bool has_bootloader_ = false;
    bool host_open_ = false;
    // The line both ways, each at its sender's speed, read at its receiver's; the bit times
    // the host set on its port and the program on the chip's UART.
    SerialWire to_chip_;
    SerialWire to_host_wire_;
    double host_bit_us_ = 1e6 / 57600;
    double chip_bit_us_ = 1e6 / 57600;
    // The frames the firmware reads from what its UART gave it: the journal and the faults'
    // counts are those of the frames it accepted.
    fw::FrameReader frames_;
    unsigned resets_seen_ = 0;
    int x_moves_ = 0;          // X moves accepted, for the scripted restart
    double restart_at_us_ = 0; // when the scripted restart comes (0: none waits)
    bool in_boot_ = false;
    bool handed_over_ = false;
    std::string to_host_;
    std::vector<std::uint8_t> saved_eeprom_;
    FlashImage saved_flash_;
    int turns_ = 0;
    Clock::time_point started_ = Clock::now();
    double sim_origin_us_ = 0; // simulated time matched with the start of the wall clock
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

// The spare input is the Y disk's when the machine has one; otherwise it is driven by nothing
// and reads high through its pull-up, when the program has it on, else low.
std::uint8_t BoardServer::inputs(double now_us) const {
    if (model_.options().y_disk_edges > 0) return model_.inputs(now_us);
    const bool pulled_up = (chip_.data(portc) & spare_bit) && !(chip_.data(ddrc) & spare_bit);
    return static_cast<std::uint8_t>(model_.inputs(now_us) | (pulled_up ? spare_bit : 0));
}

void BoardServer::wire_pins() {
    chip_.watch_port('D', [this](int pin, bool level) {
        if (pin < 2 || pin > 7) return;
        const Pin p = port_d_pins[pin - 2];
        // The drivers' enable input is active low.
        model_.pin(p, p == Pin::Enable ? !level : level, chip_.now_us());
        chip_.drive_inputs('C', 0x1F, inputs(chip_.now_us()));
    });
    chip_.watch_port('B', [this](int pin, bool level) {
        if (pin != 0) return;
        model_.pin(Pin::Punch, level, chip_.now_us());
        chip_.drive_inputs('C', 0x1F, inputs(chip_.now_us()));
    });
    // What the chip sends reaches the host as sent when their speeds agree, else as the host's
    // converter reads it at its own speed.
    chip_.on_uart_byte = [this](std::uint8_t b) {
        replies_.write_line(sim::journal_line(wall_us() / 1000.0, std::string(1, char(b))));
        if (speeds_agree(chip_bit_us_, host_bit_us_))
            to_host_ += static_cast<char>(b);
        else
            to_host_wire_.send(b, chip_.now_us(), chip_bit_us_, host_bit_us_);
    };
    chip_.drive_inputs('C', 0x1F, inputs(chip_.now_us()));
    // The Y disk's strap: PC5 tied to ground when the disk is wired, else high by its pull-up
    // (simavr has no pull-ups: the harness gives the level the program reads).
    chip_.drive_inputs('C', y_disk_strap_bit,
                       model_.options().y_disk_edges > 0 ? 0 : y_disk_strap_bit);
}

bool BoardServer::prepare() {
    if (!chip_.ok()) return fail("simavr ne connaît pas l'ATmega328P"), false;
    if (!load_memories()) return false;
    wire_pins();
    if (!journal_.open(options_.journal, LineFile::Mode::Truncate))
        return fail("journal " + options_.journal + " : " + std::strerror(errno)), false;
    if (!replies_.open(options_.reponses, LineFile::Mode::Truncate))
        return fail("reponses " + options_.reponses + " : " + std::strerror(errno)), false;
    if (!book_.open(options_.livre, LineFile::Mode::Append))
        return fail("livre " + options_.livre + " : " + std::strerror(errno)), false;
    if (!trains_.open(options_.impulsions, LineFile::Mode::Truncate))
        return fail("impulsions " + options_.impulsions + " : " + std::strerror(errno)), false;
    if (!motions_.open(options_.mouvements, LineFile::Mode::Truncate))
        return fail("mouvements " + options_.mouvements + " : " + std::strerror(errno)), false;
    std::string error;
    // The slave side stays with the host alone: its opening is the DTR edge of a real board.
    if (!line_.open(error, sim::PtyLine::Slave::Left)) return fail(error), false;
    if (!link_.create(options_.dossier, options_.port, line_.slave_path(), error))
        return fail(error), false;
    chip_.reset(ResetCause::PowerOn);
    resets_seen_ = chip_.resets();
    started_ = Clock::now();
    sim_origin_us_ = chip_.now_us();
    return true;
}

int BoardServer::run() {
    if (!prepare()) return 1;
    std::printf("grivo-avr: COM%d -> %s\n", options_.port, line_.slave_path().c_str());
    std::fflush(stdout);
    for (;;) {
        turn();
        if (!pace()) break;
    }
    keep_images(true);
    line_.close(); // the host sees the line drop before the link goes
    link_.remove();
    return 0;
}

// The machine follows the chip to `now_us`: the punch moves, the sensors change.
void BoardServer::follow(double now_us) {
    if (restart_at_us_ > 0 && now_us >= restart_at_us_) {
        restart_at_us_ = 0;
        chip_.reset(ResetCause::PowerOn);
    }
    model_.advance(now_us);
    chip_.drive_inputs('C', 0x1F, inputs(now_us));
    chip_.follow_uart_settings();
    chip_bit_us_ = chip_.uart_bit_us();
    receive_due(now_us);
    if (chip_.resets() != resets_seen_) { // a reset: the firmware reads frames afresh
        resets_seen_ = chip_.resets();
        frames_ = fw::FrameReader{};
    }
    const bool boot = chip_.in_boot_section();
    if (in_boot_ && !boot) handed_over_ = true;
    in_boot_ = boot;
}

// Runs the chip to `t_us` in pieces, each ending where the machine or the line changes.
void BoardServer::run_until(double t_us) {
    while (chip_.now_us() < t_us) {
        const double now = chip_.now_us();
        double end = std::min(t_us, now + slice_us);
        end = std::min(end, model_.next_change(now));
        end = std::min(end, to_chip_.next_due(reader_bit_us()));
        end = std::max(end, now + min_slice_us);
        chip_.run(static_cast<std::uint64_t>((end - now) * cycles_per_us));
        follow(chip_.now_us());
    }
}

// One simulated millisecond: the chip with the model following, then the line.
void BoardServer::turn() {
    run_until(chip_.now_us() + turn_us);
    frames_.expire(static_cast<std::uint16_t>(chip_.now_us() / 1000));
    watch_host();
    follow_line_speeds();
    take_host_bytes();
    deliver();
    keep_images(false);
}

// The host opening the port raises DTR: a real Uno or Nano restarts then, through its
// bootloader. Closing it does not reset it.
void BoardServer::watch_host() {
    const bool open = line_.host_open();
    if (open == host_open_) return;
    host_open_ = open;
    to_chip_.clear();
    to_host_wire_.clear();
    to_host_.clear();
    if (open && options_.reset_on_open) chip_.reset(ResetCause::External);
}

// The speed the host has set on its port, as its USB converter takes it from the driver (the
// chip's is followed with the chip, in follow()).
void BoardServer::follow_line_speeds() {
    host_bit_us_ = 1e6 / line_.host_baud();
}

// At the host's speed, read at the chip's: as sent when the two agree, never faster than the
// chip's receiver takes them; garbage when they do not.
bool BoardServer::take_host_bytes() {
    if (!host_open_) return false;
    bool any = false;
    for (;;) {
        const std::string bytes = line_.read_available();
        if (bytes.empty()) return any;
        any = true;
        for (const char c : bytes)
            to_chip_.send(static_cast<std::uint8_t>(c), chip_.now_us(), host_bit_us_, chip_bit_us_);
    }
}

// The chip's receiver reads at the speed the program set; while it is off (the chip in reset,
// a program that has not set it up yet) the bytes are lost, whatever its registers hold.
double BoardServer::reader_bit_us() const {
    return chip_.uart_receiving() ? chip_bit_us_ : host_bit_us_;
}

// The bytes the chip's receiver has read: into its receive buffer if it has room (its two
// bytes and the shift register), else lost as on the chip.
void BoardServer::receive_due(double now_us) {
    const std::size_t holds = static_cast<std::size_t>(options_.uart_buffer) + 1;
    while (const std::optional<WireByte> b = to_chip_.take(now_us, reader_bit_us())) {
        if (!chip_.uart_receiving() || chip_.uart_unread() >= holds) continue;
        chip_.uart_byte_in(b->value);
        if (!chip_.in_boot_section()) firmware_read(b->value, now_us);
    }
}

// What the firmware makes of the byte: the frames it accepts go to the journal, the X moves
// among them count for the scripted faults.
void BoardServer::firmware_read(std::uint8_t b, double now_us) {
    if (!frames_.feed(b, static_cast<std::uint16_t>(now_us / 1000))) return;
    const std::string_view frame(frames_.text(), frames_.length());
    journal_.write_line(sim::journal_line(wall_us() / 1000.0, frame));
    if (frames_.frame().lone_lf || !is_x_move(frames_.frame().code)) return;
    model_.x_move_frame();
    // A brown-out in the middle of the move: the head stops where it is.
    if (++x_moves_ == options_.reinitialisation) restart_at_us_ = now_us + restart_delay_us;
}

// Holes before replies: a host that has the reply finds the hole in the book. What the chip
// sends while the port is closed, or before the host has set its line up, goes nowhere.
void BoardServer::deliver() {
    for (const ModelHole& h : model_.take_holes())
        book_.write_line(std::to_string(h.x) + " " + std::to_string(h.y));
    for (const std::string& t : model_.take_trains())
        trains_.write_line(t);
    for (const std::string& m : model_.take_motions())
        motions_.write_line(m);
    while (const std::optional<WireByte> b = to_host_wire_.take(chip_.now_us(), host_bit_us_))
        to_host_ += static_cast<char>(b->value);
    if (to_host_.empty()) return;
    if (host_open_ && line_.host_raw()) line_.write(to_host_);
    to_host_.clear();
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
    const bool handed_over = std::exchange(handed_over_, false) && has_bootloader_;
    if (options_.flash.empty() || !(handed_over || at_end)) return;
    FlashImage now = chip_.flash();
    if (now == saved_flash_) return;
    if (sim::write_file_atomically(options_.flash, now.data(), now.size()))
        saved_flash_ = std::move(now);
    else
        fail("flash " + options_.flash + " : " + std::strerror(errno));
}

// Waits while the simulated clock is ahead of the wall clock, taking the host's bytes as they
// come (onto the wire, at the simulated time), so that a host that keeps writing never makes
// the board run faster than real time. False once a stop signal came. While the port is
// closed only the time and the signal can wake it (the line itself reads hung up).
bool BoardServer::pace() {
    for (;;) {
        double ahead = (chip_.now_us() - sim_origin_us_) - wall_us();
        if (ahead < -max_lag_us) { // a slow machine: go on from here rather than race to catch up
            sim_origin_us_ = chip_.now_us() - wall_us();
            ahead = 0;
        }
        const timespec limit =
            sim::timespec_of_ns(ahead > 0 ? static_cast<long long>(ahead * 1000) : 0);
        std::string why;
        switch (
            sim::wait_line_or_stop(host_open_ ? line_.master_fd() : -1, stop_fd_, &limit, why)) {
        case sim::LineWait::Stop:
            return false;
        case sim::LineWait::Failed:
            fail(why);
            return false;
        case sim::LineWait::Bytes:
            // Nothing to read: the host closed the port, which the next turn sees.
            if (ahead <= 0 || !take_host_bytes()) return true;
            break;
        case sim::LineWait::Quiet:
            return true;
        }
    }
}

} // namespace

int run_board(const BoardOptions& options, int stop_signal_fd) {
    return BoardServer(options, stop_signal_fd).run();
}

} // namespace grivo::avr
