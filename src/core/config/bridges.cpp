/*
 * Searches all pairs of step multiple and bridge count for bridge lengths inside an open interval.
 * calculer_ponts reads the four texts, bounds the search, then builds for each hit a visible row
 * and a wider row that also carries the pair. counts_of_row later recovers the pair from that
 * wider row, so the order of its four fields must stay the same in both functions.
 */
#include "config/bridges.h"

#include "app/numbers.h"

#include <cmath>
#include <sstream>

namespace grivo::config {

namespace {

// More rows than a list can hold: the step or the range is surely mistyped.
constexpr double kMaxCount = 32767;

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

BridgeResult refused(const char* message) {
    BridgeResult r;
    r.ok = false;
    r.message = message;
    return r;
}

} // namespace

BridgeResult calculer_ponts(const std::string& pasmotY, const std::string& poincon,
                            const std::string& mini, const std::string& maxi,
                            char decimalSeparator) {
    const double m = val(pasmotY);
    if (m == 0)
        return refused("Calcul impossible : le pas moteur Y (Pas moteur) ne doit pas être nul.");
    const double P = val(poincon);
    // Largest multiple of the motor step that still fits in the punch: 3 / 0.083 gives 36. It
    // bounds both loops, and the check below also keeps the conversion to int in range.
    const double N = int_floor(P / m);
    if (N > kMaxCount)
        return refused("Calcul impossible : le pas moteur Y (Pas moteur) est trop petit.");
    const double lo = val(mini);
    const double hi = val(maxi);

    BridgeResult result;
    // A negative quotient leaves no candidates: the result is then ok with an empty list.
    const int n = N > 0 ? static_cast<int>(N) : 0;
    for (int a = 1; a <= n; ++a) {
        const double s = a * m;
        const double q = int_floor(P / s);
        for (int b = 1; b <= n; ++b) {
            // q whole steps fit in the punch, and b more are added before its length is taken off.
            // With P = 3, m = 0.083 and a = 10, s is 0.83 and q is 3: b = 1 gives 0.32, b = 2
            // gives 1.15, b = 3 gives 1.98. Between 1.00 and 1.50 only b = 2 is kept.
            const double L = s * (b + q) - P;
            if (lo < L && L < hi) {
                const std::string Ltext = fixed_decimals(L, 2, decimalSeparator);
                const std::string stext = fixed_decimals(s, 3, decimalSeparator);
                result.solutions.push_back({a, b, s, L, blanks(8) + Ltext + blanks(14) + stext,
                                            blanks(6) + Ltext + blanks(6) + stext + blanks(6) +
                                                digit_pattern(a, 2) + blanks(6) +
                                                digit_pattern(b, 2)});
                // The 32768th solution turns the whole result into a refusal; the rows found so
                // far are dropped.
                if (result.solutions.size() > kMaxCount)
                    return refused("Calcul impossible : plus de 32767 solutions, resserrer "
                                   "l'intervalle entre Mini et Maxi.");
            }
            // With a positive step L grows with b: nothing further can lie below Maxi.
            if (s > 0 && L >= hi) break;
        }
    }
    return result;
}

std::optional<std::pair<int, int>> counts_of_row(const std::string& rowInt) {
    std::istringstream in(rowInt);
    std::vector<std::string> fields;
    for (std::string f; in >> f;)
        fields.push_back(f);
    long long a = 0, b = 0;
    // The fields are L, s, a and b; only the last two are checked and used.
    if (fields.size() != 4 || !digits_only(fields[2], a, 9) || !digits_only(fields[3], b, 9))
        return std::nullopt;
    return std::make_pair(static_cast<int>(a), static_cast<int>(b));
}

} // namespace grivo::config
