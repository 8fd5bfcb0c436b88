#include "controller/typed_time.h"

#include <vector>

namespace billable {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<int> typedTimeOfDay(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    const char separator = text.find(':') != std::string_view::npos ? ':' : '.';
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool sized = i == 0 ? part.size() == 1 || part.size() == 2 : part.size() == 2;
        if (!sized || !isDigit(part[0]) || !isDigit(part.back())) return std::nullopt;
    }
    const auto number = [](std::string_view digits) {
        int n = 0;
        for (const char c : digits) n = n * 10 + (c - '0');
        return n;
    };
    const int hours = number(parts[0]);
    const int minutes = number(parts[1]);
    const int seconds = parts.size() == 3 ? number(parts[2]) : 0;
    if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

}  // namespace billable
