/*
 * Turns a typed amount into whole cents or a refusal sentence. The text is decoded into code
 * points, trimmed and stripped of its sign, then cut into runs of digits at each separator. split
 * decides which separator, if any, marks the cents, and the digits are then checked against the
 * largest amount and against what a single-precision amount holds. Each refusal is a sentence of
 * the given StringsTable, with examples written in the locale's own separators.
 */
#include "model/amount_input.h"

#include <vector>

#include "model/money.h"

namespace billable {

namespace {

// A marker that no decoded sequence can produce, since decoded code points fit in 21 bits; it also
// stands for a separator whose text could not be read.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code points of a UTF-8 text; a malformed sequence gives kInvalid.
std::vector<char32_t> codePoints(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // anything else four; a lead of 11111xxx or a continuation byte cannot start a sequence.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        if ((lead >> 3) == 0x1F || (lead >= 0x80 && lead < 0xC0)) length = 0;
        // A bad lead, or a sequence cut off by the end of the text, yields one kInvalid and skips
        // only that byte, so the bytes after it are still read.
        if (length == 0 || i + static_cast<std::size_t>(length) > s.size()) {
            out.push_back(kInvalid);
            ++i;
            continue;
        }
        // For "é" (C3 A9) the length is 2, the lead keeps 0xC3 & 0x1F = 0x03, and (0x03 << 6) |
        // 0x29 gives 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        // A wrong continuation byte spoils the whole sequence, which is still skipped at its full
        // length.
        out.push_back(valid ? c : kInvalid);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

char32_t firstCodePoint(std::string_view s) {
    const std::vector<char32_t> points = codePoints(s);
    return points.empty() ? kInvalid : points.front();
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Digits, which are ASCII, as a narrow text.
std::string ascii(const std::u32string& digits) {
    std::string out;
    for (char32_t c : digits) out += static_cast<char>(c);
    return out;
}

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool isSpaceLike(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x00A0 || c == 0x2007 || c == 0x2009 || c == 0x202F;
}
bool isPointOrComma(char32_t c) {
    return c == U'.' || c == U',';
}
bool isAsciiLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

AmountReading refused(std::string reason) {
    return {std::nullopt, std::move(reason)};
}

class AmountReader {
public:
    AmountReader(std::string_view decimal, std::string_view group, const StringsTable& texts)
        : decimal_(firstCodePoint(decimal)), group_(firstCodePoint(group)), texts_(texts) {}

    AmountReading read(std::string_view typed) const {
        std::vector<char32_t> text = codePoints(typed);
        while (!text.empty() && isSpaceLike(text.back())) text.pop_back();
        std::size_t start = 0;
        while (start < text.size() && isSpaceLike(text[start])) ++start;
        text.erase(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start));
        if (text.empty()) return refused(texts_.text("amountEmpty", {example()}));

        bool negative = false;
        // The sign is only noted here; a negative amount is refused after the digits are split, so
        // a malformed text gets its own reason first, and "-" alone reads as empty.
        if (text.front() == U'-' || text.front() == 0x2212) {
            negative = true;
            text.erase(text.begin());
        } else if (text.front() == U'+') {
            text.erase(text.begin());
        }

        // The digits between the separators, and the separators.
        std::vector<std::u32string> runs(1);
        std::vector<char32_t> separators;
        // runs starts with one empty run and each separator opens another, so there is always one
        // run more than there are separators, which split relies on when it reads runs[n].
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            if (isDigit(c)) {
                runs.back() += c;
            } else if (isSeparator(c)) {
                separators.push_back(c);
                runs.emplace_back();
            } else if ((c == U'e' || c == U'E') && i > 0 && isDigit(text[i - 1])) {
                return refused(texts_.text("amountExponent", {example()}));
            } else if (isAsciiLetter(c)) {
                return refused(texts_.text("amountLetters", {example()}));
            } else if (c == kInvalid || c < 0x20) {
                return refused(texts_.text("amountOnlyDigits", {example()}));
            } else {
                return refused(texts_.text("amountCharacter", {utf8(c), example()}));
            }
        }

        std::u32string whole;
        std::u32string cents;
        if (const std::string reason = split(runs, separators, whole, cents); !reason.empty())
            return refused(reason);
        if (whole.empty() && cents.empty()) return refused(texts_.text("amountEmpty", {example()}));
        if (negative) return refused(texts_.text("amountNegative"));

        std::size_t firstSignificant = 0;
        while (firstSignificant < whole.size() && whole[firstSignificant] == U'0')
            ++firstSignificant;
        // Leading zeros do not count. At most nine significant digits keep the loop below far from
        // overflowing 64 bits, and anything longer is above the largest amount anyway.
        if (whole.size() - firstSignificant > 9) return tooLarge();
        std::int64_t value = 0;
        for (std::size_t i = firstSignificant; i < whole.size(); ++i)
            value = value * 10 + (whole[i] - U'0');
        // For "12.5", whole is "12" and cents is "5", so 12 * 100 + 5 * 10 = 1250; "12.05" gives
        // 1200 + 0 + 5 = 1205.
        value *= 100;
        if (!cents.empty()) value += (cents[0] - U'0') * 10;
        if (cents.size() == 2) value += cents[1] - U'0';
        if (value > kLargestAmountCents) return tooLarge();
        // Checked last, so an amount that is too large never reaches the search for held
        // neighbours.
        if (!heldToTheCent(value)) return notHeld(value);
        return {value, {}};
    }

private:
    bool isDecimal(char32_t c) const { return c == decimal_; }
    bool isGroup(char32_t c) const {
        // When the locale groups with some kind of space, any space-like character counts as that
        // group separator.
        return c == group_ || (isSpaceLike(group_) && isSpaceLike(c));
    }
    bool isSeparator(char32_t c) const {
        // A point and a comma always split digits, whatever the locale, so split can call them
        // misplaced rather than refusing them as foreign characters; the group counts only when it
        // could be read.
        return isPointOrComma(c) || isDecimal(c) || (group_ != kInvalid && isGroup(c));
    }

    // An empty or unreadable decimal separator is shown as a point; groupText then shows no group
    // at all.
    std::string decimalText() const { return decimal_ == kInvalid ? "." : utf8(decimal_); }
    std::string groupText() const { return group_ == kInvalid ? "" : utf8(group_); }
    std::string example() const {
        return texts_.text("amountExample", {"85", "85" + decimalText() + "50"});
    }

    // Cents as the locale writes them, without grouping.
    std::string amountText(std::int64_t value) const {
        const std::string c = std::to_string(value % 100);
        // 1205 gives "12" + "." + "05" in a locale with a point; amounts under ten cents get the
        // missing zero.
        return std::to_string(value / 100) + decimalText() + (c.size() < 2 ? "0" : "") + c;
    }

    // Splits the digits into the whole part and the cents; a reason when the separators cannot
    // be read without guessing.
    std::string split(const std::vector<std::u32string>& runs,
                      const std::vector<char32_t>& separators, std::u32string& whole,
                      std::u32string& cents) const {
        const std::size_t n = separators.size();
        if (n == 0) {
            whole = runs[0];
            return {};
        }
        const std::string plain = "1234" + decimalText() + "50";
        const std::string misplaced = texts_.text(
            "amountMisplaced",
            {groupText().empty()
                 ? plain
                 : texts_.text("amountExample",
                               {plain, "1" + groupText() + "234" + decimalText() + "50"})});
        const std::string tooManyDecimals = texts_.text("amountTooManyDecimals", {example()});
        const std::string noDecimals =
            texts_.text("amountNoDecimals", {"12" + decimalText() + "50"});

        if (n == 1) {
            const char32_t s = separators[0];
            const std::size_t before = runs[0].size();
            const std::size_t after = runs[1].size();
            // One point or comma followed by one or two digits is a decimal separator even when it
            // is the locale's group: "12,5" reads as 12.50 in English.
            if ((isPointOrComma(s) || isDecimal(s)) && (after == 1 || after == 2)) {
                whole = runs[0];
                cents = runs[1];
                return {};
            }
            if (isGroup(s)) {
                // One to three digits, a group separator, then exactly three digits: "1 234" joins
                // to 1234 when the group is a space, while "1,234" could be read either way, so
                // the person is asked.
                if (after == 3 && before >= 1 && before <= 3) {
                    if (!isPointOrComma(s)) {
                        whole = runs[0] + runs[1];
                        return {};
                    }
                    // A group separator here, a decimal separator elsewhere: ask, never guess.
                    const std::string a = ascii(runs[0]);
                    const std::string b = ascii(runs[1]);
                    return texts_.text("amountAmbiguous",
                                       {a + utf8(s) + b, a + b, a + decimalText() + b,
                                        a + groupText() + b + decimalText() + "00"});
                }
                return misplaced;
            }
            // This is a separator that is not a group, with either nothing after it, as in "12.",
            // or three or more digits after it.
            if (after == 0) return noDecimals;
            return tooManyDecimals;
        }

        // Several separators: groups of three, then the locale's decimal separator, if any.
        const bool endsInDecimal = isDecimal(separators[n - 1]);
        // With several separators only the last may be the locale's decimal; each one before it
        // must be a group, and a text holding two or more decimals gets its own reason.
        const std::size_t groups = endsInDecimal ? n - 1 : n;
        std::size_t decimals = 0;
        for (char32_t s : separators) decimals += isDecimal(s) ? 1 : 0;
        for (std::size_t i = 0; i < groups; ++i) {
            if (!isGroup(separators[i])) {
                if (decimals >= 2) return texts_.text("amountTwoDecimals", {example()});
                return misplaced;
            }
        }
        // The first group has one to three digits and each later one exactly three: English
        // "1,234.50" gives runs "1", "234", "50", whole "1234" and cents "50", while "12,34,567"
        // is misplaced.
        if (runs[0].empty() || runs[0].size() > 3) return misplaced;
        for (std::size_t i = 1; i <= groups; ++i)
            if (runs[i].size() != 3) return misplaced;
        for (std::size_t i = 0; i <= groups; ++i) whole += runs[i];
        if (endsInDecimal) {
            if (runs[n].empty()) return noDecimals;
            if (runs[n].size() > 2) return tooManyDecimals;
            cents = runs[n];
        }
        return {};
    }

    AmountReading tooLarge() const {
        // This is kLargestAmountCents written with the locale's separators.
        const std::string largest = "167" + groupText() + "772" + decimalText() + "15";
        return refused(texts_.text("amountTooLarge", {largest}));
    }

    static bool heldToTheCent(std::int64_t value) {
        const double amount = static_cast<double>(value) / 100.0;
        // An amount is held when the money text of its toSingle conversion equals the money text
        // of the exact amount, that is, when the conversion keeps the shown cents.
        return moneyText(static_cast<double>(toSingle(amount))) == moneyText(amount);
    }

    AmountReading notHeld(std::int64_t value) const {
        // The search steps down and up one cent at a time to the nearest held amounts. The
        // downward search stops at zero, and when nothing up to the largest amount is held, only
        // the lower neighbour is offered.
        std::int64_t below = value;
        while (below > 0 && !heldToTheCent(below)) --below;
        std::int64_t above = value;
        while (above <= kLargestAmountCents && !heldToTheCent(above)) ++above;
        if (above <= kLargestAmountCents)
            return refused(texts_.text("amountNotHeldTwo",
                                       {amountText(value), amountText(below), amountText(above)}));
        return refused(texts_.text("amountNotHeldOne", {amountText(value), amountText(below)}));
    }

    char32_t decimal_;
    char32_t group_;
    const StringsTable& texts_;
};

}  // namespace

AmountReading readAmount(std::string_view typed, std::string_view decimalSeparator,
                         std::string_view groupSeparator, const StringsTable& texts) {
    // Each call makes its own reader, which holds texts only by reference for the length of the
    // call.
    return AmountReader(decimalSeparator, groupSeparator, texts).read(typed);
}

}  // namespace billable
