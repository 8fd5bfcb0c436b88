#pragma once

#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "format/keyed_archive.h"
#include "model/key_access.h"
#include "model/money.h"
#include "model/tracked.h"
#include "platform/log.h"
#include "platform/value.h"

// Each record lists its fields once, in one table (its static fieldTable()): the key, where the
// value lives and what kind of value it is. Access by key, initWithCoder, encodeWithCoder and the
// data tool's JSON all walk that table, in its order, which is the order of the keys in the
// archive.
//
// The table is a constant tuple, so each walk unrolls at compile time into the same code as
// writing every field out by hand.
namespace billable::fields {

// A text, read from its member and written, by key or from the archive, through its setter.
template <class R>
struct TextField {
    std::string_view key;
    Tracked<OptText> R::*member;
    void (R::*set)(OptText);
    bool archived;
};

// A date, read from its member; written by key and read from the archive through its setter,
// which may day-normalise it.
template <class R>
struct DateField {
    std::string_view key;
    Tracked<OptDate> R::*member;
    void (R::*set)(const OptDate&);
};

// An amount kept in single precision, archived as its money text ("12.50").
template <class R>
struct MoneyField {
    std::string_view key;
    float (R::*get)() const;
    void (R::*set)(float);
};

// An amount kept in double precision, archived as its money text.
template <class R>
struct DoubleField {
    std::string_view key;
    double (R::*get)() const;
    void (R::*set)(double);
};

// An amount worked out from the others: never archived, and a write by key, whatever it holds,
// only works it out again.
template <class R>
struct DerivedMoneyField {
    std::string_view key;
    float (R::*get)() const;
    void (R::*recompute)();
};

template <class R>
constexpr TextField<R> text(std::string_view key, Tracked<OptText> R::*member,
                            void (R::*set)(OptText)) {
    return {key, member, set, true};
}

// A text that mirrors an amount (its money text): shown and set by key, not archived, since the
// amount is.
template <class R>
constexpr TextField<R> mirrorText(std::string_view key, Tracked<OptText> R::*member,
                                  void (R::*set)(OptText)) {
    return {key, member, set, false};
}

template <class R>
constexpr DateField<R> date(std::string_view key, Tracked<OptDate> R::*member,
                            void (R::*set)(const OptDate&)) {
    return {key, member, set};
}

template <class R>
constexpr MoneyField<R> money(std::string_view key, float (R::*get)() const,
                              void (R::*set)(float)) {
    return {key, get, set};
}

template <class R>
constexpr DoubleField<R> doubleMoney(std::string_view key, double (R::*get)() const,
                                     void (R::*set)(double)) {
    return {key, get, set};
}

template <class R>
constexpr DerivedMoneyField<R> derivedMoney(std::string_view key, float (R::*get)() const,
                                            void (R::*recompute)()) {
    return {key, get, recompute};
}

template <class R>
inline constexpr auto kTable = R::fieldTable();

// Calls f(field) for every field of R, in table order.
template <class R, class F>
void forEach(F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, kTable<R>);
}

// Calls f(field) for the field named `key`; false when R has no such field.
template <class R, class F>
bool withField(std::string_view key, F&& f) {
    return std::apply(
        [&](const auto&... field) { return ((field.key == key && (f(field), true)) || ...); },
        kTable<R>);
}

// ---- the value a field holds: a text or date as its optional, an amount as its number

template <class R>
const OptText& valueIn(const R& r, const TextField<R>& f) {
    return (r.*f.member).get();
}
template <class R>
const OptDate& valueIn(const R& r, const DateField<R>& f) {
    return (r.*f.member).get();
}
template <class R>
float valueIn(const R& r, const MoneyField<R>& f) {
    return (r.*f.get)();
}
template <class R>
double valueIn(const R& r, const DoubleField<R>& f) {
    return (r.*f.get)();
}
template <class R>
float valueIn(const R& r, const DerivedMoneyField<R>& f) {
    return (r.*f.get)();
}

inline Value asValue(const OptText& text) {
    return Value::fromOptional(text);
}
inline Value asValue(const OptDate& date) {
    return Value::fromOptional(date);
}
inline Value asValue(double amount) {
    return Value::number(amount);
}

// ---- writing by key

template <class R>
void setByKey(R& r, const TextField<R>& f, const Value& v, Log& log) {
    if (auto t = keys::asText(v)) {
        (r.*f.set)(std::move(*t));
    } else {
        keys::logWrongKind(log, R::kClassName, f.key, v);
    }
}
template <class R>
void setByKey(R& r, const DateField<R>& f, const Value& v, Log& log) {
    if (auto d = keys::asDate(v)) {
        (r.*f.set)(*d);
    } else {
        keys::logWrongKind(log, R::kClassName, f.key, v);
    }
}
template <class R>
void setByKey(R& r, const MoneyField<R>& f, const Value& v, Log& log) {
    if (auto n = keys::asSingle(v)) {
        (r.*f.set)(*n);
    } else {
        keys::logWrongKind(log, R::kClassName, f.key, v);
    }
}
template <class R>
void setByKey(R& r, const DoubleField<R>& f, const Value& v, Log& log) {
    if (auto n = keys::asNumber(v)) {
        (r.*f.set)(*n);
    } else {
        keys::logWrongKind(log, R::kClassName, f.key, v);
    }
}
template <class R>
void setByKey(R& r, const DerivedMoneyField<R>& f, const Value&, Log&) {
    (r.*f.recompute)();
}

// ---- archiving
//
// Loading and saving run these once per field of every record: they are always inlined, so that
// the compiler sees each field's member and setter as constants and calls them directly.

// A stored amount, in single precision: its money text ("12.35"), or a number where another
// archiver stored one; absent when the key is missing, 0 when it holds nothing readable.
inline std::optional<float> decodeAmount(KeyedUnarchiver& coder, std::string_view key) {
    if (!coder.containsKey(key)) return std::nullopt;
    if (const std::optional<double> number = coder.decodeNumber(key))
        return static_cast<float>(*number);
    const OptText text = coder.decodeString(key);
    return text ? floatValue(*text) : 0.0f;
}

template <class R>
[[gnu::always_inline]] inline void decodeField(R& r, const TextField<R>& f,
                                               KeyedUnarchiver& coder) {
    if (f.archived) (r.*f.set)(coder.decodeString(f.key));
}
template <class R>
[[gnu::always_inline]] inline void decodeField(R& r, const DateField<R>& f,
                                               KeyedUnarchiver& coder) {
    (r.*f.set)(coder.decodeDate(f.key));
}
template <class R>
[[gnu::always_inline]] inline void decodeField(R& r, const MoneyField<R>& f,
                                               KeyedUnarchiver& coder) {
    if (auto amount = decodeAmount(coder, f.key)) (r.*f.set)(*amount);
}
template <class R>
[[gnu::always_inline]] inline void decodeField(R& r, const DoubleField<R>& f,
                                               KeyedUnarchiver& coder) {
    if (auto amount = decodeAmount(coder, f.key)) (r.*f.set)(*amount);
}
template <class R>
[[gnu::always_inline]] inline void decodeField(R&, const DerivedMoneyField<R>&, KeyedUnarchiver&) {}

template <class R>
[[gnu::always_inline]] inline void encodeField(const R& r, const TextField<R>& f,
                                               KeyedArchiver& coder) {
    if (f.archived) coder.encodeString(f.key, (r.*f.member).get());
}
template <class R>
[[gnu::always_inline]] inline void encodeField(const R& r, const DateField<R>& f,
                                               KeyedArchiver& coder) {
    coder.encodeDate(f.key, (r.*f.member).get());
}
template <class R>
[[gnu::always_inline]] inline void encodeField(const R& r, const MoneyField<R>& f,
                                               KeyedArchiver& coder) {
    coder.encodeString(f.key, moneyText((r.*f.get)()));
}
template <class R>
[[gnu::always_inline]] inline void encodeField(const R& r, const DoubleField<R>& f,
                                               KeyedArchiver& coder) {
    coder.encodeString(f.key, moneyText((r.*f.get)()));
}
template <class R>
[[gnu::always_inline]] inline void encodeField(const R&, const DerivedMoneyField<R>&,
                                               KeyedArchiver&) {}

// ---- the walks

// The value under `key`; nothing, with one log line, for a key R does not have.
template <class R>
Value read(const R& record, std::string_view key, Log& log) {
    Value value;
    if (withField<R>(key, [&](const auto& f) { value = asValue(valueIn(record, f)); }))
        return value;
    keys::logUnknownKey(log, R::kClassName, key);
    return {};
}

// Writes `value` under `key` as that field takes it; a key R does not have is ignored, with one
// log line.
template <class R>
void write(R& record, std::string_view key, const Value& value, Log& log) {
    if (!withField<R>(key, [&](const auto& f) { setByKey(record, f, value, log); }))
        keys::logUnknownKey(log, R::kClassName, key);
}

// Whether `key` is one of R's own: a field of its table, archived or not, or one of the keys it
// answers by itself (R::kOtherKeys). The archive's values under R's own keys that R does not
// read are left behind; values under any other key are kept and written back.
template <class R>
bool ownsKey(std::string_view key) {
    if constexpr (requires { R::kOtherKeys; }) {
        for (const std::string_view other : R::kOtherKeys) {
            if (other == key) return true;
        }
    }
    return withField<R>(key, [](const auto&) {});
}

// Reads every archived field of the record the unarchiver is positioned on, and keeps what the
// record holds under keys R does not know.
template <class R>
void decode(R& record, KeyedUnarchiver& coder) {
    forEach<R>([&](const auto& f) { decodeField(record, f, coder); });
    if (auto unknown = coder.takeUnknownKeys(&ownsKey<R>))
        record.keepUnknownKeys(std::move(unknown));
}

// Writes every archived field, in table order, then the unknown keys the record was read with.
template <class R>
void encode(const R& record, KeyedArchiver& coder) {
    forEach<R>([&](const auto& f) { encodeField(record, f, coder); });
    if (const UnknownKeys* unknown = record.unknownKeys()) coder.encodeUnknownKeys(*unknown);
}

// Calls f(key, value) for every field, archived or not, in table order (see valueIn).
template <class R, class F>
void forEachValue(const R& record, F&& f) {
    forEach<R>([&](const auto& field) { f(field.key, valueIn(record, field)); });
}

}  // namespace billable::fields
