#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace billable {

// The one sink for the system's log lines. Implementations buffer, so that thousands of lines
// (one per date read at start-up) cost milliseconds.
//
// Two weights of line: line() tells what the program does (a date read, a save, a press), one
// line per event, which nobody needs unless looking for something; warning() tells of something
// that went wrong (a file not saved or not read, a backup not made). The application writes the
// first kind only when asked to (--verbose), the second always.
class Log {
public:
    virtual ~Log() = default;
    virtual void line(std::string_view text) = 0;
    virtual void warning(std::string_view text) { line(text); }
    virtual void flush() {}
};

// Keeps every line in memory, in order, warnings among them; used by tests and by the data tool
// (which prints none of them).
class MemoryLog : public Log {
public:
    void line(std::string_view text) override { lines_.emplace_back(text); }
    void warning(std::string_view text) override {
        lines_.emplace_back(text);
        warnings_.emplace_back(text);
    }
    const std::vector<std::string>& lines() const { return lines_; }
    // The lines given as warnings.
    const std::vector<std::string>& warnings() const { return warnings_; }
    void clear() {
        lines_.clear();
        warnings_.clear();
    }
    // Number of lines equal to `text`.
    int count(std::string_view text) const;
    // Number of lines starting with `prefix`.
    int countPrefix(std::string_view prefix) const;

private:
    std::vector<std::string> lines_;
    std::vector<std::string> warnings_;
};

// Discards every line (benchmarks measure the formatting, not a terminal).
class NullLog : public Log {
public:
    void line(std::string_view) override {}
};

}  // namespace billable
