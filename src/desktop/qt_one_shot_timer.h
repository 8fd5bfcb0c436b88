#pragma once

#include <QTimer>
#include <functional>

#include "platform/one_shot_timer.h"

namespace billable {

// A single-shot QTimer: the callback runs from the event loop once the time has passed.
class QtOneShotTimer : public OneShotTimer {
public:
    QtOneShotTimer();
    void start(int milliseconds, std::function<void()> fire) override;
    bool isActive() const override { return timer_.isActive(); }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace billable
