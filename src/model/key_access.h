#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/log.h"
#include "platform/value.h"

// The conversions and log lines of access by key, shared by the five records (see
// model/field_table.h for the lookup).
namespace billable::keys {

void logUnknownKey(Log& log, std::string_view className, std::string_view key);
void logWrongKind(Log& log, std::string_view className, std::string_view key, const Value& value);

// A value as a text field takes it: a text as it is, nothing as absent, a number as its shortest
// decimal text; no write at all for a date or a button cell.
std::optional<OptText> asText(const Value& value);
// A value as a date field takes it: a date, or nothing as absent; no write for anything else.
std::optional<OptDate> asDate(const Value& value);
// A value as an amount: a number, a text read as a number ("12.5"; unreadable gives 0), nothing
// as 0; no write for a date or a button cell.
std::optional<double> asNumber(const Value& value);
// A value as a single-precision amount: a text read straight into a float ("12.5"), anything
// else as asNumber gives it, rounded to single precision.
std::optional<float> asSingle(const Value& value);

}  // namespace billable::keys
