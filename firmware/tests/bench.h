#pragma once
// A test bench for the firmware's logic on the host: the motion planner stepped in simulated
// time against the harness's machine model (the same model grivo-avr puts on the chip's
// pins), behind the Board interface the controller uses. Every output change is recorded.

#include "controller.h"
#include "machine_model.h"
#include "motion.h"

#include <array>
#include <string>
#include <vector>

namespace fw::test {

struct Edge {
    double t_us;
    grivo::avr::Pin pin;
    bool level;
};

class Bench : public Board {
public:
    explicit Bench(grivo::avr::ModelFaults faults = {}) : model(faults) { eeprom.fill(0xFF); }

    void send(const char* bytes, uint8_t count) override { out.append(bytes, count); }
    uint8_t inputs() override {
        return forced_inputs >= 0 ? uint8_t(forced_inputs) : model.inputs();
    }
    void run(const Command& c, const Params& p) override {
        schedule(motion.start(c, p, inputs()));
        apply();
        over_ = !running_;
    }
    bool finished(Outcome& outcome, uint32_t& value) override {
        if (!over_) return false;
        over_ = false;
        outcome = motion.outcome();
        value = motion.value();
        return true;
    }
    void cancel() override {
        motion.cancel(inputs());
        apply();
        running_ = false;
        over_ = false;
    }
    uint8_t eeprom_read(uint16_t a) override { return eeprom.at(a); }
    void eeprom_write(uint16_t a, uint8_t v) override { eeprom.at(a) = v; }

    // Lets `us` of simulated time pass, running the motion's edges that fall within it.
    void advance(double us) {
        const double end = t + us;
        while (running_ && due_ <= end) {
            t = due_;
            model.advance(t);
            schedule(motion.step(inputs()));
            apply();
            if (!running_) over_ = true;
        }
        t = end;
        model.advance(t);
    }
    // Runs the command in progress to its end (bounded); true when it ended.
    bool settle(double limit_us = 60e6) {
        const double end = t + limit_us;
        while (running_ && due_ <= end)
            advance(due_ - t);
        return !running_;
    }
    bool running() const { return running_; }

    // The edges of one output since the start, e.g. the rising edges of the X step.
    std::vector<double> times(grivo::avr::Pin pin, bool level) const {
        std::vector<double> out_times;
        for (const Edge& e : edges)
            if (e.pin == pin && e.level == level) out_times.push_back(e.t_us);
        return out_times;
    }

    Motion motion;
    grivo::avr::MachineModel model;
    std::array<uint8_t, eeprom_size> eeprom{};
    std::string out;
    std::vector<Edge> edges;
    double t = 0;
    int forced_inputs = -1; // >= 0: the inputs the board reads, whatever the model says

private:
    void apply() {
        static const grivo::avr::Pin pins[] = {grivo::avr::Pin::XStep, grivo::avr::Pin::XDir,
                                               grivo::avr::Pin::XHalf, grivo::avr::Pin::YStep,
                                               grivo::avr::Pin::YDir,  grivo::avr::Pin::Punch};
        const uint8_t now = motion.outputs();
        for (int i = 0; i < 6; ++i) {
            const bool level = now & (1 << i);
            if (level == bool(last_ & (1 << i))) continue;
            model.pin(pins[i], level, t);
            edges.push_back({t, pins[i], level});
        }
        last_ = now;
    }

    void schedule(uint32_t delay) {
        running_ = delay != 0;
        due_ = t + delay;
    }

    bool running_ = false;
    double due_ = 0; // when the next edge is due
    bool over_ = false;
    uint8_t last_ = 0;
};

} // namespace fw::test
