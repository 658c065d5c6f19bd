#pragma once
// Number reading and writing shared by every subsystem.
//
// Settings are free text read leniently (val), whole numbers computed from reals go to the
// nearest integer with halves to even (round_half_even), and numbers written with a digit
// pattern such as "00000" round halves away from zero (digit_pattern).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace grivo {

// What a number at the start of a text may hold. Every reading of numbers below (lenient, strict,
// by the operator's separator, plain digits) is this one scan with its own rules.
struct NumberRules {
    bool sign = true;     // an optional "+" or "-" first
    char decimal = '.';   // the decimal separator; '\0' for whole numbers only
    bool exponent = true; // an optional exponent: E or e, an optional sign, digits
};

// The number that begins a text (no blank is skipped: each reading trims its own).
struct ScannedNumber {
    std::size_t length = 0; // characters taken; 0 when the text does not begin with a number
    int digits = 0;         // digits before and after the separator
    bool whole = true;      // neither a separator nor an exponent was taken
    bool too_long = false;  // a whole number past the range `integer` holds exactly
    long long integer = 0;  // the value of a whole number (when not too_long)
    double value = 0;       // the value; 0 when it is not finite
    bool found() const { return digits > 0; }
};

ScannedNumber scan_number(std::string_view text, const NumberRules& rules = {});

// A text that is a run of at most `most_digits` decimal digits and nothing else (no sign, no
// blank): true and its value. Device numbers, process ids, counts in fixed columns.
bool digits_only(std::string_view text, long long& out, int most_digits = 18);

// Lenient reading: leading blanks skipped, optional sign, digits, "." as decimal point whatever
// the locale, optional exponent (E/e followed by an optional sign and digits); reading stops at
// the first other character; a text without a number reads as 0.
double val(std::string_view text);

// Int(x): the largest whole number not above x.
double int_floor(double x);

// Nearest whole number, an exact half going to the even neighbour (10.5 -> 10, 11.5 -> 12).
double round_half_even(double x);

// Nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
double round_half_away(double x);

// The number written with a pattern of `digits` zeros ("00000" is 5): brought to the nearest
// whole number (halves away from zero), zero-padded to at least `digits` digits, a leading "-"
// for a negative value. 12 -> "00012", 100000 -> "100000", -12 -> "-00012".
std::string digit_pattern(double value, int digits);

// A whole number in decimal with one leading blank when it is not negative: 0 -> " 0", -3 -> "-3".
std::string with_sign_space(long long value);

// A real number as the shortest decimal text with one leading blank when it is not negative
// (" 12", " 0.83", "-1.5"); used by displays that show a computed value.
std::string real_with_sign_space(double value);

// Plain decimal text of a whole number, no blank: 12 -> "12", -3 -> "-3".
std::string plain(long long value);

// A real number as the shortest decimal text, no blank ("80", "79.5", "-1.5"; -0 gives "0").
std::string plain_real(double value);

// Fixed decimals with the given decimal separator: fixed_decimals(1.067, 2, ',') -> "1,07".
// At least one digit before the separator; halves away from zero on the decimal value.
std::string fixed_decimals(double value, int decimals, char separator = '.');

// Strict reading of a whole number (blanks around allowed): true and the value when the text is
// an integer, false otherwise ("", "1.5", "abc").
bool strict_integer(std::string_view text, long long& out);

} // namespace grivo
