#include "score/stops.h"

#include "app/numbers.h"
#include "config/punch_length.h"

namespace grivo::score {

namespace {

// Adds the stops of the gap from a to b: a + p, a + 2p ... the last at or beyond b - p and
// below b; `added` counts them. False as soon as there are too many.
bool add_gap_stops(double a, double b, double p, EntryTable& table, std::size_t& added) {
    for (double s = a; s < b - p;) {
        s += p;
        table.add_stop(s);
        if (++added > kMaxEntries) return false;
    }
    return true;
}

StopsResult too_many() {
    StopsResult r;
    r.status = PlanStatus::TooMany;
    r.message = kTooManyMessage;
    return r;
}

} // namespace

double longueur_poincon(std::string_view Poincon, double pas_perfo_mm) {
    return config::longueur_poincon(Poincon, pas_perfo_mm);
}

StopsResult calcul_pas_y(PunchList list, double p) {
    return calcul_pas_y(EntryTable(list.entries()), p);
}

StopsResult calcul_pas_y(EntryTable table, double p) {
    StopsResult r;
    if (!(p >= 1)) {
        r.status = PlanStatus::Refused;
        r.message = "Calcul des arrêts impossible : le poinçon doit mesurer au moins un pas de "
                    "perforation";
        return r;
    }
    table.sort();
    // The stops go after the entries, in the order found, until the final sort.
    const std::size_t n = table.size();
    std::size_t stops = 0;
    int under_way = 0;
    double b = n == 0 ? 0.0 : table.position(0);
    for (std::size_t k = 0; k < n; ++k) {
        const double a = b;
        b = k + 1 < n ? table.position(k + 1) : 0.0;
        if (table.opens_note(k)) ++under_way;
        if (table.closes_note(k)) --under_way;
        if (under_way > 0 && b - a > p && !add_gap_stops(a, b, p, table, stops)) return too_many();
    }
    r.stops = table.texts(n);
    r.list = PunchList(std::move(table));
    // Notes and stops may each stay within the limit and still overflow the list together.
    if (r.list.size() > kMaxEntries) return too_many();
    r.entry_count_text = with_sign_space(static_cast<long long>(r.list.size()));
    return r;
}

} // namespace grivo::score
