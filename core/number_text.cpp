/*
 * Formats doubles like C's "%.<digits>g" but rounds an exact tie up, and provides small scanning
 * helpers that parsers use to find where a number's digits begin. format_significant gets the
 * exact decimal digits of the magnitude from to_chars and rounds the mantissa by hand. It then
 * chooses plain or scientific form from the exponent and trims trailing fraction zeros. The sign
 * is added last.
 */
#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace zorvane::core {

namespace {

// Enough digits after the point to write every double exactly in scientific
// form (the longest needs 767 significant digits).
constexpr int exact_precision = 770;

// Text without a point is left alone, so "100" keeps its zeros; with a point, the point stops the
// loop: "2.500" becomes "2.5" and "12." becomes "12".
void trim_fraction_zeros(Text& number) {
    if (number.find('.') == Text::npos) {
        return;
    }
    while (number.back() == '0') {
        number.pop_back();
    }
    if (number.back() == '.') {
        number.pop_back();
    }
}

} // namespace

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skip_digits(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) {
        ++i;
    }
    return i;
}

// At most one sign is skipped; for text like "  -" with nothing after it, digits_at equals the
// text's size.
NumberStart skip_space_and_sign(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return {i, negative};
}

Text format_significant(double value, int digits) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    if (value == 0.0) {
        return "0";
    }
    // A digit count outside 1 to 17 is clamped, not rejected.
    const auto count = static_cast<std::size_t>(std::clamp(digits, 1, 17));

    // The exact decimal digits of the magnitude, then rounded by hand: the C
    // library would round an exact tie to even, the program rounds it up.
    std::string exact(exact_precision + 16, '\0');
    const auto written = std::to_chars(exact.data(), exact.data() + exact.size(), std::fabs(value),
                                       std::chars_format::scientific, exact_precision);
    exact.resize(static_cast<std::size_t>(written.ptr - exact.data()));
    const std::size_t e_at = exact.find('e');
    int exponent = std::stoi(exact.substr(e_at + 1));
    // Removes the point, so "2.5000…e+00" gives a mantissa "25000…" of 771 digits; mantissa[count]
    // therefore exists for every count up to 17.
    std::string mantissa = exact.substr(0, 1) + exact.substr(2, e_at - 2);

    // Only the next digit is checked. The digits are exact, so a 5 there means the rest is at
    // least half: 2.5 with one digit becomes "3".
    const bool round_up = mantissa[count] >= '5';
    mantissa.resize(count);
    if (round_up) {
        std::size_t i = count;
        while (i > 0 && mantissa[i - 1] == '9') {
            mantissa[--i] = '0';
        }
        // Every digit carried: 9.96 with two digits gives "00", then "100" cut back to "10" with
        // exponent 1, printed as "10".
        if (i == 0) {
            mantissa.insert(mantissa.begin(), '1');
            mantissa.pop_back();
            ++exponent;
        } else {
            ++mantissa[i - 1];
        }
    }

    Text result = value < 0 ? "-" : "";
    if (exponent >= -4 && exponent < static_cast<int>(count)) {
        Text plain;
        if (exponent < 0) {
            // For exponent -2 and mantissa "123", this gives "0.0123".
            plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
        } else {
            const auto int_digits = static_cast<std::size_t>(exponent) + 1;
            plain = mantissa.substr(0, int_digits) + "." + mantissa.substr(int_digits);
        }
        trim_fraction_zeros(plain);
        return result + plain;
    }
    Text scientific = mantissa.substr(0, 1) + "." + mantissa.substr(1);
    trim_fraction_zeros(scientific);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    Text exponent_digits = std::to_string(magnitude);
    // Pads the exponent to at least three digits: 1.5e-5 with three digits prints "1.5e-005".
    if (exponent_digits.size() < 3) {
        exponent_digits.insert(0, 3 - exponent_digits.size(), '0');
    }
    return result + scientific + (exponent < 0 ? "e-" : "e+") + exponent_digits;
}

} // namespace zorvane::core
