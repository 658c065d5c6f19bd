/*
 * Every overload ends in assemble, the one place that appends the LF; a text argument first
 * becomes a number through val.
 */
#include "link/frame.h"

#include "app/numbers.h"

namespace grivo::link {

namespace {
std::string assemble(std::string_view code, std::string_view argument) {
    std::string out;
    out.reserve(code.size() + argument.size() + 1);
    out.append(code);
    out.append(argument);
    out.append(fin_ligne);
    return out;
}
} // namespace

std::string frame(std::string_view code) {
    return assemble(code, no_argument);
}

std::string frame(std::string_view code, std::string_view argumentText) {
    return frame(code, val(argumentText));
}

std::string frame(std::string_view code, double argument) {
    // Five is a minimum width: 42 gives "00042", 123456 keeps its six digits.
    return assemble(code, digit_pattern(argument, 5));
}

} // namespace grivo::link
