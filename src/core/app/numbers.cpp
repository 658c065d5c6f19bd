#include "app/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace grivo {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
} // namespace

double val(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && is_blank(t[i])) ++i;
    std::string buf;
    if (i < n && (t[i] == '+' || t[i] == '-')) buf += t[i++];
    bool digits = false;
    while (i < n && is_digit(t[i])) { buf += t[i++]; digits = true; }
    if (i < n && t[i] == '.') {
        buf += t[i++];
        while (i < n && is_digit(t[i])) { buf += t[i++]; digits = true; }
    }
    if (!digits) return 0.0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < n && (t[j] == '+' || t[j] == '-')) exp += t[j++];
        bool expDigits = false;
        while (j < n && is_digit(t[j])) { exp += t[j++]; expDigits = true; }
        if (expDigits) buf += exp;
    }
    // from_chars ignores the C locale: "." stays the decimal point whatever LC_NUMERIC says.
    const char* first = buf.data();
    if (*first == '+') ++first;
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(first, buf.data() + buf.size(), v);
    (void)ptr;
    if (ec != std::errc() || std::isinf(v) || std::isnan(v)) return 0.0;
    return v;
}

double int_floor(double x) { return std::floor(x); }

double round_half_even(double x) {
    double f = std::floor(x);
    double diff = x - f;
    if (diff > 0.5) return f + 1.0;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

double round_half_away(double x) { return std::round(x); }

std::string digit_pattern(double value, int digits) {
    double r = round_half_away(value);
    bool neg = r < 0;
    double mag = std::fabs(r);
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, 0);
    std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    return neg ? "-" + s : s;
}

std::string with_sign_space(long long value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string real_with_sign_space(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
    if (s == "-0") s = "0";
    return value < 0 && s[0] == '-' ? s : " " + s;
}

std::string plain(long long value) { return std::to_string(value); }

std::string plain_real(double value) {
    std::string s = real_with_sign_space(value);
    return s[0] == ' ' ? s.substr(1) : s;
}

std::string fixed_decimals(double value, int decimals, char separator) {
    double scale = std::pow(10.0, decimals);
    double r = round_half_away(value * scale) / scale;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    std::string s(buf, res.ec == std::errc() ? res.ptr : buf);
    if (s[0] == '-' && r == 0.0) s.erase(0, 1);
    for (char& c : s)
        if (c == '.') c = separator;
    return s;
}

bool strict_integer(std::string_view t, long long& out) {
    std::size_t i = 0, n = t.size();
    while (i < n && is_blank(t[i])) ++i;
    while (n > i && is_blank(t[n - 1])) --n;
    if (i == n) return false;
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') { neg = t[i] == '-'; ++i; }
    if (i == n) return false;
    long long v = 0;
    for (; i < n; ++i) {
        if (!is_digit(t[i])) return false;
        if (v > 100000000000000000LL) return false;
        v = v * 10 + (t[i] - '0');
    }
    out = neg ? -v : v;
    return true;
}

} // namespace grivo
