#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/value.h"

namespace billable {

// `pattern` with "%1", "%2", ... replaced by the arguments in order.
std::string withArguments(std::string_view pattern, std::initializer_list<std::string_view> args);

// A date as a log line shows it: "(null)" when absent, otherwise "YYYY-MM-DD HH:MM:SS +0000".
std::string logDateText(const OptDate& date);

}  // namespace billable
