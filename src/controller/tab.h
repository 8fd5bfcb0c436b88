#pragma once

#include <optional>

namespace billable {

// The main window's tabs, in their order; a tab's value is its index in the tab view.
enum class Tab : int { Clients = 0, Projects = 1, Sessions = 2, AllSessions = 3, Invoices = 4 };
inline constexpr int kTabCount = 5;

constexpr int tabIndex(Tab tab) {
    return static_cast<int>(tab);
}

// The tab at `index`; nothing for an index that names no tab (the tab view's -1 for none).
constexpr std::optional<Tab> tabAt(int index) {
    if (index < 0 || index >= kTabCount) return std::nullopt;
    return static_cast<Tab>(index);
}

}  // namespace billable
