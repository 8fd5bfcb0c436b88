#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "format/unknown_keys.h"
#include "model/change_marks.h"
#include "model/record_context.h"

namespace billable {

template <RecordClass Kind>
class TrackedRecord;

// Whether storing `b` over `a` would change nothing; numbers compare bit for bit, so that -0 and 0
// (whose money texts differ) are different values.
template <class T>
bool sameValue(const T& a, const T& b) {
    return a == b;
}
inline bool sameValue(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
inline bool sameValue(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool sameValue(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || sameValue(*a, *b));
}

// A field of a record. Anyone may read it; only its record writes it, through TrackedRecord's
// assign, which marks the change: a setter cannot forget to.
template <class T>
class Tracked {
public:
    Tracked() = default;
    const T& get() const noexcept { return value_; }

private:
    template <RecordClass>
    friend class TrackedRecord;
    T value_{};
};

// The base of every record: its context, its serial number, and the one way to write its
// fields. A copy is a new record, with a serial of its own; a record assigned over counts as
// changed.
template <RecordClass Kind>
class TrackedRecord {
public:
    static constexpr RecordClass kRecordClass = Kind;

    // Higher for a record made later (see ChangeMarks); 0 without a context.
    std::uint64_t serial() const noexcept { return serial_; }

protected:
    explicit TrackedRecord(RecordContextPtr ctx) noexcept
        : ctx_(std::move(ctx)), serial_(ctx_ ? ctx_->marks().newSerial() : 0) {}
    TrackedRecord(const TrackedRecord& other) noexcept : TrackedRecord(other.ctx_) {}
    // Safe onto itself: the context stays and the record is marked changed, as by any copy.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
    TrackedRecord& operator=(const TrackedRecord& other) noexcept {
        ctx_ = other.ctx_;
        touched();
        return *this;
    }
    ~TrackedRecord() = default;

    // Stores `value`; a value equal to the one held (bit for bit, for numbers) changes nothing and
    // marks nothing.
    template <class T, class V>
    void assign(Tracked<T>& field, V&& value) {
        T stored(std::forward<V>(value));
        if (sameValue(field.value_, stored)) return;
        field.value_ = std::move(stored);
        touched();
    }

    RecordContextPtr ctx_;

private:
    void touched() {
        if (ctx_) ctx_->marks().touchRecord(Kind, serial_);
    }

    std::uint64_t serial_;
};

// What a record's archive held under keys this version does not know, with their values, which
// every save writes back after the known keys (see fields::decode and fields::encode): nothing for
// nearly every record. A copy of a record copies them. (A session keeps them with its other
// seldom-used values, so that the many sessions without them are no larger.)
class HoldsUnknownKeys {
public:
    const UnknownKeys* unknownKeys() const noexcept { return unknownKeys_.get(); }
    // For a record being read.
    void keepUnknownKeys(std::unique_ptr<const UnknownKeys> keys) {
        unknownKeys_ = KeptUnknownKeys(std::move(keys));
    }

private:
    KeptUnknownKeys unknownKeys_;
};

}  // namespace billable
