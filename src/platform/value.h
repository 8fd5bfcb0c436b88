#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/text.h"

namespace billable {

// Seconds since 2001-01-01 00:00:00 UTC, the archive's own form, so dates round-trip bit for bit.
using Date = double;
// A text that may be absent; absent and empty are different states.
using OptText = std::optional<Text>;
using OptDate = std::optional<Date>;

// A push button drawn in every row of a table column ("startClock", "textNotes").
struct ButtonCell {
    std::string title;
    std::string action;  // name of the controller action it sends
    int buttonType = 0;
    int bezelStyle = 0;
    bool operator==(const ButtonCell&) const = default;
};
using ButtonCellPtr = std::shared_ptr<const ButtonCell>;

// What a table cell shows or receives: nothing, a text, a date, a number or a button cell.
class Value {
public:
    // GCC 12's -Wshadow takes the scoped enumerator Date for a shadow of the type Date, which it
    // cannot be: it is only ever named through its enum.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum class Kind { None, Text, Date, Number, Button };
#pragma GCC diagnostic pop

    Value() = default;
    static Value text(Text s) {
        Value v;
        v.kind_ = Kind::Text;
        v.text_ = std::move(s);
        return v;
    }
    static Value date(Date d) {
        Value v;
        v.kind_ = Kind::Date;
        v.number_ = d;
        return v;
    }
    static Value number(double n) {
        Value v;
        v.kind_ = Kind::Number;
        v.number_ = n;
        return v;
    }
    static Value button(ButtonCellPtr b) {
        Value v;
        v.kind_ = b ? Kind::Button : Kind::None;
        v.button_ = std::move(b);
        return v;
    }
    static Value fromOptional(const OptText& s) {
        return s ? text(*s) : Value();
    }
    static Value fromOptional(const OptDate& d) {
        return d ? date(*d) : Value();
    }

    Kind kind() const {
        return kind_;
    }
    bool isNone() const {
        return kind_ == Kind::None;
    }
    bool isText() const {
        return kind_ == Kind::Text;
    }
    bool isDate() const {
        return kind_ == Kind::Date;
    }
    bool isNumber() const {
        return kind_ == Kind::Number;
    }
    bool isButton() const {
        return kind_ == Kind::Button;
    }

    const Text& asText() const {
        return text_;
    }
    Date asDate() const {
        return number_;
    }
    double asNumber() const {
        return number_;
    }
    const ButtonCellPtr& asButton() const {
        return button_;
    }

    // The value as an optional text: a text as it is, nothing for anything else.
    OptText toOptText() const {
        return isText() ? OptText(text_) : std::nullopt;
    }
    // The value as an optional date: a date as it is, nothing for anything else.
    OptDate toOptDate() const {
        return isDate() ? OptDate(number_) : std::nullopt;
    }

    bool operator==(const Value& o) const {
        if (kind_ != o.kind_) return false;
        switch (kind_) {
            case Kind::None:
                return true;
            case Kind::Text:
                return text_ == o.text_;
            case Kind::Date:
            case Kind::Number:
                return number_ == o.number_;
            case Kind::Button:
                return button_ == o.button_ || (button_ && o.button_ && *button_ == *o.button_);
        }
        return false;
    }

private:
    Kind kind_ = Kind::None;
    Text text_;
    double number_ = 0.0;
    ButtonCellPtr button_;
};

}  // namespace billable
