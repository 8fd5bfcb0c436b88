#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "controller/edit_history.h"

namespace billable {
namespace {

// A list of numbers standing in for the controller's lists; each step appends one number.
using Document = std::vector<int>;

class AppendStep : public EditStep {
public:
    AppendStep(Document& document, int value) : document_(document), value_(value) {}
    std::string name() const override { return "Add " + std::to_string(value_); }
    void apply() override { document_.push_back(value_); }
    void revert() override {
        if (document_.empty() || document_.back() != value_)
            throw std::logic_error("reverted out of order");
        document_.pop_back();
    }

private:
    Document& document_;
    int value_;
};

// Runs a script against a history over `document`: "+N" makes the change "append N" and pushes
// its step, "u" undoes, "r" redoes, "c" clears. Undo and redo that find nothing append "!" to
// `refused`.
void run(const std::string& script, EditHistory& history, Document& document,
         std::string& refused) {
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        if (word[0] == '+') {
            const int value = std::stoi(word.substr(1));
            document.push_back(value);
            history.push(std::make_unique<AppendStep>(document, value));
        } else if (word == "u") {
            if (!history.undo()) refused += '!';
        } else if (word == "r") {
            if (!history.redo()) refused += '!';
        } else if (word == "c") {
            history.clear();
        }
    }
}

struct HistoryCase {
    const char* name;
    const char* script;
    Document document;  // what the lists hold afterwards
    const char* undoName;
    const char* redoName;
    const char* refused = "";
};

void PrintTo(const HistoryCase& hc, std::ostream* os) {
    *os << hc.name;
}

class EditHistoryCases : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(EditHistoryCases, UndoAndRedoLeaveExactlyWhatTheStepsSay) {
    const HistoryCase& hc = GetParam();
    EditHistory history;
    Document document;
    std::string refused;
    run(hc.script, history, document, refused);
    EXPECT_EQ(document, hc.document);
    EXPECT_EQ(history.undoName(), hc.undoName);
    EXPECT_EQ(history.redoName(), hc.redoName);
    EXPECT_EQ(history.canUndo(), *hc.undoName != '\0');
    EXPECT_EQ(history.canRedo(), *hc.redoName != '\0');
    EXPECT_EQ(refused, hc.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditHistoryCases,
    ::testing::Values(
        HistoryCase{"empty", "", {}, "", ""},
        HistoryCase{"nothing_to_undo_or_redo", "u r", {}, "", "", "!!"},
        HistoryCase{"one_step", "+1", {1}, "Add 1", ""},
        HistoryCase{"undo_takes_back_the_latest", "+1 +2 u", {1}, "Add 1", "Add 2"},
        HistoryCase{"undo_all_then_one_more", "+1 +2 u u u", {}, "", "Add 1", "!"},
        HistoryCase{"redo_makes_the_last_undone_again", "+1 +2 +3 u u r", {1, 2}, "Add 2", "Add 3"},
        HistoryCase{"redo_everything", "+1 +2 u u r r r", {1, 2}, "Add 2", "", "!"},
        HistoryCase{"a_new_step_clears_redo", "+1 +2 u +3 r", {1, 3}, "Add 3", "", "!"},
        HistoryCase{
            "undo_after_a_new_step_skips_the_dropped_redo", "+1 +2 u +3 u u", {}, "", "Add 1"},
        HistoryCase{"clear_forgets_both_lists", "+1 +2 u c u r", {1}, "", "", "!!"},
        HistoryCase{"steps_after_clear_are_kept", "+1 c +2 u", {1}, "", "Add 2"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(EditHistory, KeepsTheNewestStepsUpToItsLimitDroppingTheOldestFirst) {
    struct Bound {
        std::size_t limit;
        int pushes;
    };
    for (const Bound bound : {Bound{EditHistory::kDefaultLimit, 1005}, Bound{3, 3}, Bound{1, 4}}) {
        SCOPED_TRACE(bound.limit);
        EditHistory history(bound.limit);
        Document document;
        std::string refused;
        std::string script;
        for (int i = 1; i <= bound.pushes; ++i) script += " +" + std::to_string(i);
        run(script, history, document, refused);
        EXPECT_EQ(history.undoCount(), std::min<std::size_t>(bound.limit, bound.pushes));

        while (history.undo()) {
        }
        // The steps past the limit cannot be undone: what they made stays.
        const int kept =
            bound.pushes - static_cast<int>(std::min<std::size_t>(bound.limit, bound.pushes));
        ASSERT_EQ(document.size(), static_cast<std::size_t>(kept));
        EXPECT_EQ(history.redoCount(), std::min<std::size_t>(bound.limit, bound.pushes));
        EXPECT_EQ(history.redoName(), "Add " + std::to_string(kept + 1));
    }
    EXPECT_GE(EditHistory::kDefaultLimit, 1000u);
}

// A step that records another change while it is replayed, and one whose revert fails.
class AwkwardStep : public EditStep {
public:
    AwkwardStep(EditHistory& history, Document& document, bool failRevert)
        : history_(history), document_(document), failRevert_(failRevert) {}
    std::string name() const override { return "Awkward"; }
    void apply() override {
        pushedDuringReplay = history_.push(std::make_unique<AppendStep>(document_, 9));
    }
    void revert() override {
        pushedDuringReplay = history_.push(std::make_unique<AppendStep>(document_, 9));
        if (failRevert_) throw std::runtime_error("disk gone");
    }
    bool pushedDuringReplay = true;

private:
    EditHistory& history_;
    Document& document_;
    bool failRevert_;
};

TEST(EditHistory, WhatAStepDoesWhileReplayedIsNoNewStep) {
    EditHistory history;
    Document document;
    history.push(std::make_unique<AppendStep>(document, 1));
    auto step = std::make_unique<AwkwardStep>(history, document, false);
    AwkwardStep& awkward = *step;
    history.push(std::move(step));

    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(awkward.pushedDuringReplay);
    EXPECT_EQ(history.redoName(), "Awkward");
    ASSERT_TRUE(history.redo());
    EXPECT_FALSE(awkward.pushedDuringReplay);
    EXPECT_EQ(history.undoCount(), 2u);
    EXPECT_EQ(history.redoCount(), 0u);
    // Outside a replay, steps are taken again.
    EXPECT_TRUE(history.push(std::make_unique<AppendStep>(document, 2)));
    EXPECT_FALSE(history.push(nullptr));
}

TEST(EditHistory, AStepThatFailsToRevertStaysToBeUndoneAndTheFailureIsNotSwallowed) {
    EditHistory history;
    Document document;
    history.push(std::make_unique<AwkwardStep>(history, document, true));
    EXPECT_THROW(history.undo(), std::runtime_error);
    EXPECT_EQ(history.undoName(), "Awkward");
    EXPECT_FALSE(history.canRedo());
    // The history is not left stuck in its replay: new steps are recorded.
    EXPECT_TRUE(history.push(std::make_unique<AppendStep>(document, 1)));
}

// A text typed over, as a record's field is: the step keeps the text's other state and swaps it
// in, so a run's later typing, made after the step was pushed, is taken back with it.
class TypingStep : public EditStep {
public:
    TypingStep(std::string& text, std::string before) : text_(text), other_(std::move(before)) {}
    std::string name() const override { return "Typing"; }
    void apply() override { std::swap(text_, other_); }
    void revert() override { std::swap(text_, other_); }

private:
    std::string& text_;
    std::string other_;
};

TEST(EditHistory, StepsOfOneRunOfTypingAreOneStep) {
    EditHistory history;
    int changes = 0;
    history.setOnChange([&changes] { ++changes; });
    std::string text = "a";
    const auto type = [&](const std::string& typed, std::uint64_t run) {
        std::string before = std::exchange(text, typed);
        history.push(std::make_unique<TypingStep>(text, std::move(before)), run);
    };
    const std::uint64_t run = history.newRunTag();
    type("ab", run);
    type("abc", run);
    EXPECT_EQ(history.undoCount(), 1u);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(text, "a") << "the whole run is taken back";
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(text, "abc");

    // After a replay the same run goes on as a step of its own; another run or none never joins.
    type("abcd", run);
    EXPECT_EQ(history.undoCount(), 2u);
    type("abcde", history.newRunTag());
    type("abcdef", 0);
    type("abcdefg", 0);
    EXPECT_EQ(history.undoCount(), 5u);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(text, "abcdef");
    EXPECT_NE(history.newRunTag(), run);

    history.clear();
    // Told of every push (joined or not), undo, redo and clear.
    EXPECT_EQ(changes, 10);
}

}  // namespace
}  // namespace billable
