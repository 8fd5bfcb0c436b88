#pragma once

#include <map>
#include <string>
#include <string_view>

namespace billable {

// The application's table of user-visible texts, looked up by key. A key without a text shows as
// the key itself.
class StringsTable {
public:
    StringsTable() = default;
    explicit StringsTable(std::map<std::string, std::string, std::less<>> texts)
        : texts_(std::move(texts)) {}

    // The English table that ships with the application.
    static const StringsTable& english();
    // Parses the "key" = "text"; format of resources/Localizable.strings.
    static StringsTable parse(std::string_view source);

    std::string text(std::string_view key) const;
    bool contains(std::string_view key) const { return texts_.find(key) != texts_.end(); }
    const auto& texts() const { return texts_; }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace billable
