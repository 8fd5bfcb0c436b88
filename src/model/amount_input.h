#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/strings_table.h"

namespace billable {

// The largest amount, in cents, that the invoice's single-precision amounts are allowed to hold:
// 167,772.15 (2^24 - 1 cents).
inline constexpr std::int64_t kLargestAmountCents = 16777215;

// An amount a person typed, read, or the reason it was refused.
struct AmountReading {
    std::optional<std::int64_t> cents;
    std::string refusal;  // a sentence a person reads; empty when the amount was read

    bool ok() const { return cents.has_value(); }
    double amount() const { return cents ? static_cast<double>(*cents) / 100.0 : 0.0; }
};

// Reads a typed amount (UTF-8) with the locale's decimal and group separators:
// - the locale's decimal separator, followed by one or two digits;
// - a point or a comma followed by one or two digits when the text holds exactly one separator,
//   whatever the locale ("12,50" and "12.50" are both 12.50 everywhere);
// - group separators only where they cannot be a decimal separator: groups of three digits
//   before the locale's decimal separator ("1,234.50" in English, "1.234,50" in German), two or
//   more groups ("1,234,567"), or a group separator that is no point or comma (a space);
//   a lone point or comma followed by three digits ("1,234") is refused as ambiguous;
// - white space around the amount and a leading "+" are ignored.
// Refused, each with its reason: an empty text, letters, exponents ("1e12"), other characters,
// two decimal separators, misplaced separators, more than two decimals, a negative amount, an
// amount above 167,772.15, and an amount whose cents a single-precision number cannot hold.
// Nothing is ever read as another number than the one typed.
// The reasons are sentences of `texts` (the English table unless told).
AmountReading readAmount(std::string_view typed, std::string_view decimalSeparator,
                         std::string_view groupSeparator,
                         const StringsTable& texts = StringsTable::english());

}  // namespace billable
