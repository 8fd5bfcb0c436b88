/*
 * Reads a JSON list of time intervals into an ImportReading. The bytes are made UTF-8 text with
 * textOfFile, then a JsonReader walks that text, keeping its position, the current line and the
 * first error it meets. readTimewarriorExport keeps each object's start, end, annotation and tags
 * and passes over every other key. Each object becomes either a session, with its first tag as the
 * project, or an unread row with a reason. A syntax error ends the reading at once with one
 * "importBadJson" row, and the sessions read before it are kept.
 */
#include "controller/import_timew.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "controller/import_csv.h"
#include "controller/import_dates.h"
#include "format/plist_unicode.h"
#include "platform/clock.h"

namespace billable {

namespace {

// A small JSON reader, enough for an export: the values of an interval's keys are kept as texts
// (strings) and lists of texts; everything else is read and passed over.
class JsonReader {
public:
    // The reader only views the text, so its string must outlive it; readTimewarriorExport keeps
    // the decoded text in a local for the whole walk.
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::size_t line() const { return line_; }
    const std::string& error() const { return error_; }
    bool failed() const { return !error_.empty(); }

    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            if (text_[at_] == '\n') ++line_;
            ++at_;
        }
    }
    // The next character after white space, taken when it is `c`.
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        skipSpace();
        return at_ >= text_.size();
    }
    // Only the first message is kept, so a later, more general failure cannot hide it; returning
    // false lets callers write "return fail(...), std::nullopt" with the comma operator.
    bool fail(std::string what) {
        if (error_.empty()) error_ = std::move(what);
        return false;
    }

    std::optional<std::string> string() {
        if (!take('"')) return fail("a text was expected"), std::nullopt;
        std::string out;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return out;
            if (c == '\n') ++line_;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) break;
            const char e = text_[at_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    auto code = hex4();
                    if (!code) return std::nullopt;
                    if (*code >= 0xD800 && *code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
                        at_ += 2;
                        const auto low = hex4();
                        if (!low) return std::nullopt;
                        code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    append(out, *code);
                    break;
                }
                default:
                    out += e;
            }
        }
        return fail("a text is not closed"), std::nullopt;
    }

    // Any value, passed over.
    bool skipValue(int depth = 0) {
        // Nested lists and objects recurse, so nesting more than 64 levels deep stops with an
        // error instead of growing the stack.
        if (depth > 64) return fail("values are nested too deeply");
        skipSpace();
        if (at_ >= text_.size()) return fail("the file ends early");
        const char c = text_[at_];
        if (c == '"') return string().has_value();
        if (c == '[' || c == '{') {
            const char close = c == '[' ? ']' : '}';
            ++at_;
            if (take(close)) return true;
            do {
                if (c == '{' && (!string() || !take(':'))) return fail("a key was expected");
                if (!skipValue(depth + 1)) return false;
            } while (take(','));
            return take(close) || fail("a list or object is not closed");
        }
        // Numbers and the words true, false and null are passed over as one run of letters,
        // digits, signs and points; an empty run, as at a stray comma, fails.
        const std::size_t from = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
                                      text_[at_] == '-' || text_[at_] == '+' || text_[at_] == '.'))
            ++at_;
        return at_ > from || fail("a value was expected");
    }

private:
    std::optional<unsigned> hex4() {
        if (at_ + 4 > text_.size()) return fail("a \\u escape is cut short"), std::nullopt;
        unsigned code = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= static_cast<unsigned>(h - 'A' + 10);
            else
                return fail("a \\u escape is not hexadecimal"), std::nullopt;
        }
        return code;
    }
    static void append(std::string& out, unsigned code) {
        // A lone surrogate, which UTF-8 cannot hold, becomes U+FFFD.
        if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
        plist_detail::appendUtf8(static_cast<char32_t>(code), out);
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    std::string error_;
};

// The optional texts tell a missing key from an empty one: a missing end means the interval is
// still running.
struct Interval {
    std::optional<std::string> start, end, annotation;
    std::vector<std::string> tags;
};

// Timewarrior's own form, "20240301T090000Z" (UTC), or an ISO date and time.
OptDate momentOf(const std::string& text) {
    // Exactly 16 characters with T and Z at fixed places; the six time characters are checked as
    // digits before std::stoi, which throws on text without digits. "20240301T090000Z" is 1 March
    // 2024 at 32400 seconds, UTC.
    if (text.size() == 16 && text[8] == 'T' && text[15] == 'Z') {
        const auto day = readDay(text.substr(0, 8), DayOrder::MonthFirst);
        int seconds = 0;
        for (std::size_t k = 9; k < 15; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
        }
        const int h = std::stoi(text.substr(9, 2)), m = std::stoi(text.substr(11, 2)),
                  s = std::stoi(text.substr(13, 2));
        if (!day || h > 23 || m > 59 || s > 59) return std::nullopt;
        seconds = h * 3600 + m * 60 + s;
        return offsetMoment(*day, seconds, 0);
    }
    // Other texts go through readMoment with month-first dates and need both a day and a time; a
    // named zone is used as given, else the time is local.
    const auto m = readMoment(text, DayOrder::MonthFirst);
    if (!m || !m->day || !m->time) return std::nullopt;
    return m->offsetSeconds ? offsetMoment(*m->day, *m->time, *m->offsetSeconds)
                            : localMoment(*m->day, *m->time);
}

}  // namespace

bool looksLikeJsonArray(std::string_view bytes) {
    // A UTF-8 byte-order mark and white space are skipped, and the first other byte decides; empty
    // or blank input is not a list.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    for (char c : bytes) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        return c == '[';
    }
    return false;
}

ImportReading readTimewarriorExport(std::string_view bytes) {
    ImportReading reading;
    const std::string text = textOfFile(bytes, &reading.readAsLatin1);
    JsonReader json(text);
    // stop records the error with the current line and returns what was read so far. Callers set
    // the error with fail first; when a nested call has already failed, fail keeps that earlier
    // message.
    const auto stop = [&] {
        reading.unread.push_back({json.line(), "importBadJson", json.error()});
        return reading;
    };
    if (!json.take('[')) return json.fail("the file is not a list of intervals"), stop();
    if (json.take(']')) {
        if (!json.atEnd()) return json.fail("something follows the list of intervals"), stop();
        return reading;
    }
    do {
        // Space is skipped before the line is taken, so each session and unread row carries the
        // line of its opening brace.
        json.skipSpace();
        const std::size_t line = json.line();
        if (!json.take('{')) return json.fail("an interval was expected"), stop();
        Interval interval;
        if (!json.take('}')) {
            do {
                const auto key = json.string();
                if (!key || !json.take(':')) return json.fail("a key was expected"), stop();
                json.skipSpace();
                // These keys must hold texts; a number or null there ends the reading with "a text
                // was expected". A repeated key keeps its last value.
                if (*key == "start" || *key == "end" || *key == "annotation") {
                    auto value = json.string();
                    if (!value) return stop();
                    (*key == "start" ? interval.start
                     : *key == "end" ? interval.end
                                     : interval.annotation) = std::move(value);
                } else if (*key == "tags") {
                    if (!json.take('[')) return json.fail("the tags are not a list"), stop();
                    if (!json.take(']')) {
                        do {
                            auto tag = json.string();
                            if (!tag) return stop();
                            interval.tags.push_back(std::move(*tag));
                        } while (json.take(','));
                        if (!json.take(']')) return json.fail("the tags are not closed"), stop();
                    }
                } else if (!json.skipValue()) {
                    return stop();
                }
            } while (json.take(','));
            if (!json.take('}')) return json.fail("an interval is not closed"), stop();
        }

        const OptDate start = interval.start ? momentOf(*interval.start) : std::nullopt;
        const OptDate end = interval.end ? momentOf(*interval.end) : std::nullopt;
        // The first tag is the project; later tags are not used.
        std::string project = interval.tags.empty() ? std::string() : interval.tags.front();
        // The reasons are tried in this order, so an interval is reported only for the first that
        // applies.
        if (!start) {
            reading.unread.push_back({line, "importBadStart", interval.start.value_or("")});
        } else if (!interval.end) {
            reading.unread.push_back({line, "importStillRunning", ""});
        } else if (!end) {
            reading.unread.push_back({line, "importBadEnd", *interval.end});
        } else if (*end < *start) {
            reading.unread.push_back({line, "importEndsBeforeStart", *interval.end});
        } else if (project.find_first_not_of(" \t") == std::string::npos) {
            reading.unread.push_back({line, "importNoTag", ""});
        } else {
            // The session's date is local midnight of the day the start falls on locally.
            const LocalTimeParts parts = localTimeParts(*start);
            ImportedSession session;
            session.date = localMoment({parts.year, parts.month, parts.day}, 0);
            session.start = start;
            session.end = end;
            session.projectName = std::move(project);
            if (interval.annotation && !interval.annotation->empty())
                session.notes = *interval.annotation;
            reading.sessions.push_back(std::move(session));
            // Sessions and lines are pushed together, so one index finds a session and its line.
            reading.lines.push_back(line);
        }
    } while (json.take(','));
    // After the last interval only the closing bracket and white space may follow.
    if (!json.take(']')) return json.fail("the list of intervals is not closed"), stop();
    if (!json.atEnd()) return json.fail("something follows the list of intervals"), stop();
    return reading;
}

}  // namespace billable
