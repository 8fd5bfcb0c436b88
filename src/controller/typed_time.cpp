/*
 * Reads typed text with readTimeOfDay and gives its seconds since midnight, or nothing when it
 * cannot be read.
 */
#include "controller/typed_time.h"

#include "model/time_of_day.h"

namespace billable {

std::optional<int> typedTimeOfDay(std::string_view text) {
    const TimeOfDayReading reading = readTimeOfDay(text);
    if (!reading.time) return std::nullopt;
    return reading.time->hour * 3600 + reading.time->minute * 60 + reading.time->second;
}

}  // namespace billable
