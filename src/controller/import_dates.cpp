/*
 * Turns the texts other trackers export into calendar days, times of day, durations and moments.
 * Each reader trims its text, takes digits off the front with takeNumber, which refuses runs
 * longer than a given width, and checks the numbers against the calendar with valid. readMoment
 * builds on readClockTime and readDay and adds an optional zone. localMoment and offsetMoment turn
 * a day and seconds since midnight into a Date: the first through the local-time conversion, the
 * second with plain day arithmetic.
 */
#include "controller/import_dates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace billable {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of 1 to `maxDigits` digits at the front of `text`, taken off it.
std::optional<int> takeNumber(std::string_view& text, std::size_t maxDigits,
                              std::size_t* digits = nullptr) {
    // text is shortened only on success, so a failed call leaves the caller's view as it was.
    // Example: "0930" with maxDigits 2 fails at the third digit, while "09:30" gives 9 and leaves
    // ":30".
    std::size_t n = 0;
    int value = 0;
    while (n < text.size() && isDigit(text[n])) {
        if (n == maxDigits) return std::nullopt;
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    if (n == 0) return std::nullopt;
    text.remove_prefix(n);
    if (digits) *digits = n;
    return value;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The month range is tested before daysInMonth is called, and || stops at the first failing test,
// so kDays is never indexed with a month outside 1 to 12; 2023-02-29 fails on the last test.
std::optional<CalendarDay> valid(CalendarDay day) {
    if (day.year < 1 || day.year > 9999 || day.month < 1 || day.month > 12 || day.day < 1 ||
        day.day > daysInMonth(day.year, day.month))
        return std::nullopt;
    return day;
}

// Three numbers with one separator, as written.
struct DayParts {
    int a = 0, b = 0, c = 0;
    std::size_t aDigits = 0, cDigits = 0;
    char separator = 0;
};

// Accepts number, separator, number, the same separator, number, and nothing after: the outer
// numbers take up to four digits, the middle one up to two, so "2024/03-01" fails.
std::optional<DayParts> dayParts(std::string_view text) {
    DayParts parts;
    std::size_t bDigits = 0;
    const auto a = takeNumber(text, 4, &parts.aDigits);
    if (!a || text.empty()) return std::nullopt;
    parts.separator = text.front();
    if (parts.separator != '-' && parts.separator != '/' && parts.separator != '.')
        return std::nullopt;
    text.remove_prefix(1);
    const auto b = takeNumber(text, 2, &bDigits);
    if (!b || text.empty() || text.front() != parts.separator) return std::nullopt;
    text.remove_prefix(1);
    const auto c = takeNumber(text, 4, &parts.cDigits);
    if (!c || !text.empty()) return std::nullopt;
    parts.a = *a;
    parts.b = *b;
    parts.c = *c;
    return parts;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
long long daysFromCivil(int y, int m, int d) {
    // Counting years from March puts the leap day last, so the day of the year (doy, 0 for 1
    // March) needs no leap test; era is a 400-year cycle of 146097 days, rounded down for negative
    // years. Worked: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097
    // + 135080 − 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::optional<CalendarDay> readDay(std::string_view text, DayOrder order) {
    text = trim(text);
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), isDigit)) {
        const auto number = [&](std::size_t at, std::size_t n) {
            return std::stoi(std::string(text.substr(at, n)));
        };
        return valid({number(0, 4), number(4, 2), number(6, 2)});
    }
    const auto parts = dayParts(text);
    if (!parts) return std::nullopt;
    // A four-digit first number always means year, month, day, whatever the order.
    if (parts->aDigits == 4) return valid({parts->a, parts->b, parts->c});
    // Otherwise the year comes last with two or four digits. Example: "1.3.24" with DayFirst is
    // 2024-03-01, with MonthFirst 2024-01-03.
    if (parts->aDigits > 2 || (parts->cDigits != 4 && parts->cDigits != 2)) return std::nullopt;
    const int year = parts->cDigits == 2 ? 2000 + parts->c : parts->c;
    return order == DayOrder::DayFirst ? valid({year, parts->b, parts->a})
                                       : valid({year, parts->a, parts->b});
}

std::optional<DayOrder> dayOrderShownBy(std::string_view text) {
    const auto parts = dayParts(trim(text));
    if (!parts || parts->aDigits == 4) return std::nullopt;
    // "03/04/2024", with both numbers 12 or less, shows no order and gives nothing.
    if (parts->a > 12 && parts->b <= 12) return DayOrder::DayFirst;
    if (parts->b > 12 && parts->a <= 12) return DayOrder::MonthFirst;
    return std::nullopt;
}

std::optional<int> readClockTime(std::string_view text) {
    text = trim(text);
    const auto hour = takeNumber(text, 2);
    if (!hour) return std::nullopt;
    int minute = 0, second = 0;
    bool hasMinutes = false;
    if (!text.empty() && text.front() == ':') {
        text.remove_prefix(1);
        std::size_t digits = 0;
        const auto m = takeNumber(text, 2, &digits);
        if (!m || digits != 2) return std::nullopt;
        minute = *m;
        hasMinutes = true;
        if (!text.empty() && text.front() == ':') {
            text.remove_prefix(1);
            const auto s = takeNumber(text, 2, &digits);
            if (!s || digits != 2) return std::nullopt;
            second = *s;
            // A fraction of a second is dropped.
            if (!text.empty() && (text.front() == '.' || text.front() == ',')) {
                text.remove_prefix(1);
                if (text.empty() || !isDigit(text.front())) return std::nullopt;
                while (!text.empty() && isDigit(text.front())) text.remove_prefix(1);
            }
        }
    }
    // Whatever follows the time, with points removed and lowercased, must be "am", "pm" or
    // nothing: "9:05 P.M." gives "pm".
    text = trim(text);
    std::string suffix;
    for (char c : text)
        if (c != '.') suffix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int h = *hour;
    if (suffix == "am" || suffix == "pm") {
        if (h < 1 || h > 12) return std::nullopt;
        // 12 % 12 is 0, so 12 am is midnight and 12 pm noon. Example "9:05 pm": 21 × 3600 + 5 × 60
        // = 75900.
        h = h % 12 + (suffix == "pm" ? 12 : 0);
    } else if (!suffix.empty() || !hasMinutes) {
        // A bare hour such as "9" is refused; "5pm" passes because its suffix marks it as a time.
        return std::nullopt;
    }
    if (h > 23 || minute > 59 || second > 59) return std::nullopt;
    return h * 3600 + minute * 60 + second;
}

std::optional<long long> readDuration(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    if (text.find(':') != std::string_view::npos) {
        long long total = 0;
        int parts = 0;
        while (true) {
            std::size_t digits = 0;
            long long value = 0;
            while (digits < text.size() && isDigit(text[digits])) {
                if (digits == 9) return std::nullopt;
                value = value * 10 + (text[digits] - '0');
                ++digits;
            }
            // Only the first part may run past two digits (up to nine), so hours may exceed 24
            // while later parts are 00 to 59; "5:" or ":30" leaves an empty part and fails.
            if (digits == 0 || (parts > 0 && (digits != 2 || value > 59))) return std::nullopt;
            total = total * 60 + value;
            ++parts;
            text.remove_prefix(digits);
            if (text.empty()) break;
            if (text.front() != ':' || parts == 3) return std::nullopt;
            text.remove_prefix(1);
        }
        // Two parts are hours and minutes, so total counts minutes and is scaled to seconds; three
        // parts already count seconds. "1:30" is 90 × 60 = 5400.
        return parts == 2 ? total * 60 : total;
    }
    // Decimal hours, with a point or a comma.
    std::string number(text);
    bool separator = false;
    for (char& c : number) {
        if (c == ',') c = '.';
        if (c == '.') {
            if (separator) return std::nullopt;
            separator = true;
        } else if (!isDigit(c)) {
            return std::nullopt;
        }
    }
    // A lone point has no digits; a leading point gets a "0", so ".5" is half an hour. No sign
    // gets past the loop, so hours is never negative.
    if (number == ".") return std::nullopt;
    const double hours = std::stod(number.front() == '.' ? "0" + number : number);
    if (!(hours < 1e6)) return std::nullopt;
    // Rounded to the nearest second: "1,5" is 1.5 × 3600 = 5400.
    return std::llround(hours * 3600.0);
}

std::optional<MomentText> readMoment(std::string_view text, DayOrder order) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    MomentText moment;
    // A time alone.
    if (const auto time = readClockTime(text)) {
        moment.time = time;
        return moment;
    }
    // A day, then perhaps a time after a space or a "T", then perhaps a zone.
    const std::size_t split = text.find_first_of(" T");
    moment.day = readDay(text.substr(0, split), order);
    if (!moment.day) return std::nullopt;
    if (split == std::string_view::npos) return moment;
    std::string_view rest = trim(text.substr(split + 1));
    if (!rest.empty() && (rest.back() == 'Z' || rest.back() == 'z')) {
        rest.remove_suffix(1);
        moment.offsetSeconds = 0;
    } else if (const std::size_t sign = rest.find_last_of("+-");
               sign != std::string_view::npos && sign >= 4) {
        const int direction = rest[sign] == '-' ? -1 : 1;
        std::string_view zone = rest.substr(sign + 1);
        rest = rest.substr(0, sign);
        const auto hours = takeNumber(zone, 2);
        if (!hours) return std::nullopt;
        // The zone's colon and minutes are optional: "+01:00" and "+01" are both 3600 seconds,
        // "-05:30" is −19800.
        if (!zone.empty() && zone.front() == ':') zone.remove_prefix(1);
        const auto minutes = zone.empty() ? std::optional<int>(0) : takeNumber(zone, 2);
        if (!minutes || !zone.empty() || *hours > 14 || *minutes > 59) return std::nullopt;
        moment.offsetSeconds = direction * (*hours * 3600 + *minutes * 60);
    }
    // Text after the day must be a readable time; "2024-03-01 noon" is refused rather than read as
    // a day alone.
    moment.time = readClockTime(rest);
    if (!moment.time) return std::nullopt;
    return moment;
}

Date localMoment(const CalendarDay& day, int secondsOfDay) {
    return dateFromLocalParts({day.year, day.month, day.day, secondsOfDay / 3600,
                               secondsOfDay / 60 % 60, secondsOfDay % 60});
}

Date offsetMoment(const CalendarDay& day, int secondsOfDay, int offsetSeconds) {
    // Days since 1970 times 86400 plus the time gives seconds at the named offset; subtracting the
    // offset moves them to UTC (09:00 at +01:00 is 08:00 UTC), and kUnixToReferenceDate shifts
    // them to the epoch Date counts from.
    const double days = static_cast<double>(daysFromCivil(day.year, day.month, day.day));
    return days * 86400.0 + secondsOfDay - offsetSeconds - kUnixToReferenceDate;
}

}  // namespace billable
