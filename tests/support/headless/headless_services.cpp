/*
 * Implements the scripted alerts, panels, sheets and random source: each call first records what
 * it was asked, then takes its answer from the front of a queue the test filled, with a fixed
 * fallback once the queue is empty.
 */
#include "support/headless/headless_services.h"

#include <algorithm>

namespace billable {

int HeadlessAlerts::runAlertPanel(const std::string& title, const std::string& message,
                                  const std::optional<std::string>& first,
                                  const std::optional<std::string>& second,
                                  const std::optional<std::string>& third,
                                  const AlertStyle& style) {
    shown_.push_back({title, message, first, second, third, style});
    // Queue empty: after answerAsEnter() the style's own default answer, otherwise defaultAnswer_,
    // which is 1 unless set.
    if (answers_.empty()) return answerAsEnter_ ? style.defaultAnswer : defaultAnswer_;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<std::string> HeadlessPanels::runOpenPanel(const PanelOptions& options) {
    openPanels_.push_back(options);
    // No queued result counts as a cancelled panel; the options are recorded either way.
    if (openResults_.empty()) return std::nullopt;
    auto result = std::move(openResults_.front());
    openResults_.pop_front();
    return result;
}

std::optional<std::string> HeadlessPanels::runSavePanel(const PanelOptions& options) {
    savePanels_.push_back(options);
    if (saveResults_.empty()) return std::nullopt;
    auto result = std::move(saveResults_.front());
    saveResults_.pop_front();
    return result;
}

void HeadlessSheets::beginSheet(Window& sheet, Window&, EndCallback onEnd) {
    events_.push_back({SheetEvent::Kind::Begin, &sheet, 0});
    open_.push_back({&sheet, std::move(onEnd)});
}

void HeadlessSheets::endSheet(Window& sheet, int returnCode) {
    // The End event is recorded even for a sheet never begun or already ended; no callback runs
    // for such a sheet.
    events_.push_back({SheetEvent::Kind::End, &sheet, returnCode});
    const auto it = std::find_if(open_.begin(), open_.end(),
                                 [&](const OpenSheet& s) { return s.sheet == &sheet; });
    if (it == open_.end()) return;
    // The callback is moved out and its entry erased before it runs, so it can begin or end sheets
    // itself without finding a stale entry.
    EndCallback onEnd = std::move(it->onEnd);
    open_.erase(it);
    if (onEnd) onEnd(sheet, returnCode);
}

void HeadlessSheets::orderOut(Window& window) {
    events_.push_back({SheetEvent::Kind::OrderOut, &window, 0});
}

bool HeadlessSheets::isOpen(const Window& sheet) const {
    return std::any_of(open_.begin(), open_.end(),
                       [&](const OpenSheet& s) { return s.sheet == &sheet; });
}

long ScriptedRandom::random() {
    // Counts scripted and generated draws alike.
    ++drawsMade_;
    if (!script_.empty()) {
        const long draw = script_.front();
        script_.pop_front();
        return draw;
    }
    // xorshift64*, reduced to random()'s range.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // Shifting the 64-bit product right by 33 keeps its top 31 bits, so the result lies between 0
    // and 2^31 − 1.
    return static_cast<long>((state_ * 0x2545F4914F6CDD1DULL) >> 33);
}

}  // namespace billable
