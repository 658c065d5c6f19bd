/*
 * Turns the minute and second boxes into milliseconds, then divides by the step duration to get
 * punch steps. Checks run first, so a bad box or step duration leaves Text7 and Text8 unset; the
 * order checks on the steps come after both texts are filled in. On a restore, the start comes
 * from the Text7 passed in, not from the start boxes.
 */
#include "run/bounds.h"

#include "app/numbers.h"
#include "run/run_messages.h"

#include <cmath>

namespace grivo::run {

namespace {

// The whole number of a bound box, or the refusal that names the box.
bool bound_box(std::string_view text, const char* what, double& out, std::string& message) {
    long long v = 0;
    if (strict_integer(text, v) && v >= 0) {
        out = static_cast<double>(v);
        return true;
    }
    const std::string shown = text.empty() ? "case vide" : "« " + apercu(text) + " »";
    message = std::string("Bornes de perforation : ") + what + " (" + shown +
              ") doivent être un nombre entier positif ou nul";
    return false;
}

// (minutes x 60 + seconds) x 1000.
double bound_ms(double minutes, double seconds) {
    return (minutes * 60 + seconds) * 1000;
}

// A whole number written in decimal.
std::string decimal(double whole) {
    return digit_pattern(whole, 1);
}

} // namespace

BoundsResult bornes_perforation(const BoundsInput& in) {
    BoundsResult r;
    double deb_mn = 0, deb_sec = 0, fin_mn = 0, fin_sec = 0;
    if (!in.RestitutionEnCours &&
        (!bound_box(in.Deb_perf_mn, "les minutes de début", deb_mn, r.message) ||
         !bound_box(in.Deb_perf_sec, "les secondes de début", deb_sec, r.message)))
        return r;
    if (!bound_box(in.Fin_perf_mn, "les minutes de fin", fin_mn, r.message) ||
        !bound_box(in.Fin_perf_sec, "les secondes de fin", fin_sec, r.message))
        return r;
    // Written as a negated test so that NaN is refused too, before anything is divided by it.
    if (!(in.duree_pas_ms > 0) || !std::isfinite(in.duree_pas_ms)) {
        r.message =
            "Durée d'un pas de perforation non valide : vérifier la précision, le pas moteur "
            "et la vitesse, puis ouvrir de nouveau le fichier Midi";
        return r;
    }

    std::string text7 = in.Text7;
    if (!in.RestitutionEnCours) {
        text7 = decimal(bound_ms(deb_mn, deb_sec));
        r.Text7 = text7;
    }
    double fin_ms = bound_ms(fin_mn, fin_sec);
    if (!in.FinModifiee) fin_ms = fin_ms + in.reste_fin_ms;
    r.Text8 = decimal(fin_ms);

    // The restored step is passed on only during a restore, so a start typed by the user is never
    // swapped for it.
    r.bornes.start = pas_de_depart(text7, in.duree_pas_ms,
                                   in.RestitutionEnCours ? in.pas_restitue : std::nullopt);
    r.bornes.end = round_half_even(val(*r.Text8) / in.duree_pas_ms);
    r.bornes.total = round_half_even(in.duree_morceau / in.duree_pas_ms);
    // Equal start and end are accepted: the run then covers that single step.
    if (r.bornes.start > r.bornes.end) {
        r.message = kErreurBornes;
        return r;
    }
    if (r.bornes.end > r.bornes.total) {
        r.message = kBorneFinAuDela;
        return r;
    }
    r.ok = true;
    return r;
}

double pas_de_depart(std::string_view Text7, double duree_pas_ms,
                     std::optional<double> pas_restitue) {
    const double t = val(Text7);
    // At 1.5 ms a step, step 3 is stored as 4 (4.5 cut down), and 4 / 1.5 would come back as step
    // 2; matching the stored value returns 3.
    if (pas_restitue && t == int_floor(duree_pas_ms * *pas_restitue)) return *pas_restitue;
    return int_floor(t / duree_pas_ms);
}

ResumePoint point_de_reprise(double duree_pas_ms, double y) {
    const double t = int_floor(duree_pas_ms * y);
    const double mn = int_floor(t / 1000 / 60);
    // For t = 125000 the minutes are 2 and the seconds 125 - 120 = 5; milliseconds below a whole
    // second survive only in Text7.
    const double sec = int_floor(t / 1000) - 60 * mn;
    return {decimal(t), digit_pattern(mn, mn >= 10 ? 2 : 1), digit_pattern(sec, sec >= 10 ? 2 : 1)};
}

} // namespace grivo::run
