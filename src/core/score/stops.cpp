#include "score/stops.h"

#include "app/numbers.h"

namespace grivo::score {

namespace {

// Appends the stops of the gap from a to b: a + p, a + 2p ... the last at or beyond b - p and
// below b. False as soon as there are too many.
bool add_gap_stops(double a, double b, double p, std::vector<std::string>& stops) {
    for (double s = a; s < b - p;) {
        s += p;
        stops.push_back(stop_entry(s));
        if (stops.size() > kMaxEntries) return false;
    }
    return true;
}

} // namespace

double longueur_poincon(std::string_view Poincon, double pas_perfo_mm) {
    return int_floor(val(Poincon) / pas_perfo_mm);
}

StopsResult calcul_pas_y(PunchList list, double p) {
    StopsResult r;
    if (!(p >= 1)) {
        r.status = PlanStatus::Refused;
        r.message = "Calcul des arrêts impossible : le poinçon doit mesurer au moins un pas de "
                    "perforation";
        return r;
    }
    int under_way = 0;
    const auto& entries = list.entries();
    double b = entries.empty() ? 0.0 : entry_position(entries.front());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const double a = b;
        b = k + 1 < entries.size() ? entry_position(entries[k + 1]) : 0.0;
        const std::string_view keyword = entry_keyword(entries[k]);
        if (keyword == "NOTE") ++under_way;
        if (keyword == "NTOF") --under_way;
        if (under_way > 0 && b - a > p && !add_gap_stops(a, b, p, r.List5)) {
            r.status = PlanStatus::TooMany;
            r.message = kTooManyMessage;
            r.List5.clear();
            return r;
        }
    }
    list.merge(r.List5);
    r.Label9 = with_sign_space(static_cast<long long>(list.size()));
    r.list = std::move(list);
    return r;
}

} // namespace grivo::score
