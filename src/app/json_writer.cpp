/*
 * Appends JSON tokens to one string and places commas from a single flag. Each value first calls
 * separate(), which writes a comma when the flag is set and then sets it. Opening a container or
 * writing a key clears the flag, so the first element, or the value after a colon, gets no comma.
 * Closing a container sets it again for the next sibling.
 */
#include "app/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace billable {

void JsonWriter::separate() {
    if (needComma_) out_ += ',';
    needComma_ = true;
}

void JsonWriter::beginObject() {
    separate();
    out_ += '{';
    needComma_ = false;
}

void JsonWriter::endObject() {
    out_ += '}';
    needComma_ = true;
}

void JsonWriter::beginArray() {
    separate();
    out_ += '[';
    needComma_ = false;
}

void JsonWriter::endArray() {
    out_ += ']';
    needComma_ = true;
}

void JsonWriter::key(std::string_view name) {
    string(name);
    out_ += ':';
    // string() has just set the flag, so clearing it keeps a comma from coming between the colon
    // and the value.
    needComma_ = false;
}

void JsonWriter::string(std::string_view text) {
    separate();
    out_ += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out_ += buf;
                } else {
                    out_ += c;
                }
        }
    }
    out_ += '"';
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

void JsonWriter::number(double value) {
    // JSON has no form for NaN or infinity, so null() writes null and does the comma itself.
    if (!std::isfinite(value)) return null();
    separate();
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
}

void JsonWriter::numberFloat(float value) {
    if (!std::isfinite(value)) return null();
    separate();
    char buf[64];
    // The float overload gives the shortest text for the float itself, so 0.1f prints as 0.1.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
}

void JsonWriter::integer(long long value) {
    separate();
    out_ += std::to_string(value);
}

void JsonWriter::optionalString(const std::optional<std::string>& text) {
    if (text) {
        string(*text);
    } else {
        null();
    }
}

void JsonWriter::optionalNumber(const std::optional<double>& value) {
    if (value) {
        number(*value);
    } else {
        null();
    }
}

}  // namespace billable
