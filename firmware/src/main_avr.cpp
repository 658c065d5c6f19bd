// The firmware on the ATmega328P at 16 MHz: the board's pins, the UART at 57,600 baud 8N1 with
// interrupt-driven receive and send queues, Timer1 running the motion planner, Timer0 reading
// the sensors and counting milliseconds, the EEPROM, the watchdog, and the main loop that feeds
// received frames to the controller. Between events the main loop sleeps (idle mode); Timer0
// wakes it every 252 µs.
#include "controller.h"
#include "motion.h"
#include "protocol.h"
#include "ring.h"
#include "sensors.h"

#include <avr/eeprom.h>
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <avr/wdt.h>
#include <util/atomic.h>

namespace {

// Outputs on port D: X step PD2, X direction PD3, X half step PD4, Y step PD5, Y direction PD6
// (motion bits 0..4 shifted by 2), drivers enable PD7 (low = enabled); punch PB0; LED PB5.
// Inputs on port C with pull-ups: punch down PC0, punch up PC1, linear (X origin) PC2,
// rotary PC3, spare PC4 (the motion input bits 0..4). PC5, pulled up, is the Y disk's strap:
// tied to ground, a disk on the Y motor is wired to PC4.
constexpr uint8_t port_d_motion = 0x7C;
constexpr uint8_t enable_bit = 1 << PD7;
constexpr uint8_t punch_bit = 1 << PB0;
constexpr uint8_t led_bit = 1 << PB5;
constexpr uint8_t y_disk_strap = 1 << PC5;

constexpr uint32_t ticks_per_us = 2;        // Timer1 at 16 MHz / 8
constexpr uint16_t max_chunk_ticks = 30000; // keeps compare distances below half the counter
// An edge due sooner than this after the one before is waited for inside the interrupt: no
// interrupt could be entered and left in time for it.
constexpr uint32_t short_delay_us = 40;
constexpr uint8_t samples_per_ms = 4;  // Timer0 every 252 µs
constexpr uint16_t send_limit_ms = 50; // a full send queue empties in 11 ms

fw::Ring<64> received;
fw::Ring<64> to_send;
// Two planners on Timer1: the first (compare A) runs every command; the second (compare B) the
// streamed mode's advances, beside the head's moves. Each writes only its own outputs.
fw::Motion motion;
fw::Motion motion_y;
volatile bool motion_over = false;
volatile bool motion_y_over = false;
uint32_t pending_ticks = 0; // left of the delay in progress; Timer1 interrupt and atomic code
uint32_t pending_y_ticks = 0;
// The first planner is computing its next edge (interrupts on): the second's computing waits
// for it, so that it never makes the head's next edge late.
volatile bool main_computing = false;
bool y_deferred = false; // the second planner's edge is written, its next one not computed yet
uint16_t y_due = 0;      // ... the time that edge was due
volatile uint8_t last_outputs = 0;   // the first planner's
volatile uint8_t last_y_outputs = 0; // the second's
volatile bool hold_enable = false;   // a group is open or commands wait: drivers stay enabled
// The sensors read by Timer0, believed after four equal readings (about 1 ms).
fw::InputFilter<4> believed;
volatile uint8_t believed_inputs = 0;
volatile uint16_t ms_counter = 0;
uint8_t samples = 0;
bool y_disk_wired = false; // the strap read once at start

uint8_t read_inputs() {
    return PINC & fw::inputs_mask;
}

uint16_t now_ms() {
    uint16_t t;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
        t = ms_counter;
    }
    return t;
}

// Writes the outputs `o` of one planner: the bits it owns, and the drivers' enable, on while
// either planner, an open group or a waiting command wants it.
inline __attribute__((always_inline)) void write_outputs(uint8_t o, uint8_t owned, uint8_t other) {
    const uint8_t mine = static_cast<uint8_t>((owned << 2) & port_d_motion);
    uint8_t d = static_cast<uint8_t>((PORTD & ~(mine | enable_bit)) | ((o << 2) & mine));
    if (!((o | other) & fw::out_enable) && !hold_enable) d |= enable_bit;
    PORTD = d;
    if (owned & fw::out_punch) {
        if (o & fw::out_punch)
            PORTB |= punch_bit;
        else
            PORTB &= static_cast<uint8_t>(~punch_bit);
    }
}

inline __attribute__((always_inline)) void write_main() {
    const uint8_t o = motion.edge();
    write_outputs(o, motion.owned(), last_y_outputs);
    last_outputs = o;
}

inline __attribute__((always_inline)) void write_y() {
    const uint8_t o = motion_y.edge();
    write_outputs(o, motion_y.owned(), last_outputs);
    last_y_outputs = o;
}

// Sets the next compare of the delay in progress, `base` being the time it counts from.
inline __attribute__((always_inline)) void program_next(volatile uint16_t& ocr, uint32_t& pending,
                                                        uint16_t base) {
    const uint16_t t = pending > max_chunk_ticks ? max_chunk_ticks : static_cast<uint16_t>(pending);
    pending -= t;
    const uint16_t next = static_cast<uint16_t>(base + t);
    ocr = next;
    // An edge already due (a late interrupt) is run as soon as possible, not a wrap later.
    if (static_cast<int16_t>(next - TCNT1) < 4) ocr = static_cast<uint16_t>(TCNT1 + 4);
}

// The command is over: its last edge now, and no more interrupts.
void over() {
    write_main();
    TIMSK1 &= static_cast<uint8_t>(~(1 << OCIE1A));
    motion_over = true;
}

void over_y() {
    write_y();
    TIMSK1 &= static_cast<uint8_t>(~(1 << OCIE1B));
    motion_y_over = true;
}

class AvrBoard final : public fw::Board {
public:
    // Waits while the send queue is full (the send interrupt empties it), but not for ever: a
    // byte that finds it still full after send_limit_ms is dropped rather than hang the loop.
    void send(const char* bytes, uint8_t count) override {
        for (uint8_t i = 0; i < count; ++i) {
            if (!to_send.push_within(static_cast<uint8_t>(bytes[i]), now_ms, send_limit_ms)) return;
            UCSR0B |= 1 << UDRIE0;
        }
    }
    uint8_t inputs() override { return believed_inputs; }
    uint8_t sensors_now() override { return read_inputs(); }
    void run(const fw::Command& c, const fw::Params& p) override {
        ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
            motion_over = false;
            if (!motion.start(c, p, believed_inputs)) {
                over();
                return;
            }
            write_main();
            const uint32_t next = motion.step(read_inputs());
            if (!next) {
                over();
                return;
            }
            TIFR1 = 1 << OCF1A;
            pending_ticks = next * ticks_per_us;
            program_next(OCR1A, pending_ticks, TCNT1);
            TIMSK1 |= 1 << OCIE1A;
        }
    }
    bool finished(fw::Outcome& outcome, uint32_t& value) override {
        bool done = false;
        ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
            done = motion_over;
            if (done) {
                motion_over = false;
                outcome = motion.outcome();
                value = motion.value();
            }
        }
        return done;
    }
    // Along its ramp, the command goes on under Timer1 to its end; otherwise it is over now.
    bool stop() override {
        bool running = false;
        ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
            running = TIMSK1 & (1 << OCIE1A);
            if (running && motion.stop()) {
                TIMSK1 &= static_cast<uint8_t>(~(1 << OCIE1A));
                pending_ticks = 0;
                write_main();
                motion_over = true;
            }
        }
        return running;
    }
    void run_y(const fw::Command& c, const fw::Params& p) override {
        ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
            motion_y_over = false;
            y_deferred = false;
            // Right after a stroke the slower filter may not show the punch at rest yet.
            uint8_t in = believed_inputs;
            if (motion.rest_seen()) in |= fw::in_punch_up;
            if (!motion_y.start(c, p, in)) {
                over_y();
                return;
            }
            write_y();
            const uint32_t next = motion_y.step(read_inputs());
            if (!next) {
                over_y();
                return;
            }
            TIFR1 = 1 << OCF1B;
            pending_y_ticks = next * ticks_per_us;
            program_next(OCR1B, pending_y_ticks, TCNT1);
            TIMSK1 |= 1 << OCIE1B;
        }
    }
    bool finished_y(fw::Outcome& outcome, uint32_t& value) override {
        bool done = false;
        ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
            done = motion_y_over;
            if (done) {
                motion_y_over = false;
                outcome = motion_y.outcome();
                value = motion_y.value();
            }
        }
        return done;
    }
    bool stop_y() override {
        bool running = false;
        ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
            running = TIMSK1 & (1 << OCIE1B);
            if (running && motion_y.stop()) {
                TIMSK1 &= static_cast<uint8_t>(~(1 << OCIE1B));
                pending_y_ticks = 0;
                y_deferred = false;
                write_y();
                motion_y_over = true;
            }
        }
        return running;
    }
    uint8_t eeprom_read(uint16_t address) override {
        return eeprom_read_byte(reinterpret_cast<const uint8_t*>(address));
    }
    void eeprom_write(uint16_t address, uint8_t value) override {
        eeprom_update_byte(reinterpret_cast<uint8_t*>(address), value);
        eeprom_busy_wait();
    }
    bool y_disk() override { return y_disk_wired; }
};

AvrBoard board;
fw::Controller controller(board);
fw::FrameReader reader;

void setup() {
    // INT0 and INT1 (PD2, PD3) are unused: edge mode rather than the low-level default, which a
    // simulator has to watch at every cycle while those outputs are low.
    EICRA = (1 << ISC11) | (1 << ISC10) | (1 << ISC01) | (1 << ISC00);
    PORTD |= enable_bit; // drivers off until a command or a group needs them
    DDRD |= port_d_motion | enable_bit;
    DDRB |= punch_bit | led_bit;
    DDRC &= static_cast<uint8_t>(~(fw::inputs_mask | y_disk_strap));
    PORTC |= fw::inputs_mask | y_disk_strap;

    UBRR0 = 34; // 57,600 baud with U2X0 at 16 MHz (-0.8 %)
    UCSR0A = 1 << U2X0;
    UCSR0C = (1 << UCSZ01) | (1 << UCSZ00); // 8N1
    UCSR0B = (1 << RXEN0) | (1 << TXEN0) | (1 << RXCIE0);

    TCCR1A = 0;
    TCCR1B = 1 << CS11; // free-running at 2 MHz; compare A schedules the motion edges

    TCCR0A = 1 << WGM01; // CTC: 16 MHz / 64 / 63 = a sensor reading every 252 µs
    OCR0A = 62;
    TCCR0B = (1 << CS01) | (1 << CS00);
    TIMSK0 = 1 << OCIE0A;

    set_sleep_mode(SLEEP_MODE_IDLE);

    // The pull-ups have settled by now: what the sensors read is what they are.
    believed = fw::InputFilter<4>(read_inputs());
    believed_inputs = believed.believed();
    y_disk_wired = !(PINC & y_disk_strap);

    wdt_enable(WDTO_500MS);
}

// Drivers enabled while a group is open or a command waits or runs; the LED shows the group.
// The ports are written only on a change.
void show_state() {
    const bool hold = controller.group_open() || controller.busy();
    const bool lit = controller.group_open();
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
        const bool enabled = hold || ((last_outputs | last_y_outputs) & fw::out_enable);
        if (hold == hold_enable && enabled == !(PORTD & enable_bit) && lit == !!(PORTB & led_bit))
            return;
        hold_enable = hold;
        if (enabled)
            PORTD &= static_cast<uint8_t>(~enable_bit);
        else
            PORTD |= enable_bit;
        if (lit)
            PORTB |= led_bit;
        else
            PORTB &= static_cast<uint8_t>(~led_bit);
    }
}

// Sleeps until the next interrupt unless a byte or the end of a command already waits.
// Interrupts are enabled by the instruction right before SLEEP, so one that comes in between
// still wakes it.
void sleep_until_event() {
    cli();
    if (received.empty() && !motion_over && !motion_y_over) {
        sleep_enable();
        sei();
        sleep_cpu();
        sleep_disable();
    }
    sei();
}

} // namespace

// A watchdog reset leaves the watchdog running: stop it before anything else, and clear the
// reset cause so that the next reset reads its own.
extern "C" void early_init() __attribute__((naked, used, section(".init3")));
extern "C" void early_init() {
    MCUSR = 0;
    wdt_disable();
}

// The edge computed at the interrupt before is written first, at the same latency every time;
// then the one after it is computed, with interrupts on, so that the advance's edges (compare
// B) never wait for it. The next compare counts from the time this edge was due, not from when
// it came, so that a late edge never lengthens the periods after it. An edge due within
// short_delay_us is waited for here and written in turn.
ISR(TIMER1_COMPA_vect) {
    if (pending_ticks) {
        program_next(OCR1A, pending_ticks, OCR1A);
        return;
    }
    uint16_t due = OCR1A;
    // How late this interrupt began: the edges waited for here come as late, so that every
    // edge keeps its place.
    const uint16_t late = static_cast<uint16_t>(TCNT1 - due);
    for (;;) {
        write_main();
        main_computing = true;
        sei();
        const uint32_t next = motion.step(read_inputs());
        cli();
        main_computing = false;
        if (!next) {
            over();
            return;
        }
        if (next >= short_delay_us) {
            pending_ticks = next * ticks_per_us;
            program_next(OCR1A, pending_ticks, due);
            return;
        }
        due = static_cast<uint16_t>(due + next * ticks_per_us);
        const uint16_t write_at = static_cast<uint16_t>(due + late);
        while (static_cast<int16_t>(TCNT1 - write_at) < 0) {
        }
    }
}

// The advance beside the head's moves: its edge written first, then the next one computed with
// interrupts on, so that the head's edges (compare A) never wait for it either, and never
// inside the head's own computing, so that its next edge is never made late by it. A Y edge has no
// part shorter than 50 µs (half a period of at least 100 µs) and its set-up times are minimums: one
// due already is written as soon as the timer gives it, and the next counts from its due time.
ISR(TIMER1_COMPB_vect) {
    if (pending_y_ticks) {
        program_next(OCR1B, pending_y_ticks, OCR1B);
        return;
    }
    if (!y_deferred) {
        y_due = OCR1B;
        write_y();
    }
    // The head's planner is computing (this interrupt came inside it): this one computes once
    // it is done, looked at again in 20 µs. The next Y edge is further than that.
    if (main_computing) {
        y_deferred = true;
        OCR1B = static_cast<uint16_t>(TCNT1 + 40);
        return;
    }
    y_deferred = false;
    sei();
    const uint32_t next = motion_y.step(read_inputs());
    cli();
    if (!next) {
        over_y();
        return;
    }
    pending_y_ticks = next * ticks_per_us;
    program_next(OCR1B, pending_y_ticks, y_due);
}

// Interruptible: the motion's edges go first. (Its flag is cleared on entry, and it shares
// nothing with the Timer1 interrupt.) The UART's interrupts are short and stay as they are: the
// flag each clears is cleared by reading or writing UDR0, inside.
ISR(TIMER0_COMPA_vect, ISR_NOBLOCK) {
    believed.read(read_inputs());
    believed_inputs = believed.believed();
    if (++samples == samples_per_ms) {
        samples = 0;
        ++ms_counter;
    }
}

ISR(USART_RX_vect) {
    const uint8_t status = UCSR0A;
    const uint8_t b = UDR0;
    if (!(status & (1 << FE0))) received.push(b);
}

ISR(USART_UDRE_vect) {
    if (to_send.empty())
        UCSR0B &= static_cast<uint8_t>(~(1 << UDRIE0));
    else
        UDR0 = to_send.pop();
}

int main() {
    setup();
    sei();
    for (;;) {
        wdt_reset();
        const uint16_t now = now_ms();
        while (!received.empty()) {
            controller.heard(now);
            if (reader.feed(received.pop(), now)) controller.on_frame(reader.frame());
        }
        reader.expire(now);
        controller.poll();
        controller.watch_line(now);
        show_state();
        sleep_until_event();
    }
}
