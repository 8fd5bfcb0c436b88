#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/one_shot_timer.h"
#include "platform/platform.h"
#include "platform/time_prompt.h"

// Scripted stand-ins for the services that talk to the user: each is told its next answers and
// records what it was asked.
namespace billable {

struct AlertRecord {
    std::string title, message;
    std::optional<std::string> first, second, third;
    AlertStyle style;
};

class HeadlessAlerts : public Alerts {
public:
    // Answers, in order, for the next alerts; once they are used up every alert gets the
    // default answer.
    void queueAnswer(int answer) { answers_.push_back(answer); }
    void setDefaultAnswer(int answer) { defaultAnswer_ = answer; }
    // Once the queued answers are used up, every alert answers as Enter would: with the default
    // its style names.
    void answerAsEnter() { answerAsEnter_ = true; }

    using Alerts::runAlertPanel;
    int runAlertPanel(const std::string& title, const std::string& message,
                      const std::optional<std::string>& first,
                      const std::optional<std::string>& second,
                      const std::optional<std::string>& third, const AlertStyle& style) override;
    void beep() override { ++beeps_; }

    const std::vector<AlertRecord>& shown() const { return shown_; }
    int beeps() const { return beeps_; }

private:
    std::deque<int> answers_;
    int defaultAnswer_ = 1;
    bool answerAsEnter_ = false;
    std::vector<AlertRecord> shown_;
    int beeps_ = 0;
};

struct NoticeRecord {
    std::string title, message;
};

class HeadlessNotices : public Notices {
public:
    void showNotice(const std::string& title, const std::string& message) override {
        shown_.push_back({title, message});
    }
    const std::vector<NoticeRecord>& shown() const { return shown_; }

private:
    std::vector<NoticeRecord> shown_;
};

class HeadlessPanels : public Panels {
public:
    // Results, in order, of the next panels; a panel with no result queued is cancelled.
    void queueOpenResult(std::optional<std::string> path) {
        openResults_.push_back(std::move(path));
    }
    void queueSaveResult(std::optional<std::string> path) {
        saveResults_.push_back(std::move(path));
    }

    std::optional<std::string> runOpenPanel(const PanelOptions& options) override;
    std::optional<std::string> runSavePanel(const PanelOptions& options) override;

    // What each panel was asked to show, in order.
    const std::vector<PanelOptions>& openPanels() const { return openPanels_; }
    const std::vector<PanelOptions>& savePanels() const { return savePanels_; }

private:
    std::deque<std::optional<std::string>> openResults_, saveResults_;
    std::vector<PanelOptions> openPanels_, savePanels_;
};

struct SheetEvent {
    enum class Kind { Begin, End, OrderOut } kind;
    const Window* window = nullptr;
    int returnCode = 0;
};

// Sheets end synchronously: endSheet runs the end callback before it returns.
class HeadlessSheets : public Sheets {
public:
    void beginSheet(Window& sheet, Window& parent, EndCallback onEnd) override;
    void endSheet(Window& sheet, int returnCode) override;
    void orderOut(Window& window) override;

    bool isOpen(const Window& sheet) const;
    const std::vector<SheetEvent>& events() const { return events_; }

private:
    struct OpenSheet {
        Window* sheet;
        EndCallback onEnd;
    };
    std::vector<OpenSheet> open_;
    std::vector<SheetEvent> events_;
};

class HeadlessWorkspace : public Workspace {
public:
    bool openURL(const std::string& address) override {
        opened_.push_back(address);
        return opens_;
    }
    const std::vector<std::string>& opened() const { return opened_; }
    // From now on nothing opens (no browser is set).
    void openNothing() { opens_ = false; }

private:
    std::vector<std::string> opened_;
    bool opens_ = true;
};

struct PrintRecord {
    enum class Kind { Print, Pdf } kind;
    const View* view = nullptr;
    PrintMargins margins;  // Print only
    std::string path;      // Pdf only
};

// Printing that prints nothing: it records what it was asked and answers as told.
class HeadlessPrinting : public Printing {
public:
    PrintResult printView(View& view, const PrintMargins& margins) override {
        calls_.push_back({PrintRecord::Kind::Print, &view, margins, {}});
        return nextResult_;
    }
    PrintResult saveViewAsPdf(View& view, const std::string& path) override {
        calls_.push_back({PrintRecord::Kind::Pdf, &view, {}, path});
        return nextResult_;
    }
    // What every later call answers.
    void setResult(PrintResult result) { nextResult_ = std::move(result); }
    const std::vector<PrintRecord>& calls() const { return calls_; }

private:
    PrintResult nextResult_;
    std::vector<PrintRecord> calls_;
};

// Questions answered with a typed time. Each queued answer is tried in turn, as a person types
// again after the question said what was wrong; once they are used up, the question is declined.
class HeadlessTimePrompt : public TimePrompt {
public:
    void queueTyped(std::string typed) {
        answers_.push_back({TimeAnswer::Kind::Accepted, std::move(typed)});
    }
    void queueDecline(bool all = false) {
        answers_.push_back({all ? TimeAnswer::Kind::DeclinedAll : TimeAnswer::Kind::Declined, {}});
    }

    // Runs while the next questions are open (the application quitting meanwhile, say).
    void setWhileAsking(std::function<void()> whileAsking) {
        whileAsking_ = std::move(whileAsking);
    }

    TimeAnswer askTime(const TimeQuestion& question) override {
        asked_.push_back(question);
        if (whileAsking_) whileAsking_();
        while (!answers_.empty()) {
            TimeAnswer answer = answers_.front();
            answers_.pop_front();
            if (answer.kind != TimeAnswer::Kind::Accepted) return answer;
            const std::string problem = question.problemWith(answer.typed);
            if (problem.empty()) return answer;
            problems_.push_back(problem);
        }
        return {};
    }

    const std::vector<TimeQuestion>& asked() const { return asked_; }
    // What the questions said about refused texts, in order.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::deque<TimeAnswer> answers_;
    std::function<void()> whileAsking_;
    std::vector<TimeQuestion> asked_;
    std::vector<std::string> problems_;
};

// A countdown that runs out only when the test says so (runOut).
class ManualTimer : public OneShotTimer {
public:
    void start(int milliseconds, std::function<void()> fire) override {
        ++starts_;
        lastDelay_ = milliseconds;
        fire_ = std::move(fire);
        active_ = true;
    }
    bool isActive() const override { return active_; }
    void stop() override { active_ = false; }

    // The time has passed: calls back, if the countdown runs. False when it did not.
    bool runOut() {
        if (!active_) return false;
        active_ = false;
        const std::function<void()> fire = fire_;
        fire();
        return true;
    }
    int starts() const { return starts_; }
    int lastDelay() const { return lastDelay_; }

private:
    std::function<void()> fire_;
    bool active_ = false;
    int starts_ = 0;
    int lastDelay_ = 0;
};

// random() draws told in advance; once they are used up it goes on with a fixed pseudo-random
// sequence of its own, so that loops that draw until they find something new always end.
class ScriptedRandom : public RandomSource {
public:
    void queue(std::vector<long> draws) {
        script_.insert(script_.end(), draws.begin(), draws.end());
    }
    long random() override;
    int drawsMade() const { return drawsMade_; }

private:
    std::deque<long> script_;
    unsigned long long state_ = 0x2545F4914F6CDD1DULL;
    int drawsMade_ = 0;
};

}  // namespace billable
