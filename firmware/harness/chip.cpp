#include "chip.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

extern "C" {
#include <avr_eeprom.h>
#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_cycle_timers.h>
#include <sim_io.h>
}

namespace grivo::avr {

namespace {

constexpr std::uint16_t mcusr = 0x54; // data address of MCUSR
// Data addresses of the UART's registers, and the bits the harness reads.
constexpr std::uint16_t ucsr0a = 0xC0;
constexpr std::uint16_t ucsr0b = 0xC1;
constexpr std::uint16_t ucsr0c = 0xC2;
constexpr std::uint16_t ubrr0l = 0xC4;
constexpr std::uint16_t ubrr0h = 0xC5;
constexpr std::uint8_t u2x0 = 1 << 1;
constexpr std::uint8_t rxen0 = 1 << 4;
constexpr std::uint8_t porf = 1 << 0;
constexpr std::uint8_t extrf = 1 << 1;

// simavr's messages: its errors on standard error, the rest (traces, console) dropped, so
// that standard output carries only the harness's own ready line.
void quiet_logger(avr_t*, const int level, const char* format, va_list ap) {
    if (level > LOG_ERROR) return;
    std::fputs("grivo-avr: simavr: ", stderr);
    std::vfprintf(stderr, format, ap);
}

void no_sleep(avr_t*, avr_cycle_count_t) {} // the harness paces the chip itself

// A sleeping chip jumps to its next timer event; this one, at the end of each run, keeps the
// jump within the run (a program may sleep until a watchdog a second away).
avr_cycle_count_t run_over(avr_t*, avr_cycle_count_t, void*) {
    return 0;
}

std::uint16_t pin_register(char port) {
    switch (port) {
    case 'B':
        return 0x23;
    case 'C':
        return 0x26;
    default:
        return 0x29;
    }
}

// The chip whose resets are watched (one per process): simavr's reset hook has no parameter.
Chip* watched_chip = nullptr;
void (*mcu_reset)(avr_t*) = nullptr;

avr_irq_t* uart_irq(avr_t* avr, int which) {
    return avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), which);
}

} // namespace

Chip::Chip() {
    avr_global_logger_set(quiet_logger);
    avr_ = avr_make_mcu_by_name("atmega328p");
    if (!avr_) return;
    avr_init(avr_);
    avr_->frequency = frequency;
    avr_->sleep = no_sleep;
    avr_->log = LOG_ERROR;
    // Resets from inside (the watchdog) clear the registers too: the hook notes them.
    watched_chip = this;
    mcu_reset = avr_->reset;
    avr_->reset = [](avr_t* avr) {
        if (mcu_reset) mcu_reset(avr);
        if (watched_chip) watched_chip->reset_seen_ = true;
    };
    avr_irq_register_notify(uart_irq(avr_, UART_IRQ_OUTPUT), uart_output, this);
    // simavr's UART, to see how many received bytes wait in it.
    for (avr_io_t* io = avr_->io_port; io; io = io->next)
        if (io->kind && std::string_view(io->kind) == "uart")
            uart_ = reinterpret_cast<avr_uart_t*>(io);
    after_reset();
}

Chip::~Chip() {
    if (watched_chip == this) watched_chip = nullptr;
    for (Watch* w : watches_)
        delete w;
}

std::vector<std::uint8_t> Chip::flash() const {
    return std::vector<std::uint8_t>(avr_->flash, avr_->flash + flash_size);
}

void Chip::set_flash(const std::vector<std::uint8_t>& image) {
    std::memset(avr_->flash, 0xFF, flash_size);
    std::memcpy(avr_->flash, image.data(), std::min<std::size_t>(image.size(), flash_size));
    avr_->codeend = avr_->flashend;
}

void Chip::set_reset_address(std::uint32_t address) {
    reset_address_ = address;
    avr_->reset_pc = address;
}

bool Chip::in_boot_section() const {
    return reset_address_ != 0 && avr_->pc >= reset_address_;
}

void Chip::reset(ResetCause cause) {
    ++resets_;
    avr_reset(avr_);
    reset_seen_ = false;
    avr_->pc = reset_address_;
    avr_->data[mcusr] |= cause == ResetCause::PowerOn ? porf : extrf;
    after_reset();
}

// Registers are cleared by a reset: the UART's options and the pins the outside drives are
// set again.
void Chip::after_reset() {
    std::uint32_t flags = 0; // no sleeping inside simavr's UART: the harness paces
    avr_ioctl(avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    for (const Drive& d : drives_)
        apply_drive(d, true);
}

std::uint64_t Chip::cycles() const {
    return avr_->cycle;
}

void Chip::run(std::uint64_t n) {
    const std::uint64_t target = cycles() + n;
    avr_cycle_timer_register(avr_, n, run_over, nullptr);
    while (cycles() < target) {
        const int state = avr_run(avr_);
        if (reset_seen_) { // the watchdog reset the chip
            reset_seen_ = false;
            ++resets_;
            after_reset();
        }
        if (state == cpu_Done || state == cpu_Crashed) {
            // A chip whose program ran off its code or slept with interrupts off: like a
            // brown-out, it starts again.
            reset(ResetCause::PowerOn);
        }
    }
}

void Chip::watch_port(char port, std::function<void(int, bool)> handler) {
    handlers_.push_back(std::move(handler));
    handler_ports_.push_back(port);
    for (int pin = 0; pin < 8; ++pin) {
        Watch* w = new Watch{this, port, pin};
        watches_.push_back(w);
        avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ(port), pin),
                                output_changed, w);
    }
}

void Chip::output_changed(avr_irq_t*, std::uint32_t value, void* param) {
    const Watch* w = static_cast<const Watch*>(param);
    Chip* c = w->chip;
    for (std::size_t i = 0; i < c->handlers_.size(); ++i)
        if (c->handler_ports_[i] == w->port) c->handlers_[i](w->pin, (value & 0xFF) != 0);
}

void Chip::drive_inputs(char port, std::uint8_t mask, std::uint8_t levels) {
    auto it = std::find_if(drives_.begin(), drives_.end(),
                           [&](const Drive& d) { return d.port == port && d.mask == mask; });
    if (it == drives_.end()) {
        drives_.push_back({port, mask, static_cast<std::uint8_t>(~levels)});
        it = drives_.end() - 1;
    }
    if (it->levels == levels) return;
    it->levels = levels;
    apply_drive(*it, false);
}

void Chip::apply_drive(const Drive& d, bool force) {
    avr_ioport_external_t ext{};
    ext.name = static_cast<unsigned long>(d.port);
    ext.mask = d.mask;
    ext.value = d.levels;
    avr_ioctl(avr_, AVR_IOCTL_IOPORT_SET_EXTERNAL(d.port), &ext);
    for (int pin = 0; pin < 8; ++pin) {
        if (!(d.mask & (1 << pin))) continue;
        avr_irq_t* irq = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ(d.port), pin);
        const std::uint32_t level = (d.levels >> pin) & 1;
        if (force) avr_raise_irq(irq, !level);
        avr_raise_irq(irq, level);
    }
    std::uint8_t& pin_bits = avr_->data[pin_register(d.port)];
    pin_bits = static_cast<std::uint8_t>((pin_bits & ~d.mask) | (d.levels & d.mask));
}

bool Chip::uart_receiving() const {
    return avr_->data[ucsr0b] & rxen0;
}

std::size_t Chip::uart_unread() const {
    if (!uart_) return 0;
    const auto& f = uart_->input;
    return static_cast<std::size_t>((f.write + uart_fifo_fifo_size - f.read) &
                                    (uart_fifo_fifo_size - 1));
}

std::uint64_t Chip::uart_bit_cycles() const {
    const std::uint32_t ubrr = avr_->data[ubrr0l] | ((avr_->data[ubrr0h] & 0x0F) << 8);
    return (ubrr + 1ull) * ((avr_->data[ucsr0a] & u2x0) ? 8 : 16);
}

double Chip::uart_bit_us() const {
    return static_cast<double>(uart_bit_cycles()) / (frequency / 1'000'000);
}

void Chip::follow_uart_settings() {
    if (!uart_) return;
    const std::uint8_t b = avr_->data[ucsr0b];
    const std::uint8_t c = avr_->data[ucsr0c];
    static const int data_bits[] = {5, 6, 7, 8, 8, 8, 8, 9};
    const int size = ((b >> 2) & 1) << 2 | ((c >> 1) & 3);
    const int bits = 1 + data_bits[size] + (((c >> 4) & 3) ? 1 : 0) + ((c >> 3) & 1 ? 2 : 1);
    uart_->cycles_per_byte = uart_bit_cycles() * static_cast<std::uint64_t>(bits);
}

void Chip::uart_byte_in(std::uint8_t b) {
    avr_raise_irq(uart_irq(avr_, UART_IRQ_INPUT), b);
}

std::uint8_t Chip::data(std::uint16_t address) const {
    return avr_->data[address];
}

void Chip::uart_output(avr_irq_t*, std::uint32_t value, void* param) {
    Chip* c = static_cast<Chip*>(param);
    if (c->on_uart_byte) c->on_uart_byte(static_cast<std::uint8_t>(value));
}

std::vector<std::uint8_t> Chip::eeprom() const {
    std::vector<std::uint8_t> bytes(eeprom_size);
    avr_eeprom_desc_t d{bytes.data(), 0, eeprom_size};
    avr_ioctl(avr_, AVR_IOCTL_EEPROM_GET, &d);
    return bytes;
}

void Chip::set_eeprom(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> copy(bytes);
    copy.resize(eeprom_size, 0xFF);
    avr_eeprom_desc_t d{copy.data(), 0, eeprom_size};
    avr_ioctl(avr_, AVR_IOCTL_EEPROM_SET, &d);
}

} // namespace grivo::avr
