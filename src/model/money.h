#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace billable {

// An amount as "%1.2f" would write it in the C locale (ties to even on the exact binary value:
// 0.125 gives "0.12"), whatever locale the process runs in.
std::string moneyText(double amount);

// The platform's string-to-integer reading: leading white space skipped, an optional sign, the
// leading decimal digits; 0 when there are none; clamped to the 32-bit range.
std::int32_t intValue(std::string_view text);

// The platform's string-to-number reading: leading white space skipped, then the longest decimal
// number ("12.5", "-3", ".5e2"); 0 when there is none. Overflow gives an infinity, underflow 0.
double doubleValue(std::string_view text);
// The same reading straight into single precision (no double rounding on the way).
float floatValue(std::string_view text);

// A double rounded to single precision as the hardware rounds it, overflow giving an infinity
// (a plain conversion of a value beyond the float range is undefined behaviour in C++).
float toSingle(double value);

}  // namespace billable
