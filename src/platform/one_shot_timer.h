#pragma once

#include <functional>

namespace billable {

// A countdown that calls back once, on the main thread, when it has run out: how a controller,
// which has no timers of its own, does something a while after an event.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Counts down `milliseconds` from now, then calls `fire` once. Starting a running countdown
    // starts it afresh, with the new callback.
    virtual void start(int milliseconds, std::function<void()> fire) = 0;
    // Whether a countdown is running (started, neither run out nor stopped).
    virtual bool isActive() const = 0;
    // Ends the countdown without calling back.
    virtual void stop() = 0;
};

}  // namespace billable
