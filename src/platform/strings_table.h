#pragma once

#include <initializer_list>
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
    // The German table that ships beside it; a key it lacks has its English text.
    static const StringsTable& german();
    // The table of a language ("de", "de_DE"); English for a language without a table of its own.
    static const StringsTable& forLanguage(std::string_view language);
    // Parses the "key" = "text"; format of resources/Localizable.strings.
    static StringsTable parse(std::string_view source);

    std::string text(std::string_view key) const;
    // The text of `key` with %1, %2 ... replaced by the arguments, in one pass.
    std::string text(std::string_view key, std::initializer_list<std::string_view> args) const;
    bool contains(std::string_view key) const { return texts_.find(key) != texts_.end(); }
    const auto& texts() const { return texts_; }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace billable
