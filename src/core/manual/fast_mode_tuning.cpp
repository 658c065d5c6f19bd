#include "manual/fast_mode_tuning.h"

#include "app/numbers.h"

#include <cmath>

namespace grivo::manual {

namespace {

// Steps a second from whole µs a step.
double rate_of(long long us) {
    return 1e6 / static_cast<double>(us);
}

} // namespace

TuningSweep::TuningSweep(const TuningAxis& axis, double marge_vitesse)
    : axis_(axis), marge_vitesse_(marge_vitesse) {
    probe_ = kAccelerationEssaiVitesse * static_cast<double>(axis_.par_pas_moteur > 1 ? 2 : 1);
    best_ = axis_.start_us;
    prepare();
}

// The steps a trial of this top speed and acceleration needs: up from the start speed, a
// plateau, and down again (the firmware's symmetric trapezoid); 0 when it cannot be run.
long long TuningSweep::steps_for(long long top_us, double acceleration) const {
    const double v0 = rate_of(axis_.start_us);
    const double v = rate_of(top_us);
    const double ramp = std::ceil((v * v - v0 * v0) / (2 * acceleration));
    const long long needed = 2 * static_cast<long long>(ramp) + 2 + kPlateauEssai;
    if (axis_.fixed_steps > 0) return needed <= axis_.fixed_steps ? axis_.fixed_steps : 0;
    const long long unit = axis_.unit > 0 ? axis_.unit : 1;
    const long long steps = (needed + unit - 1) / unit * unit;
    return steps <= axis_.longest ? steps : 0;
}

// The trial of the value after best_ (or after the last trial): the next faster step, or the
// next larger acceleration; none, and the phase over, when it is beyond what can be tried.
void TuningSweep::prepare() {
    trial_.reset();
    const Trial* last = history_.empty() ? nullptr : &history_.back().trial;
    if (phase_ == TuningPhase::Vitesse) {
        const long long from = last && index_ > 0 ? last->top_us : axis_.start_us;
        long long top = std::llround(static_cast<double>(from) / kRapportEssais);
        if (top >= from) top = from - 1;
        const long long steps = top >= kDureePasMinUs ? steps_for(top, probe_) : 0;
        if (steps == 0) {
            // Out of reach: the limit is at least the best clean value.
            limits_.vitesse_au_moins = true;
            return begin_acceleration();
        }
        trial_ = Trial{top, static_cast<long long>(probe_), steps};
        return;
    }
    if (phase_ != TuningPhase::Acceleration) return;
    const double from = last && index_ > 0 ? static_cast<double>(last->acceleration) : probe_;
    const long long a = std::llround(from * kRapportEssais);
    const long long steps =
        a <= kAccelerationMax ? steps_for(top_for_acceleration_us_, static_cast<double>(a)) : 0;
    if (steps == 0) {
        limits_.acceleration_au_moins = true;
        limits_.acceleration = best_;
        phase_ = TuningPhase::Fini;
        return;
    }
    trial_ = Trial{top_for_acceleration_us_, a, steps};
}

// The speed phase is over: its limit is kept, and the accelerations are tried at the top
// speed the fast mode will use (the margin below that limit). The speed trials ran clean at
// their acceleration: that one is known good.
void TuningSweep::begin_acceleration() {
    limits_.top_us = best_ < axis_.start_us ? best_ : 0;
    index_ = 0;
    last_lost_ = false;
    phase_ = TuningPhase::Acceleration;
    best_ = static_cast<long long>(probe_);
    const TuningSettings s = reglage_avec_marges({limits_.top_us, best_}, marge_vitesse_, 100);
    top_for_acceleration_us_ = s.duree_pas_min_us;
    if (limits_.top_us == 0 || top_for_acceleration_us_ >= axis_.start_us) {
        // No ramp above the start speed: no acceleration to find.
        limits_.acceleration = 0;
        phase_ = TuningPhase::Fini;
        return;
    }
    prepare();
}

std::optional<Trial> TuningSweep::next() const {
    return trial_;
}

void TuningSweep::result(bool lost) {
    if (!trial_) return;
    const Trial t = *trial_;
    history_.push_back({t, lost});
    ++index_;
    const bool confirmed = lost && last_lost_;
    last_lost_ = lost;
    if (phase_ == TuningPhase::Vitesse) {
        // The highest clean value so far; a loss alone may be a band, the sweep goes on.
        if (!lost && t.top_us < best_) best_ = t.top_us;
        if (confirmed) return begin_acceleration();
    } else {
        if (!lost && t.acceleration > best_) best_ = t.acceleration;
        if (confirmed) {
            limits_.acceleration = best_;
            phase_ = TuningPhase::Fini;
            trial_.reset();
            return;
        }
    }
    prepare();
}

TuningSettings reglage_avec_marges(const TuningLimits& l, double marge_vitesse,
                                   double marge_acceleration) {
    TuningSettings s;
    if (l.top_us <= 0) return s;
    const double v = 1e6 / static_cast<double>(l.top_us) * marge_vitesse / 100;
    s.duree_pas_min_us = static_cast<long long>(std::ceil(1e6 / v));
    s.acceleration = static_cast<long long>(
        std::floor(static_cast<double>(l.acceleration) * marge_acceleration / 100));
    return s;
}

double marge_lue(const std::string& text, double defaut) {
    long long n = 0;
    if (!strict_integer(text, n) || n <= 0 || n > 100) return defaut;
    return static_cast<double>(n);
}

std::string ligne_resultat(char axe, const TuningLimits& l, const TuningSettings& s) {
    std::string line(1, axe);
    if (l.top_us <= 0)
        return line + " : aucune vitesse au-dessus de la vitesse de démarrage, pas de rampe";
    const auto pas_s = [](long long us) {
        return plain(std::llround(1e6 / static_cast<double>(us)));
    };
    line += " : limite " + std::string(l.vitesse_au_moins ? "au moins " : "") + pas_s(l.top_us) +
            " pas/s, " + std::string(l.acceleration_au_moins ? "au moins " : "") +
            plain(l.acceleration) + " pas/s² ; réglage " + pas_s(s.duree_pas_min_us) + " pas/s (" +
            plain(s.duree_pas_min_us) + " µs), " + plain(s.acceleration) + " pas/s²";
    return line;
}

} // namespace grivo::manual
