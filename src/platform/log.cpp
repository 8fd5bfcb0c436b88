/*
 * Counts a MemoryLog's kept lines by exact match or by prefix; warnings are counted too, since
 * they are kept among the lines.
 */
#include "platform/log.h"

#include <algorithm>

namespace billable {

int MemoryLog::count(std::string_view text) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), text));
}

int MemoryLog::countPrefix(std::string_view prefix) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
        // substr stops at the line's end, so a line shorter than the prefix compares unequal
        // instead of throwing.
        return std::string_view(l).substr(0, prefix.size()) == prefix;
    }));
}

}  // namespace billable
