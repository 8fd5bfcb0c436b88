#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <unordered_set>

#include "platform/text.h"
#include "platform/value.h"

namespace billable {
namespace {

// Lengths around the change from inline to shared, with text that is not ASCII.
TEST(TextTest, HoldsAnyTextAndCopiesShareOnlyLongOnes) {
    for (const std::size_t length : {0u, 1u, 21u, 22u, 23u, 24u, 4096u}) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>('a' + i % 26);
        if (length >= 2) bytes.replace(0, 2, "\xC3\xA9");  // é
        const Text text(bytes);
        EXPECT_EQ(text.size(), length);
        EXPECT_EQ(text.view(), bytes);
        EXPECT_EQ(std::strlen(text.c_str()), length);  // NUL-terminated
        const Text copy = text;
        EXPECT_EQ(copy, bytes);
        EXPECT_EQ(copy.sharesWith(text), length > Text::kInlineSize) << length;
        EXPECT_EQ(text.heapBytes() > 0, length > Text::kInlineSize) << length;
    }
}

TEST(TextTest, AssignmentsMovesAndComparisons) {
    const std::string longText(100, 'x');
    Text a(longText);
    Text b("short");
    b = a;
    EXPECT_TRUE(b.sharesWith(a));
    a = a;  // self-assignment keeps the text
    EXPECT_EQ(a, longText);
    Text moved(std::move(a));
    EXPECT_EQ(moved, longText);
    EXPECT_TRUE(a.empty());  // NOLINT: a moved-from text is empty
    b = Text("other");
    EXPECT_EQ(b, "other");
    EXPECT_EQ(moved, longText);  // still alive through its own reference

    EXPECT_TRUE(Text("abc") == std::string("abc"));
    EXPECT_TRUE(std::string("abc") == Text("abc"));
    EXPECT_TRUE(Text("abc") < Text("abd"));
    EXPECT_NE(Text("abc"), "ab");
    EXPECT_EQ(std::string(Text("joined")) + "!", "joined!");
    std::ostringstream out;
    out << Text("printed");
    EXPECT_EQ(out.str(), "printed");
    const std::unordered_set<Text> set{Text("one"), Text(longText)};
    EXPECT_EQ(set.count(Text(longText)), 1u);

    // Absent and empty stay different states.
    const OptText absent;
    const OptText empty = Text("");
    EXPECT_NE(absent, empty);
    EXPECT_EQ(empty, "");
}

}  // namespace
}  // namespace billable
