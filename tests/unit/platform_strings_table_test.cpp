/*
 * Checks that the German strings table has the same keys as the English one, each translated and
 * with the same %n placeholders. It also checks which table each language code chooses.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/strings_table.h"

namespace billable {
namespace {

// Returns a set, so order and repeats are ignored: "%1 of %1" and "%1" both give {"%1"}.
std::set<std::string> placeholders(const std::string& text) {
    static const std::regex number("%[0-9]");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// Texts that read the same in both languages.
const std::set<std::string> kSameInGerman = {"sOK", "s0K", "printFailedMsg", "PrefsName"};

TEST(StringsTable, GermanHasEveryKeyTranslatedWithTheSamePlaceholders) {
    const StringsTable& german = StringsTable::german();
    const auto& englishTexts = StringsTable::english().texts();
    ASSERT_GT(englishTexts.size(), 100u);
    for (const auto& [key, english] : englishTexts) {
        SCOPED_TRACE(key);
        const std::string text = german.text(key);
        // Only the listed keys may keep their English text.
        if (!kSameInGerman.count(key)) {
            EXPECT_NE(text, english) << "not translated";
        }
        EXPECT_EQ(placeholders(text), placeholders(english));
    }
    // The loop only visits English keys, so a key found only in German shows up as a larger size.
    EXPECT_EQ(german.texts().size(), englishTexts.size()) << "a key English does not have";
}

// In these cases German is chosen for "de" and its regional forms; every other code, including ""
// and "C", gets English.
TEST(StringsTable, LanguageCodesPickTheirTable) {
    const struct {
        const char* language;
        const StringsTable* table;
    } cases[] = {
        {"de", &StringsTable::german()},     {"de_DE", &StringsTable::german()},
        {"de_AT", &StringsTable::german()},  {"en", &StringsTable::english()},
        {"en_US", &StringsTable::english()}, {"fr_FR", &StringsTable::english()},
        {"", &StringsTable::english()},      {"C", &StringsTable::english()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(&StringsTable::forLanguage(c.language), c.table) << c.language;
    EXPECT_EQ(StringsTable::german().text("stateOverdue"), "Überfällig");
    EXPECT_EQ(StringsTable::english().text("stateOverdue"), "Overdue");
}

}  // namespace
}  // namespace billable
