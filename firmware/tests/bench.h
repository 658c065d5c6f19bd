#pragma once
// A test bench for the firmware's logic on the host: the motion planner stepped in simulated
// time against the harness's machine model (the same model grivo-avr puts on the chip's
// pins), behind the Board interface the controller uses, with the sensors read every 252 µs as
// the board's Timer0 reads them. Every output change is recorded.

#include "controller.h"
#include "machine_model.h"
#include "motion.h"
#include "sensors.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace fw::test {

struct Edge {
    double t_us;
    grivo::avr::Pin pin;
    bool level;
};

// A model as a bench uses it by default: options as given, but no glitch or bounce unless the
// test asks for them.
inline grivo::avr::ModelOptions quiet_sensors(grivo::avr::ModelOptions o = {}) {
    o.bounce_us = 0;
    o.glitch_us = 0;
    return o;
}

class Bench : public Board {
public:
    static constexpr double sample_us = 252;

    explicit Bench(grivo::avr::ModelFaults faults = {},
                   grivo::avr::ModelOptions options = quiet_sensors())
        : model(faults, options), filter_(model.inputs(0)) {
        eeprom.fill(0xFF);
    }

    void send(const char* bytes, uint8_t count) override { out.append(bytes, count); }
    uint8_t inputs() override {
        return forced_inputs >= 0 ? uint8_t(forced_inputs) : filter_.believed();
    }
    uint8_t sensors_now() override {
        return forced_inputs >= 0 ? uint8_t(forced_inputs) : read_now();
    }
    void run(const Command& c, const Params& p) override { start(main_, c, p, inputs()); }
    bool finished(Outcome& outcome, uint32_t& value) override {
        return take(main_, outcome, value);
    }
    bool stop() override { return halt(main_); }
    void run_y(const Command& c, const Params& p) override {
        uint8_t in = inputs();
        if (motion.rest_seen()) in |= in_punch_up; // as the board: the stroke saw it at rest
        start(y_, c, p, in);
    }
    bool finished_y(Outcome& outcome, uint32_t& value) override { return take(y_, outcome, value); }
    bool stop_y() override { return halt(y_); }
    uint8_t eeprom_read(uint16_t a) override { return eeprom.at(a); }
    void eeprom_write(uint16_t a, uint8_t v) override { eeprom.at(a) = v; }
    bool y_disk() override { return model.options().y_disk_edges > 0; }

    // Lets `us` of simulated time pass: the motion's edges, the sensor readings and the
    // machine's own changes, in time order.
    void advance(double us) {
        const double end = t + us;
        for (;;) {
            double next = std::min(end, next_sample_);
            if (main_.running) next = std::min(next, main_.due);
            if (y_.running) next = std::min(next, y_.due);
            next = std::min(next, std::max(t, model.next_change(t)));
            t = next;
            model.advance(t);
            for (Channel* c : {&main_, &y_})
                if (c->running && c->due <= t) {
                    apply(*c);
                    schedule(*c, c->motion.step(sensors_now()));
                }
            if (next_sample_ <= t) {
                filter_.read(read_now());
                next_sample_ += sample_us;
            }
            if (t >= end) return;
        }
    }
    // Runs the command in progress to its end (bounded); true when it ended.
    bool settle(double limit_us = 60e6) {
        const double end = t + limit_us;
        while (main_.running && main_.due <= end)
            advance(main_.due - t);
        return !main_.running;
    }
    bool running() const { return main_.running || y_.running; }

    // The edges of one output since the start, e.g. the rising edges of the X step.
    std::vector<double> times(grivo::avr::Pin pin, bool level) const {
        std::vector<double> out_times;
        for (const Edge& e : edges)
            if (e.pin == pin && e.level == level) out_times.push_back(e.t_us);
        return out_times;
    }

private:
    struct Channel {
        Motion motion;
        bool running = false;
        double due = 0; // when the next edge is due
        bool over = false;
        uint8_t last = 0; // its outputs
    };
    Channel main_;
    Channel y_;

public:
    Motion& motion = main_.motion;
    Motion& motion_y = y_.motion;
    grivo::avr::MachineModel model;
    std::array<uint8_t, eeprom_size> eeprom{};
    std::string out;
    std::vector<Edge> edges;
    double t = 0;
    int forced_inputs = -1; // >= 0: the inputs the board reads, whatever the model says

private:
    // The inputs now; the spare input is the Y disk's, or reads high through its pull-up.
    uint8_t read_now() { return static_cast<uint8_t>(model.inputs(t) | (y_disk() ? 0 : in_aux)); }

    void start(Channel& c, const Command& cmd, const Params& p, uint8_t in) {
        c.over = false;
        if (!c.motion.start(cmd, p, in)) {
            apply(c);
            c.over = true;
            return;
        }
        apply(c);
        schedule(c, c.motion.step(sensors_now()));
    }
    bool take(Channel& c, Outcome& outcome, uint32_t& value) {
        if (!c.over) return false;
        c.over = false;
        outcome = c.motion.outcome();
        value = c.motion.value();
        return true;
    }
    bool halt(Channel& c) {
        if (!c.running) return false;
        if (c.motion.stop()) {
            apply(c);
            c.running = false;
            c.over = true;
        }
        return true;
    }

    // The outputs of one planner: the bits it owns; the enable while either wants it.
    void apply(Channel& c) {
        static const grivo::avr::Pin pins[] = {grivo::avr::Pin::XStep, grivo::avr::Pin::XDir,
                                               grivo::avr::Pin::XHalf, grivo::avr::Pin::YStep,
                                               grivo::avr::Pin::YDir,  grivo::avr::Pin::Punch,
                                               grivo::avr::Pin::Enable};
        c.last = c.motion.edge();
        const uint8_t owned = c.motion.owned();
        const uint8_t enable = (main_.last | y_.last) & out_enable;
        const uint8_t now =
            static_cast<uint8_t>((last_ & ~(owned | out_enable)) | (c.last & owned) | enable);
        for (int i = 0; i < 7; ++i) {
            const bool level = now & (1 << i);
            if (level == bool(last_ & (1 << i))) continue;
            model.pin(pins[i], level, t);
            edges.push_back({t, pins[i], level});
        }
        last_ = now;
    }

    void schedule(Channel& c, uint32_t delay) {
        if (delay == 0) {
            apply(c); // over: the last edge at once
            c.running = false;
            c.over = true;
            return;
        }
        c.running = true;
        c.due = t + delay;
    }

    InputFilter<4> filter_;
    double next_sample_ = sample_us;
    uint8_t last_ = 0;
};

} // namespace fw::test
