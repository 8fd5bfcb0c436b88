/*
 * Parses key-and-text resources into maps and serves user-visible texts from them. The English and
 * German tables are each built once, on first use, as function-local statics. The German table is
 * topped up with English texts for the keys it lacks. Lookups fall back to the key itself, and the
 * argument form fills %1 to %9 in the looked-up text.
 */
#include "platform/strings_table.h"

namespace billable {

// Generated from resources/Localizable.strings and resources/de.lproj/Localizable.strings.
extern const char* const kEnglishStringsSource;
extern const char* const kGermanStringsSource;

const StringsTable& StringsTable::english() {
    static const StringsTable table = parse(kEnglishStringsSource);
    return table;
}

const StringsTable& StringsTable::german() {
    // This runs on the first call only; it calls english(), so asking for German also parses the
    // English source.
    static const StringsTable table = [] {
        auto texts = parse(kGermanStringsSource).texts_;
        // insert() keeps the German text of every key that has one.
        for (const auto& entry : english().texts_) texts.insert(entry);
        return StringsTable(std::move(texts));
    }();
    return table;
}

const StringsTable& StringsTable::forLanguage(std::string_view language) {
    // Only the first two letters count: "de" and "de_DE" give German, while "en", "d" or an empty
    // code give English.
    return language.substr(0, 2) == "de" ? german() : english();
}

namespace {

// Reads a double-quoted token starting at `i` (which points at the opening quote).
bool readQuoted(std::string_view s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size() && s[i] != '"') {
        char c = s[i++];
        if (c == '\\' && i < s.size()) {
            const char e = s[i++];
            // A backslash takes the next character: backslash-n and backslash-t become newline and
            // tab, and any other escaped character, such as a quote or a backslash, stands for
            // itself.
            c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        out.push_back(c);
    }
    if (i >= s.size()) return false;
    ++i;
    return true;
}

void skipSpaceAndComments(std::string_view s, size_t& i) {
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') {
            ++i;
        } else if (s.substr(i, 2) == "/*") {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (s.substr(i, 2) == "//") {
            const size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
        } else {
            break;
        }
    }
}

}  // namespace

StringsTable StringsTable::parse(std::string_view s) {
    std::map<std::string, std::string, std::less<>> texts;
    size_t i = 0;
    std::string key, value;
    while (true) {
        skipSpaceAndComments(s, i);
        // Any malformed entry ends the parse, keeping the entries read before it, so a garbled
        // source gives a partial or empty table; the semicolon is optional, and a repeated key
        // keeps its last text.
        if (!readQuoted(s, i, key)) break;
        skipSpaceAndComments(s, i);
        if (i >= s.size() || s[i] != '=') break;
        ++i;
        skipSpaceAndComments(s, i);
        if (!readQuoted(s, i, value)) break;
        skipSpaceAndComments(s, i);
        if (i < s.size() && s[i] == ';') ++i;
        texts[key] = value;
    }
    return StringsTable(std::move(texts));
}

std::string StringsTable::text(std::string_view key) const {
    const auto it = texts_.find(key);
    return it == texts_.end() ? std::string(key) : it->second;
}

std::string StringsTable::text(std::string_view key,
                               std::initializer_list<std::string_view> args) const {
    const std::string pattern = text(key);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const std::size_t n = static_cast<std::size_t>(next - '1');
        // Only %1 to %9 with a matching argument are replaced. For "Saved %1 of %2" with {"3",
        // "5"} this gives "Saved 3 of 5"; a "%3" there would stay as written, and "%10" becomes
        // argument one followed by "0".
        if (pattern[i] == '%' && next >= '1' && next <= '9' && n < args.size()) {
            out += *(args.begin() + n);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace billable
