/*
 * Formats text for messages and log lines: withArguments fills numbered placeholders, and
 * logDateText renders an optional date as a UTC timestamp.
 */
#include "controller/controller_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/clock.h"

namespace billable {

std::string withArguments(std::string_view pattern, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> values(args);
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const std::size_t index = static_cast<std::size_t>(next - '1');
        // Only one digit is read, so "%10" becomes the first argument followed by "0"; a
        // placeholder past the last argument, such as "%3" with two arguments, stays as written.
        if (pattern[i] == '%' && next >= '1' && next <= '9' && index < values.size()) {
            out += values[index];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string logDateText(const OptDate& date) {
    if (!date) return "(null)";
    // Beyond a few hundred million years a calendar date means nothing; show the number.
    constexpr double kLargestShown = 1e16;
    // The sum is handed to gmtime_r as Unix seconds; floor moves a fractional negative time down
    // to the earlier second rather than toward zero.
    const double unix = std::floor(*date + kUnixToReferenceDate);
    char buf[64];
    if (!std::isfinite(unix) || std::fabs(unix) > kLargestShown) {
        std::snprintf(buf, sizeof buf, "%g", *date);
        return buf;
    }
    const std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d +0000",
                  static_cast<long long>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace billable
