#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

class QWidget;

namespace billable {

// Takes what an alert or a notice would have shown to a person who is not there.
using UnseenMessage = std::function<void(const std::string& title, const std::string& message)>;

// Alert panels as QMessageBoxes with the given button titles: 1 for the first button, 0 for the
// second, -1 for the third. Escape answers with the last button given (Cancel where there is
// one). An alert shows over the window in front, or over a sheet open on it. Tests may queue the
// next answers instead of clicking.
class QtAlerts : public Alerts {
public:
    // The window alerts show over while no window of the application is active.
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    using Alerts::runAlertPanel;
    int runAlertPanel(const std::string& title, const std::string& message,
                      const std::optional<std::string>& first,
                      const std::optional<std::string>& second,
                      const std::optional<std::string>& third, const AlertStyle& style) override;
    void beep() override;

    // The next alert answers `answer` without showing a window.
    void setNextAnswer(int answer) { nextAnswers_.push_back(answer); }
    // From now on nobody answers (the application quits on a signal): an alert is handed to
    // `keep` instead of shown, and gives at once the answer Escape gives (its last button), which
    // never asks again nor deletes.
    void keepInsteadOfAsking(UnseenMessage keep) { keep_ = std::move(keep); }
    int beepCount() const { return beeps_; }
    int alertCount() const { return alerts_; }
    const std::string& lastTitle() const { return lastTitle_; }
    const AlertStyle& lastStyle() const { return lastStyle_; }

private:
    QPointer<QWidget> parent_;
    std::deque<int> nextAnswers_;
    UnseenMessage keep_;
    int beeps_ = 0;
    int alerts_ = 0;
    std::string lastTitle_;
    AlertStyle lastStyle_;
};

// Notices wait until the current event is done, then show one message box at a time, without
// blocking the window, over the window in front when each shows (as alerts do).
class QtNotices : public Notices {
public:
    // The window notices show over while no window of the application is active.
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    void showNotice(const std::string& title, const std::string& message) override;
    // Shows the notices still waiting, one after the other, each answered before this returns:
    // for when no event loop will come to show them (quitting).
    void showWaitingNow();
    // From now on nobody reads them (the application quits on a signal): the notices waiting,
    // and every later one, are handed to `keep` instead of shown.
    void keepInsteadOfShowing(UnseenMessage keep);

    int shownCount() const { return shown_; }
    std::size_t waitingCount() const { return waiting_.size(); }

private:
    void showNext();

    struct Notice {
        std::string title, message;
    };
    QObject context_;  // ends the queued calls and connections with this object
    QPointer<QWidget> parent_;
    std::deque<Notice> waiting_;
    UnseenMessage keep_;
    bool showing_ = false;
    bool scheduled_ = false;
    int shown_ = 0;
};

}  // namespace billable
