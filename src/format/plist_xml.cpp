// XML property lists, read and written with QtCore's stream reader and writer.

#include <QByteArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "format/plist.h"
#include "format/plist_unicode.h"

namespace billable {

namespace {

// Bounds the recursion of readValue, where each nested array or dict costs one more stack frame.
constexpr int kMaxDepth = 512;
constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1970-01-01 to 2001-01-01.
constexpr std::int64_t kReferenceDay = 11323;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so the leap day is the last day of a year: January and February
    // belong to the year before.
    y -= m <= 2;
    // Eras of 400 years (146097 days each). Subtracting 399 makes the division round down for
    // negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year. March is month index 0 and February 11, and (153 * index +
    // 2) / 5 gives the days before that month.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01. A year 2001, month 1, day 1 input
    // comes out as 11323, which is kReferenceDay.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil, using the same March-based eras.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Year within the era, corrected for the leap days every 4, 100 and 400 years.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Maps the March-based month back to 1 to 12. January and February then move the year up by
    // one on the next line.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Requires exactly `count` digits at `pos`. from_chars alone would accept a shorter run, so its
// end must match. A field that runs past the text fails instead of being read.
bool parseDigits(std::string_view text, std::size_t pos, std::size_t count, unsigned& out) {
    if (pos + count > text.size()) return false;
    const auto* first = text.data() + pos;
    const auto [end, ec] = std::from_chars(first, first + count, out);
    return ec == std::errc() && end == first + count;
}

// Walks a QXmlStreamReader over the bytes recursively and builds a PlistValue. Every error goes
// through fail(), which throws ArchiveError with the current line.
class XmlReader {
public:
    // fromRawData does not copy, so the bytes must outlive the reader.
    explicit XmlReader(std::string_view bytes)
        : xml_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))) {}

    PlistValue parse() {
        if (!readRootElement()) fail("the file is not a property list (no XML root element)");
        if (xml_.name() != QLatin1String("plist")) {
            fail("the root element is <" + xml_.name().toString().toStdString() + ">, not <plist>");
        }
        if (!xml_.readNextStartElement()) fail("the property list holds no value");
        PlistValue root = readValue(0);
        // A second element after the root value inside <plist> is refused.
        if (xml_.readNextStartElement()) fail("the property list holds more than one root value");
        while (!xml_.atEnd()) xml_.readNext();
        checkStream();
        return root;
    }

private:
    // Moves to the root element. The reader leaves external entities out of the texts that
    // refer to them: a file whose document type declares one is refused rather than read without
    // what they stand for (and nothing is ever fetched).
    bool readRootElement() {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement()) return true;
            // Only the document type declaration can declare entities; any other token before the
            // root element is skipped.
            if (!xml_.isDTD()) continue;
            for (const QXmlStreamEntityDeclaration& entity : xml_.entityDeclarations()) {
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty()) {
                    fail("the document type declares the external entity \"" +
                         entity.name().toString().toStdString() + "\", which is not read");
                }
            }
        }
        return false;
    }

    [[noreturn]] void fail(const std::string& what) {
        throw ArchiveError("XML property list, line " + std::to_string(xml_.lineNumber()) + ": " +
                           what);
    }

    void checkStream() {
        if (xml_.hasError()) fail(xml_.errorString().toStdString());
    }

    // Text of the current element, kept exactly as written; used for strings, keys and base64.
    std::string elementText() {
        const QString text = xml_.readElementText();
        checkStream();
        return text.toStdString();
    }

    // Numbers and dates are trimmed, so whitespace around them is accepted.
    std::string trimmedText() {
        const QString text = xml_.readElementText();
        checkStream();
        return text.trimmed().toStdString();
    }

    PlistValue readValue(int depth) {
        checkStream();
        if (depth > kMaxDepth)
            fail("the property list nests deeper than " + std::to_string(kMaxDepth) + " levels");
        const auto name = xml_.name();
        if (name == QLatin1String("string")) return PlistValue::string(elementText());
        if (name == QLatin1String("integer"))
            return PlistValue::integer(parseInteger(trimmedText()));
        if (name == QLatin1String("real")) return PlistValue::real(parseReal(trimmedText()));
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool value = name == QLatin1String("true");
            // Consumes the element up to its end tag; any text inside <true> or <false> is
            // ignored.
            elementText();
            return PlistValue::boolean(value);
        }
        if (name == QLatin1String("date")) return PlistValue::date(parseDate(trimmedText()));
        if (name == QLatin1String("data")) return PlistValue::data(parseData(elementText()));
        if (name == QLatin1String("array")) return readArray(depth);
        if (name == QLatin1String("dict")) return readDictionary(depth);
        fail("unknown element <" + name.toString().toStdString() + ">");
    }

    PlistValue readArray(int depth) {
        PlistValue::Array items;
        while (xml_.readNextStartElement()) items.push_back(readValue(depth + 1));
        checkStream();
        return PlistValue::array(std::move(items));
    }

    PlistValue readDictionary(int depth) {
        PlistValue::Dictionary entries;
        while (xml_.readNextStartElement()) {
            if (xml_.name() != QLatin1String("key")) {
                fail("expected <key> in <dict> but found <" + xml_.name().toString().toStdString() +
                     ">");
            }
            // Keys are taken untrimmed, like <string> values.
            std::string key = elementText();
            // The checkStream call comes first, so a broken stream is reported as itself rather
            // than as a missing value.
            if (!xml_.readNextStartElement()) {
                checkStream();
                fail("the key \"" + key + "\" has no value");
            }
            entries.emplace_back(std::move(key), readValue(depth + 1));
        }
        checkStream();
        // An object reference is written as a dictionary with the one key "CF$UID".
        if (entries.size() == 1 && entries[0].first == "CF$UID") {
            // Any other dictionary, including one whose single key is CF$UID but whose value fails
            // the check below, does not come back as a dictionary: the check throws.
            const PlistValue& v = entries[0].second;
            // Up to 2^64-1, as a binary property list holds them and the writer writes them.
            if (!v.is(PlistValue::Type::Integer) ||
                (v.asInteger().value < 0 && !v.asInteger().beyondInt64)) {
                fail("an object reference (CF$UID) must be a non-negative integer");
            }
            return PlistValue::uid(v.asInteger().asUnsigned());
        }
        return PlistValue::dictionary(std::move(entries));
    }

    // Accepts an optional sign and a 0x or 0X prefix. A magnitude above INT64_MAX is kept with
    // beyondInt64 set: 18446744073709551615 becomes value -1 with the flag.
    PlistInteger parseInteger(const std::string& text) {
        std::string_view digits = text;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (negative || (!digits.empty() && digits.front() == '+')) digits.remove_prefix(1);
        int base = 10;
        // The size must exceed 2, so "0x" alone is not taken as a prefix. It is then read as
        // decimal and fails at the x.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            digits.remove_prefix(2);
            base = 16;
        }
        std::uint64_t magnitude = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
            fail("\"" + text + "\" is not an integer (or is out of range)");
        }
        if (!negative) return {static_cast<std::int64_t>(magnitude), magnitude > INT64_MAX};
        // -9223372036854775808 is the only magnitude past INT64_MAX allowed. 0 - magnitude wraps
        // to exactly that value.
        if (magnitude > std::uint64_t{INT64_MAX} + 1) fail("\"" + text + "\" is out of range");
        return {static_cast<std::int64_t>(0 - magnitude)};
    }

    double parseReal(const std::string& text) {
        std::string_view digits = text;
        // from_chars refuses a leading '+', so it is stripped first. This also lets the
        // "+infinity" that formatReal writes be read back.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        double value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || (ec != std::errc() && ec != std::errc::result_out_of_range) ||
            end != digits.data() + digits.size()) {
            fail("\"" + text + "\" is not a real number");
        }
        // Out of range, from_chars leaves the value alone: the number is an infinity (1e999) or
        // a zero (1e-999), as strtod reads it in the C locale.
        if (ec == std::errc::result_out_of_range) {
            // Created once and kept, so strtod_l reads in the C locale whatever locale the process
            // uses.
            static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
            value = strtod_l(std::string(digits).c_str(), nullptr, cLocale);
        }
        return value;
    }

    // "YYYY-MM-DDTHH:MM:SSZ", in UTC. The year may have more digits or a minus sign: the writer
    // gives dates beyond the years 0 to 9999 so.
    Date parseDate(const std::string& text) {
        const std::string_view t = text;
        constexpr std::size_t kAfterYear = 16;  // "-MM-DDTHH:MM:SSZ"
        // The year is whatever stands before the fixed 16-character tail, so r both fixes where
        // every field sits and gives the year's length. A four-digit year makes a 20-character
        // text with r = 4; a sign or more digits widen r, up to 12.
        const std::size_t r = t.size() >= kAfterYear ? t.size() - kAfterYear : 0;
        std::int64_t y = 0;
        unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
        const auto [yearEnd, yearError] = std::from_chars(t.data(), t.data() + r, y);
        // r >= 4 is tested first, so the index checks never run on a text shorter than 20
        // characters.
        const bool shaped = r >= 4 && r <= 12 && yearError == std::errc() &&
                            yearEnd == t.data() + r && t[r] == '-' && t[r + 3] == '-' &&
                            t[r + 6] == 'T' && t[r + 9] == ':' && t[r + 12] == ':' &&
                            t[r + 15] == 'Z';
        // Day 31 is accepted for every month and simply carries into the next month through
        // daysFromCivil. Seconds may be 60, for a leap second.
        if (!shaped || !parseDigits(t, r + 1, 2, mo) || !parseDigits(t, r + 4, 2, d) ||
            !parseDigits(t, r + 7, 2, h) || !parseDigits(t, r + 10, 2, mi) ||
            !parseDigits(t, r + 13, 2, s) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 ||
            mi > 59 || s > 60) {
            fail("\"" + text + "\" is not a date of the form YYYY-MM-DDTHH:MM:SSZ");
        }
        const std::int64_t days = daysFromCivil(y, mo, d) - kReferenceDay;
        // Seconds since the reference day, which is what Date holds.
        return static_cast<double>(days * kSecondsPerDay + h * 3600 + mi * 60 + s);
    }

    std::string parseData(const std::string& text) {
        QByteArray compact;
        compact.reserve(static_cast<qsizetype>(text.size()));
        // Whitespace is removed because AbortOnBase64DecodingErrors would otherwise refuse the
        // line breaks that wrapped base64 contains.
        for (const char c : text) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact.append(c);
        }
        const auto decoded =
            QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) fail("a <data> element does not hold valid base64");
        return decoded.decoded.toStdString();
    }

    QXmlStreamReader xml_;
};

// Whether the bytes are in an encoding the UTF-8 check must skip. This is true if either of the
// first two bytes marks it: a first byte of FE or FF (a byte-order mark) or a NUL in either byte
// (UTF-16 or UTF-32 around ASCII). It is also true if the first tag names an encoding that does
// not begin with utf-8.
bool declaresOtherEncoding(std::string_view bytes) {
    if (bytes.size() >= 2 &&
        (static_cast<unsigned char>(bytes[0]) >= 0xFE || bytes[0] == '\0' || bytes[1] == '\0')) {
        return true;  // UTF-16 or UTF-32
    }
    // The head runs up to the first '>'. With no '>' at all it is empty, and the bytes count as
    // UTF-8.
    const std::string_view head =
        bytes.substr(0, bytes.find('>') == std::string_view::npos ? 0 : bytes.find('>'));
    const std::size_t at = head.find("encoding=");
    // Skips the nine characters of encoding= and the opening quote, then compares five characters
    // case-insensitively for the letters: "UTF-8" passes, and "utf-16" fails at its fifth
    // character.
    if (at == std::string_view::npos || at + 10 > head.size()) return false;
    const std::string_view name = head.substr(at + 10, 5);
    return !(name.size() == 5 && (name[0] == 'u' || name[0] == 'U') &&
             (name[1] == 't' || name[1] == 'T') && (name[2] == 'f' || name[2] == 'F') &&
             name[3] == '-' && name[4] == '8');
}

// Texts that XML 1.0 cannot carry (control characters other than tab and line ends) become
// U+FFFD; anything else is kept, carriage returns included (the writer escapes them).
QString xmlSafe(std::string_view utf8) {
    // Invalid UTF-8 is replaced first. The loop then works on UTF-16 units; surrogate units are
    // never below 0x20 or at 0xFFFE/0xFFFF, so pairs pass untouched.
    QString text = QString::fromStdString(plist_detail::sanitisedUtf8(utf8));
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // 0xFFFE and 0xFFFF also lie outside XML 1.0's characters.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) {
            c = QChar(0xFFFD);
        }
    }
    return text;
}

std::string formatReal(double value) {
    // NaN and the infinities get words that parseReal reads back through from_chars.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back to the same double.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string formatDate(Date value) {
    // Non-finite dates are written as the reference instant.
    if (!std::isfinite(value)) value = 0;
    // Flooring drops the fraction toward the earlier second, so -0.5 becomes -1, not 0.
    const double whole = std::floor(value);
    // The clamp keeps the conversion within the range of int64.
    const auto seconds = static_cast<std::int64_t>(std::clamp(whole, -1e15, 1e15));
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rest = seconds % kSecondsPerDay;
    // Division truncates toward zero, so a negative remainder is moved into the day before: -1
    // second gives days -1 and rest 86399.
    if (rest < 0) rest += kSecondsPerDay, --days;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days + kReferenceDay, y, m, d);
    char buffer[64];
    // %04lld pads the year to four characters and prints wider years in full. A negative year's
    // sign counts toward the four, so -1 prints as -001, which parseDate reads back with r = 4.
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(y), m, d, static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return buffer;
}

// A text element. Carriage returns are written as character references, since a reader turns a
// literal one into a line feed.
void writeText(QXmlStreamWriter& xml, const char* element, std::string_view utf8) {
    const QString text = xmlSafe(utf8);
    // Without a carriage return the text is written in one call; the writer escapes markup
    // characters itself.
    if (!text.contains(QChar('\r'))) {
        xml.writeTextElement(element, text);
        return;
    }
    xml.writeStartElement(element);
    // For "a\rb" the parts are "a" and "b", written with &#13; between them. Empty parts from
    // adjacent or edge returns are skipped.
    const QStringList parts = text.split(QChar('\r'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) xml.writeEntityReference("#13");
        if (!parts[i].isEmpty()) xml.writeCharacters(parts[i]);
    }
    xml.writeEndElement();
}

void writeValue(QXmlStreamWriter& xml, const PlistValue& value) {
    switch (value.type()) {
        case PlistValue::Type::String:
            writeText(xml, "string", value.asString());
            return;
        case PlistValue::Type::Integer: {
            const PlistInteger i = value.asInteger();
            const std::string text =
                i.beyondInt64 ? std::to_string(i.asUnsigned()) : std::to_string(i.value);
            xml.writeTextElement("integer", QString::fromStdString(text));
            return;
        }
        case PlistValue::Type::Real:
            xml.writeTextElement("real", QString::fromStdString(formatReal(value.asReal())));
            return;
        case PlistValue::Type::Boolean:
            // Booleans have no content, only the element name.
            xml.writeEmptyElement(value.asBoolean() ? "true" : "false");
            return;
        case PlistValue::Type::Date:
            xml.writeTextElement("date", QString::fromStdString(formatDate(value.asDate())));
            return;
        case PlistValue::Type::Data: {
            const std::string& bytes = value.asString();
            const QByteArray raw =
                QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
            xml.writeTextElement("data", QString::fromLatin1(raw.toBase64()));
            return;
        }
        // The dictionary with the single key CF$UID that readDictionary turns back into an object
        // reference.
        case PlistValue::Type::Uid:
            xml.writeStartElement("dict");
            xml.writeTextElement("key", "CF$UID");
            xml.writeTextElement("integer", QString::number(value.asUid()));
            xml.writeEndElement();
            return;
        case PlistValue::Type::Array:
            // Empty containers are written as <array/> and <dict/>.
            if (value.asArray().empty()) {
                xml.writeEmptyElement("array");
                return;
            }
            xml.writeStartElement("array");
            for (const PlistValue& item : value.asArray()) writeValue(xml, item);
            xml.writeEndElement();
            return;
        case PlistValue::Type::Dictionary:
            if (value.asDictionary().empty()) {
                xml.writeEmptyElement("dict");
                return;
            }
            xml.writeStartElement("dict");
            for (const auto& [key, item] : value.asDictionary()) {
                writeText(xml, "key", key);
                writeValue(xml, item);
            }
            xml.writeEndElement();
            return;
    }
}

}  // namespace

// Text declared as UTF-8, or not declared at all, is checked before parsing, so invalid bytes are
// refused here instead of being passed to the reader.
PlistValue parseXmlPropertyList(std::string_view bytes) {
    if (bytes.empty()) throw ArchiveError("the file is empty");
    if (!declaresOtherEncoding(bytes) && !plist_detail::isValidUtf8(bytes)) {
        throw ArchiveError("the XML property list is not valid UTF-8");
    }
    return XmlReader(bytes).parse();
}

std::string writeXmlPropertyList(const PlistValue& root) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    // A negative indent makes QXmlStreamWriter indent with tabs, one per level here.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    // The standard document type of XML property lists, written verbatim.
    xml.writeDTD(
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
    xml.writeStartElement("plist");
    xml.writeAttribute("version", "1.0");
    writeValue(xml, root);
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer encodes as UTF-8 by default, so the bytes are copied out as they are.
    return out.toStdString();
}

}  // namespace billable
