#pragma once
// The simulated ATmega328P at 16 MHz (simavr): program memory, resets with their cause, pins,
// the UART's two directions and the EEPROM. Time is counted in cycles since the chip was
// made; resets do not restart it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct avr_t;
struct avr_irq_t;
struct avr_uart_t;

namespace grivo::avr {

inline constexpr std::uint32_t flash_size = 32768;
inline constexpr std::uint32_t eeprom_size = 1024;
inline constexpr std::uint32_t frequency = 16'000'000;

enum class ResetCause { PowerOn, External };

class Chip {
public:
    Chip();
    ~Chip(); // frees nothing of simavr's: its stop functions are not relied upon
    Chip(const Chip&) = delete;
    Chip& operator=(const Chip&) = delete;

    bool ok() const { return avr_ != nullptr; }

    // Program memory, whole (32 KiB), as the chip holds it now (self-programming included).
    std::vector<std::uint8_t> flash() const;
    void set_flash(const std::vector<std::uint8_t>& image);
    // Resets start at this byte address (the fuse BOOTRST with its boot size), 0 by default.
    void set_reset_address(std::uint32_t address);
    std::uint32_t reset_address() const { return reset_address_; }
    // True while the program counter is at or above the reset address (in the bootloader).
    bool in_boot_section() const;

    // A reset as the reset pin or power-on makes it: registers cleared, the cause's flag set in
    // MCUSR, execution from the reset address.
    void reset(ResetCause cause);
    // Runs at least `cycles` cycles. A crashed or stopped program is restarted as at power-on.
    void run(std::uint64_t cycles);
    std::uint64_t cycles() const;
    double now_us() const { return static_cast<double>(cycles()) / (frequency / 1'000'000); }

    // Output pins: `handler(pin_bit, level)` for every change of port `port`'s output pins.
    void watch_port(char port, std::function<void(int pin, bool level)> handler);
    // Input levels of port `port`'s pins in `mask`, as the outside drives them.
    void drive_inputs(char port, std::uint8_t mask, std::uint8_t levels);

    // UART: bytes the program sends; a byte received, and what its receiver holds.
    std::function<void(std::uint8_t)> on_uart_byte;
    // The receiver is enabled (a byte coming while it is not is lost).
    bool uart_receiving() const;
    // Received bytes not read by the program yet.
    std::size_t uart_unread() const;
    // A byte whose stop bit has just come in.
    void uart_byte_in(std::uint8_t b);
    // The UART's bit time at the speed the program set (UBRR0, U2X0), µs.
    double uart_bit_us() const;
    // simavr's own byte time of the UART, by which it paces what the program receives and
    // sends, made that of the program's settings (simavr works it out when UBRR0 is written,
    // before the program sets U2X0, and with a parity bit always): call it now and then.
    void follow_uart_settings();

    // A register (its data address), as the program set it.
    std::uint8_t data(std::uint16_t address) const;
    // How many resets happened since the chip was made (the watchdog's and crashes' too).
    unsigned resets() const { return resets_; }

    std::vector<std::uint8_t> eeprom() const;
    void set_eeprom(const std::vector<std::uint8_t>& bytes);

private:
    struct Watch {
        Chip* chip;
        char port;
        int pin;
    };
    struct Drive {
        char port;
        std::uint8_t mask;
        std::uint8_t levels;
    };
    static void output_changed(avr_irq_t* irq, std::uint32_t value, void* param);
    static void uart_output(avr_irq_t* irq, std::uint32_t value, void* param);
    void apply_drive(const Drive& d, bool force);
    std::uint64_t uart_bit_cycles() const;
    void after_reset();

    avr_t* avr_ = nullptr;
    avr_uart_t* uart_ = nullptr;
    std::uint32_t reset_address_ = 0;
    bool reset_seen_ = false; // set by simavr's reset hook
    unsigned resets_ = 0;
    std::vector<Watch*> watches_;
    std::vector<std::function<void(int, bool)>> handlers_;
    std::vector<char> handler_ports_;
    std::vector<Drive> drives_;
};

} // namespace grivo::avr
