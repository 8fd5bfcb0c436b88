#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/log.h"
#include "platform/value.h"

// Access by key shared by the five records: each record lists its keys once, with a reader and a
// writer per key, and the lookup, the conversions and the log lines live here.
namespace billable::keys {

template <class R>
struct Field {
    std::string_view key;
    Value (*get)(const R&);
    void (*set)(R&, std::string_view key, const Value&, Log&);
};

void logUnknownKey(Log& log, std::string_view className, std::string_view key);
void logWrongKind(Log& log, std::string_view className, std::string_view key, const Value& value);

// A value as a text field takes it: a text as it is, nothing as absent, a number as its shortest
// decimal text; no write at all for a date or a button cell.
std::optional<OptString> asText(const Value& value);
// A value as a date field takes it: a date, or nothing as absent; no write for anything else.
std::optional<OptDate> asDate(const Value& value);
// A value as an amount: a number, a text read as a number ("12.5"; unreadable gives 0), nothing
// as 0; no write for a date or a button cell.
std::optional<double> asNumber(const Value& value);

template <class R, auto Get>
Value text(const R& r) {
    return Value::fromOptional((r.*Get)());
}

template <class R, auto Get>
Value date(const R& r) {
    return Value::fromOptional((r.*Get)());
}

template <class R, auto Set>
void setText(R& r, std::string_view key, const Value& v, Log& log) {
    if (auto t = asText(v)) {
        (r.*Set)(std::move(*t));
    } else {
        logWrongKind(log, R::kClassName, key, v);
    }
}

template <class R, auto Set>
void setDate(R& r, std::string_view key, const Value& v, Log& log) {
    if (auto d = asDate(v)) {
        (r.*Set)(*d);
    } else {
        logWrongKind(log, R::kClassName, key, v);
    }
}

template <class R, std::size_t N>
const Field<R>* find(const Field<R> (&fields)[N], std::string_view key) {
    for (const Field<R>& f : fields) {
        if (f.key == key) return &f;
    }
    return nullptr;
}

template <class R, std::size_t N>
Value read(const R& record, const Field<R> (&fields)[N], std::string_view key, Log& log) {
    if (const Field<R>* f = find(fields, key)) return f->get(record);
    logUnknownKey(log, R::kClassName, key);
    return {};
}

template <class R, std::size_t N>
void write(R& record, const Field<R> (&fields)[N], std::string_view key, const Value& value,
           Log& log) {
    if (const Field<R>* f = find(fields, key)) {
        f->set(record, key, value, log);
        return;
    }
    logUnknownKey(log, R::kClassName, key);
}

}  // namespace billable::keys
