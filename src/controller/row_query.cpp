/*
 * Picks and orders the row numbers a table shows of a session or invoice list. The search text is
 * split into case-folded words, and a row stays when its date falls in the query's period and
 * every word is found in one of its texts or in its day written as YYYY-MM-DD. When a sort key is
 * given, one key per row is built, either a number or a text, and orderByNumbers or orderByTexts
 * stable-sorts the row numbers by it. orderRowsByValues does the same for columns whose cell
 * values are computed elsewhere. Nothing is kept between calls; each DayTexts cache lives for one
 * call.
 */
#include "controller/row_query.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "controller/session_clock_state.h"

namespace billable {

namespace {

// Missing dates, durations and invoice numbers all get this key, so such rows come first when
// ascending and last when descending. durationKey also returns it as its "not a duration" result,
// which orderRowsByValues checks with ==.
constexpr double kNoDate = -std::numeric_limits<double>::infinity();

// Only ASCII A to Z are lowered; every other byte, including each byte of a multi-byte UTF-8
// letter, passes through unchanged.
char folded(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The words of a search, folded: each must be found in one of a row's texts ("acme 2024-03").
std::vector<std::string> foldedWords(std::string_view text) {
    // For example, "  Acme\t2024-03 " gives "acme" and "2024-03". A blank or empty text gives no
    // words, and all_of over no words is true, so every row in the period matches.
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        // For the last word find_first_of returns npos, and min turns that into the text's end.
        const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
        std::string& word = words.emplace_back(text.substr(start, end - start));
        for (char& c : word) c = folded(c);
        at = end;
    }
    return words;
}

// Whether `haystack` holds `needle` (already folded), ignoring the case of Latin letters. Runs
// once per text of every row on each keystroke, so it is a plain loop.
bool holds(std::string_view haystack, std::string_view needle) {
    // Only the haystack is folded, one character at a time. For example, with haystack "ACME Ltd"
    // and needle "me": at i=2, 'M' folds to 'm' and j advances over 'E', so j reaches 2 and the
    // result is true. Limiting i to size - m keeps i + j inside the haystack.
    const std::size_t m = needle.size();
    if (m == 0) return true;
    if (haystack.size() < m) return false;
    const char first = needle[0];
    const std::size_t last = haystack.size() - m;
    for (std::size_t i = 0; i <= last; ++i) {
        if (folded(haystack[i]) != first) continue;
        std::size_t j = 1;
        while (j < m && folded(haystack[i + j]) == needle[j]) ++j;
        if (j == m) return true;
    }
    return false;
}

// A missing text matches no word.
bool holds(const OptText& text, std::string_view needle) {
    return text && holds(std::string_view(*text), needle);
}

// Days as "YYYY-MM-DD", worked out once per distinct day: a list holds far fewer days than rows,
// and neighbouring rows mostly share theirs.
class DayTexts {
public:
    // The cache key is the moment's whole second, not its day. The last key and its text are
    // remembered, so a run of rows with the same stamp skips the map lookup.
    std::string_view of(Date date) {
        const auto key = static_cast<std::int64_t>(std::floor(date));
        if (last_ && lastKey_ == key) return *last_;
        auto [it, added] = texts_.try_emplace(key);
        if (added) {
            const LocalTimeParts p = localTimeParts(date);
            std::array<char, 40> buffer{};
            // A negative length, which snprintf returns on an encoding error, is clamped to 0
            // below and so stores an empty text.
            const int length = std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d", p.year,
                                             p.month, p.day);
            it->second.assign(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
        }
        lastKey_ = key;
        // Pointers to unordered_map elements stay valid when later insertions rehash the map, so
        // last_ never dangles.
        last_ = &it->second;
        return *last_;
    }

private:
    std::unordered_map<std::int64_t, std::string> texts_;
    std::int64_t lastKey_ = 0;
    const std::string* last_ = nullptr;
};

// Gives the local midnight that starts the moment's day.
Date startOfLocalDay(Date moment) {
    LocalTimeParts p = localTimeParts(moment);
    p.hour = p.minute = p.second = 0;
    return dateFromLocalParts(p);
}

// The local midnight `days` days after the one of `moment`.
Date dayAfter(Date moment, int days) {
    LocalTimeParts p = localTimeParts(moment);
    p.hour = p.minute = p.second = 0;
    // The day may fall below 1 or past the end of the month, as periodRange does with -into. The
    // parts go to dateFromLocalParts as they are.
    p.day += days;
    return dateFromLocalParts(p);
}

// Days 0 (Monday) to 6 (Sunday) since the week began.
int daysIntoWeek(Date moment) {
    // 2001-01-01, day 0 of the reference date, was a Monday.
    const LocalTimeParts p = localTimeParts(moment);
    // Uses noon rather than midnight, so a shift of a few hours between local time and the
    // reference clock does not move the day count across a day boundary.
    LocalTimeParts noon = p;
    noon.hour = 12;
    noon.minute = noon.second = 0;
    const auto days = static_cast<long long>(std::floor(dateFromLocalParts(noon) / 86400.0));
    // Adding 7 keeps moments before the reference date in 0..6. For example, 2000-12-31 gives days
    // = -1, and (-1 % 7 + 7) % 7 = 6, which is Sunday.
    return static_cast<int>(((days % 7) + 7) % 7);
}

// The range is half-open. A missing or NaN date is never inside it.
bool inRange(const OptDate& date, const DayRange& range) {
    return date && !std::isnan(*date) && *date >= range.begin && *date < range.end;
}

// Orders `rows` by `key` (one number per row of the list), keeping the list's order among equals;
// descending is the exact reverse, so among equals the row added last comes first (newest first).
// The keys are sorted beside their rows, side by side in memory, not looked up per comparison.
void orderByNumbers(std::vector<std::uint32_t>& rows, const std::vector<double>& key,
                    bool descending) {
    // `key` is indexed by row number, so it must be longer than the largest row in `rows`.
    std::vector<std::pair<double, std::uint32_t>> keyed;
    keyed.reserve(rows.size());
    for (const std::uint32_t row : rows) keyed.emplace_back(key[row], row);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Reversing after a stable sort also reverses the order among equal keys. Rows with equal keys
    // 3 then 7 ascending become 7 then 3 descending.
    if (descending) std::reverse(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

// "Acme" and "acme" are neither less than the other, so they count as equal.
bool lessFolded(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return folded(x) < folded(y); });
}

// Orders `rows` by the texts of `key`: the distinct texts (in a name column far fewer than the
// rows) are ranked once, and the rows sorted by rank.
void orderByTexts(std::vector<std::uint32_t>& rows, const std::vector<std::string_view>& key,
                  bool descending) {
    // Each distinct text gets an id in the order it first appears among `rows`. idOfRow is sized
    // to the whole list because it is indexed by row number.
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve(rows.size());
    std::vector<std::string_view> distinct;
    std::vector<std::uint32_t> idOfRow(key.size(), 0);
    for (const std::uint32_t row : rows) {
        const auto [it, added] =
            ids.try_emplace(key[row], static_cast<std::uint32_t>(distinct.size()));
        if (added) distinct.push_back(key[row]);
        idOfRow[row] = it->second;
    }
    std::vector<std::uint32_t> byText(distinct.size());
    std::iota(byText.begin(), byText.end(), 0u);
    // std::sort is not stable, so "Acme" and "acme" may come out in either order. The rank loop
    // below gives them one rank anyway.
    std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
        return lessFolded(distinct[a], distinct[b]);
    });
    // Texts equal but for case share a rank, so their rows keep the list's order.
    std::vector<double> rankOfId(distinct.size(), 0);
    double rank = 0;
    for (std::size_t i = 0; i < byText.size(); ++i) {
        // The rank rises only on a strict step. For example, the sorted texts "acme", "Acme",
        // "beta" get ranks 0, 0, 1.
        if (i > 0 && lessFolded(distinct[byText[i - 1]], distinct[byText[i]])) ++rank;
        rankOfId[byText[i]] = rank;
    }
    std::vector<double> ranks(key.size(), 0);
    for (const std::uint32_t row : rows) ranks[row] = rankOfId[idOfRow[row]];
    orderByNumbers(rows, ranks, descending);
}

// A missing or NaN date becomes kNoDate.
double dateKey(const OptDate& date) {
    if (date && !std::isnan(*date)) return *date;
    return kNoDate;
}

// A missing text ranks together with empty texts, first when ascending.
std::string_view textKey(const OptText& text) {
    return text ? std::string_view(*text) : std::string_view();
}

// "h:m:s" as seconds; anything else as no time.
double durationKey(std::string_view s) {
    // Accepts exactly three colon-separated integers with nothing else in them. For example,
    // "12:30:05" gives 12*3600 + 30*60 + 5 = 45005. "1:30" fails at the second colon search,
    // "1:2:3:4" fails because parsing stops at the extra colon, and "1::2" fails on the empty
    // part. Minutes and seconds are not capped, so "0:90:0" gives 5400.
    double parts[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? s.find(':', at) : s.size();
        if (end == std::string_view::npos) return kNoDate;
        long long value = 0;
        // from_chars takes a leading '-' but no '+' or spaces, so " 1:00:00" is not a duration.
        const auto [ptr, ec] = std::from_chars(s.data() + at, s.data() + end, value);
        if (ec != std::errc() || ptr != s.data() + end) return kNoDate;
        parts[i] = static_cast<double>(value);
        at = end + 1;
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

double durationKey(const OptText& text) {
    return text ? durationKey(std::string_view(*text)) : kNoDate;
}

std::vector<std::uint32_t> allRows(std::size_t count) {
    std::vector<std::uint32_t> rows(count);
    std::iota(rows.begin(), rows.end(), 0u);
    return rows;
}

void sortSessions(std::vector<std::uint32_t>& rows, const SessionList& sessions,
                  const RowQuery& query, Date now) {
    const std::string& key = query.sortKey;
    const std::size_t n = sessions.size();
    // Key vectors span the whole list, but only rows being shown, and only those with a session,
    // get a key. The rest keep kNoDate or an empty text.
    const auto numbers = [&](auto&& of) {
        std::vector<double> values(n, kNoDate);
        for (const std::uint32_t row : rows)
            if (sessions[row]) values[row] = of(*sessions[row]);
        orderByNumbers(rows, values, query.descending);
    };
    const auto texts = [&](auto&& of) {
        std::vector<std::string_view> values(n);
        for (const std::uint32_t row : rows)
            if (sessions[row]) values[row] = of(*sessions[row]);
        orderByTexts(rows, values, query.descending);
    };
    const auto seconds = [now](const Session& s) {
        const auto shown = shownSecondsOf(s, now);
        // A session that has not started gets kNoDate.
        return shown ? static_cast<double>(*shown) : kNoDate;
    };
    // A key with no branch here leaves the filtered rows in the list's order.
    if (key == "projectName") {
        texts([](const Session& s) { return textKey(s.projectName()); });
    } else if (key == "clientName") {
        texts([](const Session& s) { return textKey(s.clientName()); });
    } else if (key == "txtNotes") {
        texts([](const Session& s) { return textKey(s.txtNotes()); });
    } else if (key == "sessionDate") {
        numbers([](const Session& s) { return dateKey(s.sessionDate()); });
    } else if (key == "startTime") {
        numbers([](const Session& s) { return dateKey(startMomentOf(s)); });
    } else if (key == "endTime") {
        numbers([](const Session& s) { return dateKey(s.endTime()); });
    } else if (key == "sessionDuration") {
        numbers(seconds);
    } else if (key == "clockState" || key == "startClock") {
        // Not started, then running, then finished; within each, by time.
        numbers([&](const Session& s) {
            // The clock state's number is scaled by 1e13, and the seconds added to it stay below
            // that: running durations are clamped to 4e12, and a not-started session's kNoDate
            // becomes 0 through max. So each state keeps its own band of keys.
            return static_cast<double>(clockStateOf(s)) * 1e13 + std::max(0.0, seconds(s));
        });
    }
}

void sortInvoices(std::vector<std::uint32_t>& rows, const InvoiceList& invoices,
                  const RowQuery& query) {
    const std::string& key = query.sortKey;
    const std::size_t n = invoices.size();
    if (key == "invoiceNumber" || key == "invoiceDate" || key == "startDate" || key == "endDate" ||
        key == "totalTime") {
        std::vector<double> values(n, kNoDate);
        for (const std::uint32_t row : rows) {
            if (!invoices[row]) continue;
            const Invoice& i = *invoices[row];
            if (key == "invoiceNumber") {
                // Numbers as numbers ("9" before "10"); a number that is no number sorts first.
                const std::string_view text = textKey(i.invoiceNumber());
                double value = kNoDate;
                long long number = 0;
                const auto [ptr, ec] =
                    std::from_chars(text.data(), text.data() + text.size(), number);
                // "-5" reads as -5. An empty number, "9a" and "+9" all stay kNoDate.
                if (ec == std::errc() && ptr == text.data() + text.size() && !text.empty())
                    value = static_cast<double>(number);
                values[row] = value;
            } else if (key == "totalTime") {
                values[row] = durationKey(i.totalTime());
            } else {
                // invoiceDate, startDate and endDate are read through valueForKey as dates.
                values[row] = dateKey(i.valueForKey(key).toOptDate());
            }
        }
        orderByNumbers(rows, values, query.descending);
        return;
    }
    // Amounts by their number (a column showing an amount's text, "SgrandTotal", by the amount
    // itself, "grandTotal"); any other column by its text.
    const bool mirror = key.size() > 1 && key[0] == 'S';
    const std::string amountKey = mirror ? key.substr(1) : key;
    std::vector<double> numbers(n, kNoDate);
    bool allNumbers = true;
    std::vector<std::string> texts(n);
    for (const std::uint32_t row : rows) {
        if (!invoices[row]) continue;
        const Value amount = invoices[row]->valueForKey(amountKey);
        if (amount.isNumber()) {
            numbers[row] = amount.asNumber();
            continue;
        }
        const Value value = mirror ? invoices[row]->valueForKey(key) : amount;
        if (value.isNumber()) {
            numbers[row] = value.asNumber();
        } else {
            // Once any row's value is not a number, the whole column orders by text. A row whose
            // value was a number or neither kind has no text set and ranks with the empty texts.
            allNumbers = false;
            if (value.isText()) texts[row] = value.asText().str();
        }
    }
    if (allNumbers) {
        orderByNumbers(rows, numbers, query.descending);
        return;
    }
    // The views point into `texts`, which lives until the sort has finished.
    std::vector<std::string_view> views(texts.begin(), texts.end());
    orderByTexts(rows, views, query.descending);
}

}  // namespace

DayRange periodRange(const RowQuery& query, Date now) {
    const Date today = startOfLocalDay(now);
    // Weeks start on Monday. On a Wednesday, into = 2, so this week runs from Monday's midnight to
    // the next Monday's midnight.
    switch (query.period) {
        case Period::Any:
            return {kNoDate, std::numeric_limits<double>::infinity()};
        case Period::ThisWeek: {
            const int into = daysIntoWeek(now);
            return {dayAfter(today, -into), dayAfter(today, 7 - into)};
        }
        case Period::LastWeek: {
            const int into = daysIntoWeek(now);
            return {dayAfter(today, -into - 7), dayAfter(today, -into)};
        }
        case Period::ThisMonth: {
            LocalTimeParts p = localTimeParts(today);
            p.day = 1;
            const Date first = dateFromLocalParts(p);
            // p.month may reach 13 here, or 0 in LastMonth when today is in January. It is handed
            // to dateFromLocalParts as it is.
            ++p.month;
            return {first, dateFromLocalParts(p)};
        }
        case Period::LastMonth: {
            LocalTimeParts p = localTimeParts(today);
            p.day = 1;
            const Date first = dateFromLocalParts(p);
            --p.month;
            return {dateFromLocalParts(p), first};
        }
        case Period::ThisYear: {
            LocalTimeParts p = localTimeParts(today);
            p.day = 1;
            p.month = 1;
            const Date first = dateFromLocalParts(p);
            ++p.year;
            return {first, dateFromLocalParts(p)};
        }
        case Period::Custom:
            // For example, from = to = 5 March gives [5 March 00:00, 6 March 00:00), so the `to`
            // day is included.
            return {startOfLocalDay(query.from), dayAfter(query.to, 1)};
    }
    // Reached only for a value outside the listed periods; it shows everything.
    return {kNoDate, std::numeric_limits<double>::infinity()};
}

std::vector<std::uint32_t> shownSessionRows(const SessionList& sessions, const RowQuery& query,
                                            Date now) {
    std::vector<std::uint32_t> rows;
    // With no search and no period, every row is listed, including rows whose session is missing.
    // The filtering path below skips those.
    if (query.text.empty() && query.period == Period::Any) {
        rows = allRows(sessions.size());
    } else {
        const std::vector<std::string> words = foldedWords(query.text);
        const bool anyDay = query.period == Period::Any;
        const DayRange range = periodRange(query, now);
        DayTexts days;
        rows.reserve(sessions.size());
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            const Session* s = sessions[i].get();
            // The period looks only at sessionDate, so sessions without a date are left out unless
            // the period is Any.
            if (!s || (!anyDay && !inRange(s->sessionDate(), range))) continue;
            const auto found = [&](std::string_view word) {
                return holds(s->projectName(), word) || holds(s->clientName(), word) ||
                       holds(s->txtNotes(), word) ||
                       (s->sessionDate() && !std::isnan(*s->sessionDate()) &&
                        holds(days.of(*s->sessionDate()), word));
            };
            // A session stays only if every word of the search is found in at least one of its
            // texts.
            if (std::all_of(words.begin(), words.end(), found))
                rows.push_back(static_cast<std::uint32_t>(i));
        }
    }
    if (!query.sortKey.empty()) sortSessions(rows, sessions, query, now);
    return rows;
}

std::vector<std::uint32_t> shownInvoiceRows(const InvoiceList& invoices, const RowQuery& query,
                                            Date now) {
    // There is no shortcut here: every pass scans the list, so missing invoices are always
    // dropped.
    std::vector<std::uint32_t> rows;
    const std::vector<std::string> words = foldedWords(query.text);
    const bool anyDay = query.period == Period::Any;
    const DayRange range = periodRange(query, now);
    DayTexts days;
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const Invoice* invoice = invoices[i].get();
        if (!invoice || (!anyDay && !inRange(invoice->invoiceDate(), range))) continue;
        const OptDate& day = invoice->invoiceDate();
        const auto found = [&](std::string_view word) {
            return holds(invoice->invoiceNumber(), word) || holds(invoice->projectName(), word) ||
                   holds(invoice->clientName(), word) ||
                   (day && !std::isnan(*day) && holds(days.of(*day), word));
        };
        if (std::all_of(words.begin(), words.end(), found))
            rows.push_back(static_cast<std::uint32_t>(i));
    }
    if (!query.sortKey.empty()) sortInvoices(rows, invoices, query);
    return rows;
}

bool sortsSessionsBy(std::string_view key) {
    // These are exactly the keys sortSessions has a branch for.
    static constexpr std::string_view known[] = {"projectName",     "clientName", "txtNotes",
                                                 "sessionDate",     "startTime",  "endTime",
                                                 "sessionDuration", "clockState", "startClock"};
    return std::find(std::begin(known), std::end(known), key) != std::end(known);
}

bool sortsInvoicesBy(std::string_view key) {
    // The first five keys take sortInvoices' number path. Every other key, including projectName
    // and clientName, goes through the amount path and is ordered by text whenever a value is not
    // a number.
    static constexpr std::string_view known[] = {"invoiceNumber",  "invoiceDate",    "startDate",
                                                 "endDate",        "totalTime",      "invoiceRate",
                                                 "materialsTotal", "invoiceDeposit", "StotalDue",
                                                 "SgrandTotal",    "projectName",    "clientName"};
    return std::find(std::begin(known), std::end(known), key) != std::end(known);
}

void orderRowsByValues(std::vector<std::uint32_t>& rows, const std::vector<Value>& values,
                       bool descending) {
    // Rows beyond the end of `values` count as having no value.
    const auto valueOf = [&](std::uint32_t row) -> const Value* {
        return row < values.size() ? &values[row] : nullptr;
    };
    // Texts that all read as durations ("12:30:00") order as durations; any other text as text.
    bool textsAreDurations = true;
    bool anyText = false;
    for (const std::uint32_t row : rows) {
        const Value* v = valueOf(row);
        // Empty texts don't decide the mode. For example, "1:00:00", "0:30:00" and "" order as
        // durations: 3600, 1800 and kNoDate, so "" comes first when ascending.
        if (!v || !v->isText() || v->asText().empty()) continue;
        anyText = true;
        if (durationKey(std::string_view(v->asText())) == kNoDate) textsAreDurations = false;
    }
    if (anyText && !textsAreDurations) {
        // In text mode, numbers, dates and missing values get an empty text and rank together
        // first.
        std::vector<std::string_view> texts(values.size());
        for (const std::uint32_t row : rows)
            if (const Value* v = valueOf(row); v && v->isText()) texts[row] = v->asText();
        orderByTexts(rows, texts, descending);
        return;
    }
    std::vector<double> numbers(values.size(), kNoDate);
    for (const std::uint32_t row : rows) {
        const Value* v = valueOf(row);
        if (!v) continue;
        // NaN numbers, and texts that are not durations, keep kNoDate.
        if (v->isNumber() && !std::isnan(v->asNumber())) numbers[row] = v->asNumber();
        if (v->isDate()) numbers[row] = dateKey(v->asDate());
        if (v->isText()) numbers[row] = durationKey(std::string_view(v->asText()));
    }
    orderByNumbers(rows, numbers, descending);
}

}  // namespace billable
