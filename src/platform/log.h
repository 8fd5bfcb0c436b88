#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace billable {

// The one sink for the system's log lines. Implementations buffer, so that thousands of lines
// (one per date read at start-up) cost milliseconds.
class Log {
public:
    virtual ~Log() = default;
    virtual void line(std::string_view text) = 0;
    virtual void flush() {}
};

// Keeps every line in memory; used by tests and by the data tool (which prints none of them).
class MemoryLog : public Log {
public:
    void line(std::string_view text) override { lines_.emplace_back(text); }
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    // Number of lines equal to `text`.
    int count(std::string_view text) const;
    // Number of lines starting with `prefix`.
    int countPrefix(std::string_view prefix) const;

private:
    std::vector<std::string> lines_;
};

// Discards every line (benchmarks measure the formatting, not a terminal).
class NullLog : public Log {
public:
    void line(std::string_view) override {}
};

}  // namespace billable
