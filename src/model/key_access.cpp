/*
 * Turns a Value handed to access by key into what each field kind stores, and writes the log lines
 * for an unknown key or a value of the wrong kind. A nullopt from a conversion means no write at
 * all; an engaged but empty optional clears the field.
 */
#include "model/key_access.h"

#include <array>
#include <charconv>

#include "model/money.h"

namespace billable::keys {

namespace {

// The kind's name as it reads in a wrong-kind line, such as "Invoice: a date cannot be stored
// under the key totalTime; ignored."
const char* kindName(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::None:
            return "nothing";
        case Value::Kind::Text:
            return "a text";
        case Value::Kind::Date:
            return "a date";
        case Value::Kind::Number:
            return "a number";
        case Value::Kind::Button:
            return "a button cell";
    }
    return "a value";
}

// The shortest text that reads back as the same double, so 12.5 gives "12.5" and 0.1 gives "0.1".
std::string shortestText(double n) {
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), n);
    return std::string(buf.data(), res.ptr);
}

}  // namespace

void logUnknownKey(Log& log, std::string_view className, std::string_view key) {
    std::string line(className);
    line += ": this class is not key value coding-compliant for the key ";
    line += key;
    line += '.';
    log.line(line);
}

void logWrongKind(Log& log, std::string_view className, std::string_view key, const Value& value) {
    std::string line(className);
    line += ": ";
    line += kindName(value);
    line += " cannot be stored under the key ";
    line += key;
    line += "; ignored.";
    log.line(line);
}

std::optional<OptText> asText(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::None:
            return OptText();
        case Value::Kind::Text:
            return OptText(value.asText());
        case Value::Kind::Number:
            return OptText(shortestText(value.asNumber()));
        case Value::Kind::Date:
        case Value::Kind::Button:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<OptDate> asDate(const Value& value) {
    if (value.isNone()) return OptDate();
    if (value.isDate()) return OptDate(value.asDate());
    return std::nullopt;
}

std::optional<double> asNumber(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::None:
            // Nothing clears a text or a date, but it sets an amount to 0.
            return 0.0;
        case Value::Kind::Text:
            return doubleValue(value.asText());
        case Value::Kind::Number:
            return value.asNumber();
        case Value::Kind::Date:
        case Value::Kind::Button:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<float> asSingle(const Value& value) {
    // A text is parsed straight to float rather than rounded twice through double. A number goes
    // through toSingle, which gives infinity past the float range.
    if (value.isText()) return floatValue(value.asText());
    if (auto n = asNumber(value)) return toSingle(*n);
    return std::nullopt;
}

}  // namespace billable::keys
