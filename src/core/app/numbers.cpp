/*
 * Converts between numbers and text. The readers val, digits_only and strict_integer share
 * scan_number and differ in the rules they pass and in what they accept of its result. The scan
 * adds up whole numbers in an integer and leaves separators, exponents and large values to
 * decimal_value. The writers round first where a rounding rule is promised, then format, then add
 * padding, a leading blank or the separator.
 */
#include "app/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace grivo {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whole numbers up to this are accumulated exactly; one more digit would not fit.
constexpr long long kLargestBeforeDigit = 100000000000000000LL;
// Whole numbers below 2^53 are exact as doubles: no decimal conversion is needed for them.
constexpr long long kExactInDouble = 1LL << 53;

std::size_t skip_blanks(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && is_blank(t[i]))
        ++i;
    return i;
}

std::string_view trim_blanks(std::string_view t) {
    t.remove_prefix(skip_blanks(t));
    while (!t.empty() && is_blank(t.back()))
        t.remove_suffix(1);
    return t;
}

// The decimal value of the characters scanned, "." standing for the separator; 0 when it is
// not finite. from_chars ignores the C locale: "." stays the decimal point whatever LC_NUMERIC
// says.
double decimal_value(std::string_view taken, char separator) {
    // The characters are copied because the separator may have to be replaced; texts over 512
    // characters go to the heap. The text must not be empty, since its first character is read:
    // scan_number calls this only after finding a digit.
    char buf[512];
    std::string long_text;
    char* first = buf;
    if (taken.size() > sizeof buf) {
        long_text.assign(taken);
        first = long_text.data();
    } else {
        std::copy(taken.begin(), taken.end(), buf);
    }
    char* last = first + taken.size();
    // from_chars accepts a leading "-" but not a "+".
    if (*first == '+') ++first;
    if (separator != '.') std::replace(first, last, separator, '.');
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    (void)ptr;
    // A value out of a double's range, such as "1e999", reads as 0.
    if (ec != std::errc() || std::isinf(v) || std::isnan(v)) return 0.0;
    return v;
}

} // namespace

ScannedNumber scan_number(std::string_view t, const NumberRules& rules) {
    ScannedNumber r;
    const std::size_t n = t.size();
    std::size_t i = 0;
    bool negative = false;
    if (rules.sign && i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const auto take_digits = [&] {
        for (; i < n && is_digit(t[i]); ++i) {
            ++r.digits;
            if (!r.whole) continue;
            // Tested before the digit is added: "123456789012345678" still fits, and a 19th digit
            // after it sets too_long and stops the sum. Leading zeros do not use up the range.
            if (r.integer > kLargestBeforeDigit) r.too_long = true;
            if (!r.too_long) r.integer = r.integer * 10 + (t[i] - '0');
        }
    };
    take_digits();
    if (rules.decimal != '\0' && i < n && t[i] == rules.decimal) {
        ++i;
        r.whole = false;
        take_digits();
    }
    // A lone sign or separator is no number: the fresh result has length 0, so not even the sign
    // counts as taken.
    if (r.digits == 0) return ScannedNumber{};
    if (rules.exponent && i < n && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
        const std::size_t exponent_digits = j;
        while (j < n && is_digit(t[j]))
            ++j;
        // An exponent without digits is left unread: "12e+" gives length 2 and stays a whole
        // number.
        if (j > exponent_digits) {
            i = j;
            r.whole = false;
        }
    }
    r.length = i;
    if (negative) r.integer = -r.integer;
    // Both signs are tested because the integer is already negated here. From 2^53 on, the value
    // is converted from the text instead.
    if (r.whole && !r.too_long && r.integer < kExactInDouble && -r.integer < kExactInDouble)
        r.value = static_cast<double>(r.integer);
    else
        r.value = decimal_value(t.substr(0, i), rules.decimal);
    // An integer has no negative zero, so "-0" gets its sign back here.
    if (r.whole && negative && r.integer == 0) r.value = -0.0;
    return r;
}

bool digits_only(std::string_view t, long long& out, int most_digits) {
    const ScannedNumber s = scan_number(t, {false, '\0', false});
    // The digit count includes leading zeros, so "000123" needs most_digits of at least 6. `out`
    // is left alone on failure.
    if (!s.found() || s.length != t.size() || s.too_long || s.digits > most_digits) return false;
    out = s.integer;
    return true;
}

double val(std::string_view t) {
    return scan_number(t.substr(skip_blanks(t))).value;
}

double int_floor(double x) {
    return std::floor(x);
}

double round_half_even(double x) {
    double f = std::floor(x);
    double diff = x - f;
    if (diff > 0.5) return f + 1.0;
    if (diff < 0.5) return f;
    // Works below zero as well: -2.5 has floor -3, fmod gives -1, so the result is -2.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

double round_half_away(double x) {
    return std::round(x);
}

std::string digit_pattern(double value, int digits) {
    double r = round_half_away(value);
    // The sign is judged after rounding: -0.4 with 3 digits gives "000", not "-000".
    bool neg = r < 0;
    double mag = std::fabs(r);
    // The largest double has 309 digits before the point, so 400 characters are enough.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, 0);
    std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
    if (static_cast<int>(s.size()) < digits)
        s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    return neg ? "-" + s : s;
}

std::string with_sign_space(long long value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string real_with_sign_space(double value) {
    char buf[64];
    // Fifteen significant digits hide binary residue: 0.1 + 0.2 shows as 0.3.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
    if (s == "-0") s = "0";
    return value < 0 && s[0] == '-' ? s : " " + s;
}

std::string plain(long long value) {
    return std::to_string(value);
}

std::string plain_real(double value) {
    std::string s = real_with_sign_space(value);
    return s[0] == ' ' ? s.substr(1) : s;
}

std::string fixed_decimals(double value, int decimals, char separator) {
    double scale = std::pow(10.0, decimals);
    // Rounding comes before formatting because to_chars would send an exact tie to even: 0.125
    // with 2 decimals becomes 12.5, 13, then "0.13" instead of "0.12".
    double r = round_half_away(value * scale) / scale;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
    // A small negative that rounds to zero loses its minus: -0.001 with 2 decimals gives "0.00".
    if (s[0] == '-' && r == 0.0) s.erase(0, 1);
    for (char& c : s)
        if (c == '.') c = separator;
    return s;
}

bool strict_integer(std::string_view t, long long& out) {
    t = trim_blanks(t);
    const ScannedNumber s = scan_number(t, {true, '\0', false});
    // Comparing lengths refuses anything after the number, such as "12 3" or "1.5".
    if (!s.found() || s.length != t.size() || s.too_long) return false;
    out = s.integer;
    return true;
}

} // namespace grivo
