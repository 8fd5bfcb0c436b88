#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace billable {

// Builds one JSON text by appending values; keeps track of commas so callers only say what comes
// next. Texts are escaped; a number that is not finite is written as null.
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);
    void string(std::string_view text);
    void null();
    void number(double value);
    // Shortest text that reads back as the same single-precision value.
    void numberFloat(float value);
    void integer(long long value);
    void optionalString(const std::optional<std::string>& text);
    void optionalNumber(const std::optional<double>& value);

    const std::string& text() const { return out_; }

private:
    void separate();

    std::string out_;
    bool needComma_ = false;
};

}  // namespace billable
