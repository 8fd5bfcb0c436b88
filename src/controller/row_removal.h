#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"

namespace billable {

// Removes the entries at `rows` from the highest index down, so every index still to be removed
// stays valid. Rows outside the list are skipped. Returns how many entries went.
template <class T>
std::size_t removeRowsDescending(std::vector<T>& list, const IndexSet& rows) {
    std::size_t removed = 0;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        if (row < 0 || static_cast<std::size_t>(row) >= list.size()) continue;
        list.erase(list.begin() + row);
        ++removed;
    }
    return removed;
}

}  // namespace billable
