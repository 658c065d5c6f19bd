/*
 * Turns a typed start time into seconds since midnight and tells a timer tick when the delayed run
 * is due. The answer is trimmed, parsed strictly, then echoed in full so the operator sees how it
 * was understood.
 */
#include "run/delayed_start.h"

#include "app/numbers.h"
#include "run/run_messages.h"

namespace grivo::run {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One or two digits at `i`, at most `most`.
bool field(std::string_view t, std::size_t& i, int most, int& out) {
    std::size_t start = i;
    out = 0;
    // Stopping after two digits keeps out at 99 or less; in "123:00" the index rests on the 3, and
    // the caller's colon test fails.
    while (i < t.size() && i - start < 2 && t[i] >= '0' && t[i] <= '9')
        out = out * 10 + (t[i++] - '0');
    return i > start && out <= most;
}

bool time_of_day(std::string_view t, int& seconds) {
    std::size_t i = 0;
    int h = 0, m = 0, s = 0;
    if (!field(t, i, 23, h) || i >= t.size() || t[i++] != ':') return false;
    const std::size_t minutes_at = i;
    // Hours may have one digit, minutes need two: "9:05" gives 32700, "9:5" is refused.
    if (!field(t, i, 59, m) || i - minutes_at != 2) return false;
    if (i < t.size()) {
        // The index passes the separator before it is checked, hence t[i - 1]. In "9:05:" no digit
        // follows, so field refuses.
        const std::size_t seconds_at = ++i;
        if (t[i - 1] != ':' || !field(t, i, 59, s) || i - seconds_at != 2) return false;
    }
    if (i != t.size()) return false;
    // Written on full success only, so a refused answer leaves heure_depart at 0.
    seconds = h * 3600 + m * 60 + s;
    return true;
}

} // namespace

std::string texte_heure(int secondes) {
    return digit_pattern(secondes / 3600, 2) + ":" + digit_pattern(secondes / 60 % 60, 2) + ":" +
           digit_pattern(secondes % 60, 2);
}

DelayedStart reponse_perfo_retard(std::string_view reponse, int maintenant) {
    DelayedStart d;
    while (!reponse.empty() && is_blank(reponse.front()))
        reponse.remove_prefix(1);
    while (!reponse.empty() && is_blank(reponse.back()))
        reponse.remove_suffix(1);
    if (reponse.empty()) {
        d.message = "Perforation différée annulée : aucune heure de démarrage";
        return d;
    }
    if (!time_of_day(reponse, d.heure_depart)) {
        d.message =
            "Heure de démarrage non valide : « " + apercu(reponse) + " » (format attendu hh:mn)";
        return d;
    }
    d.ok = true;
    d.Label_defautP = "Début perforation différé à : " + texte_heure(d.heure_depart);
    // Equality needs its own flag because depart_differe_du is strict and would not yet be due
    // during this very second.
    d.demarrer_maintenant = d.heure_depart == maintenant;
    return d;
}

bool depart_differe_du(int maintenant, int heure_depart, bool perforationEnCours) {
    return maintenant > heure_depart && !perforationEnCours;
}

} // namespace grivo::run
