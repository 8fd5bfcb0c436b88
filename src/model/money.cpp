#include "model/money.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace billable {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view skipSpace(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    return s.substr(i);
}

// Decimal exponent of the leading significant digit of an unsigned number text ("123" -> 3,
// "0.05" -> -1), plus its written exponent: positive means too large, otherwise too small.
long magnitude(std::string_view s) {
    std::size_t i = 0;
    long mag = 0;
    while (i < s.size() && s[i] == '0') ++i;
    while (i < s.size() && isDigit(s[i])) ++mag, ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (mag == 0) {
            while (i < s.size() && s[i] == '0') --mag, ++i;
        }
        while (i < s.size() && isDigit(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        long exp = 0;
        while (i < s.size() && isDigit(s[i])) {
            exp = std::min(exp * 10 + (s[i] - '0'), 100000L);
            ++i;
        }
        mag += negative ? -exp : exp;
    }
    return mag;
}

}  // namespace

namespace {

// |amount| * 100 rounded to the nearest integer, ties to even, computed exactly from the binary
// value; false for amounts of 2^56 and more (and NaN), which the general formatting handles.
bool roundedHundredths(double amount, std::uint64_t& hundredths) {
    const double magnitude = std::fabs(amount);
    if (!(magnitude < 0x1p56)) return false;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0) mantissa |= std::uint64_t{1} << 52;
    // magnitude = mantissa * 2^exponent, and mantissa * 100 < 2^60.
    const int exponent = (biased != 0 ? biased : 1) - 1075;
    const std::uint64_t scaled = mantissa * 100;
    if (exponent >= 0) {
        hundredths = scaled << exponent;  // exponent <= 3 below 2^56
        return true;
    }
    const int shift = -exponent;
    if (shift >= 62) {  // below half a hundredth, and never exactly half
        hundredths = 0;
        return true;
    }
    const std::uint64_t whole = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    hundredths = whole + (rest > half || (rest == half && (whole & 1)));
    return true;
}

}  // namespace

std::string moneyText(double amount) {
    // Amounts are written for every invoice field set, loads included: the common case is done
    // in integers, the rest by the general formatting.
    if (std::uint64_t hundredths = 0; roundedHundredths(amount, hundredths)) {
        // Written from the last digit backwards: two decimals, the point, the whole part.
        std::array<char, 32> buf{};
        char* p = buf.data() + buf.size();
        *--p = static_cast<char>('0' + hundredths % 10);
        *--p = static_cast<char>('0' + hundredths / 10 % 10);
        *--p = '.';
        std::uint64_t whole = hundredths / 100;
        do {
            *--p = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
        if (std::signbit(amount)) *--p = '-';
        return std::string(p, buf.data() + buf.size());
    }
    std::array<char, 512> buf{};
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), amount, std::chars_format::fixed, 2);
    return std::string(buf.data(), res.ptr);
}

std::int32_t intValue(std::string_view text) {
    std::string_view s = skipSpace(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (char c : s) {
        if (!isDigit(c)) break;
        value = std::min<std::int64_t>(value * 10 + (c - '0'), kMax + 1);
    }
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp(value, kMin, kMax));
}

namespace {

template <class T>
T decimalValue(std::string_view text) {
    std::string_view s = skipSpace(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Only decimal numbers: no "inf", "nan" or hexadecimal forms.
    const bool startsNumber =
        !s.empty() && (isDigit(s[0]) || (s[0] == '.' && s.size() > 1 && isDigit(s[1])));
    if (!startsNumber) return T(0);
    T value = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        value = magnitude(s) > 0 ? std::numeric_limits<T>::infinity() : T(0);
    } else if (res.ec != std::errc()) {
        value = T(0);
    }
    return negative ? -value : value;
}

}  // namespace

double doubleValue(std::string_view text) {
    return decimalValue<double>(text);
}

float floatValue(std::string_view text) {
    return decimalValue<float>(text);
}

float toSingle(double value) {
    // FLT_MAX plus half its last step (2^128 - 2^103): from here on rounding to nearest leaves
    // the float range.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (std::isfinite(value) && std::fabs(value) >= kOverflow) {
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

}  // namespace billable
