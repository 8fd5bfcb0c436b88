#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/invoice.h"
#include "model/session.h"
#include "platform/clock.h"
#include "platform/value.h"

// What a table shows of its list: the rows that match a search and a period, in the order a
// column gives. The lists themselves, and so their files, never change: a query only picks and
// orders row numbers of the list.
namespace billable {

enum class Period { Any, ThisWeek, LastWeek, ThisMonth, LastMonth, ThisYear, Custom };

struct RowQuery {
    // Found, ignoring case (of Latin letters), in the project, client and notes texts or in the
    // day as "2024-03-31" (so "2024-03" finds a month); of several words, each is found in one of
    // them ("acme 2024-03": Acme's sessions of March 2024).
    std::string text;
    Period period = Period::Any;
    // The days of a custom period: local midnights, `to` included.
    Date from = 0, to = 0;
    // The column identifier the rows are ordered by; empty: the list's own order. Descending is
    // the exact reverse of ascending: among equal keys the later row of the list comes first.
    std::string sortKey;
    bool descending = false;

    bool operator==(const RowQuery&) const = default;

    // Whether the query shows anything other than the whole list in its own order.
    bool active() const { return !text.empty() || period != Period::Any || !sortKey.empty(); }
};

// The moments a period covers around `now`, [begin, end), in local time; weeks start on Monday.
struct DayRange {
    Date begin, end;
};
DayRange periodRange(const RowQuery& query, Date now);

// The row numbers of `sessions` the query shows, in the order it gives. `now` is the moment the
// periods and the running sessions' durations are measured from.
std::vector<std::uint32_t> shownSessionRows(const SessionList& sessions, const RowQuery& query,
                                            Date now);
// The same for invoices: the text is found in the number, project, client and the invoice's day;
// the period is that of the invoice's date.
std::vector<std::uint32_t> shownInvoiceRows(const InvoiceList& invoices, const RowQuery& query,
                                            Date now);

// Whether the two functions above order their rows by the column `key` themselves; the rows of
// any other column are ordered by the values its cells show (orderRowsByValues).
bool sortsSessionsBy(std::string_view key);
bool sortsInvoicesBy(std::string_view key);

// Orders `rows` by `values` (indexed by row): numbers, dates and texts that all read as durations
// ("h:m:s") by their size, other texts alphabetically ignoring case; rows without a value first.
void orderRowsByValues(std::vector<std::uint32_t>& rows, const std::vector<Value>& values,
                       bool descending);

}  // namespace billable
