#pragma once

#include <optional>
#include <string_view>

namespace billable {

// A time of day as a person types it into a time field (see readTimeOfDay): "9:15", "09:15",
// "9:15:30", "17:30:00" or "10.45". The seconds since midnight; nothing for anything else.
std::optional<int> typedTimeOfDay(std::string_view text);

}  // namespace billable
