#include "link/ramp_profile.h"

#include <algorithm>
#include <cmath>

namespace grivo::link {

// The m intervals of a move have k = min(i, m - 1 - i, K): each index below K twice (up and
// down; once in the middle of an odd count), K for the rest.
double duree_mouvement_us(long long steps, const AxisRamp& r) {
    const long long n = steps < 0 ? -steps : steps;
    const double start = std::max(r.start_us, 0.0);
    if (n == 0) return 0;
    const bool ramps = r.top_us > 0 && r.top_us < start && r.acceleration > 0;
    if (!ramps) return static_cast<double>(n) * start;
    const double v0 = 1e6 / start, vt = 1e6 / r.top_us;
    const long long top_index =
        static_cast<long long>(std::ceil((vt * vt - v0 * v0) / (2 * r.acceleration)));
    const auto period = [&](long long k) {
        return k == 0 ? start
                      : std::max(r.top_us, 1e6 / std::sqrt(v0 * v0 + 2 * r.acceleration * k));
    };
    const long long m = n - 1;
    double total = start; // after the last step
    for (long long j = 0; j < top_index && 2 * j <= m - 1; ++j)
        total += (2 * j == m - 1 ? 1 : 2) * period(j);
    const long long plateau = m - 2 * top_index;
    if (plateau > 0) total += static_cast<double>(plateau) * period(top_index);
    return total;
}

} // namespace grivo::link
