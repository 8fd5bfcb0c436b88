#include "desktop/qt_one_shot_timer.h"

namespace billable {

QtOneShotTimer::QtOneShotTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        // A copy: the callback may start the timer again with another.
        const std::function<void()> fire = fire_;
        if (fire) fire();
    });
}

void QtOneShotTimer::start(int milliseconds, std::function<void()> fire) {
    fire_ = std::move(fire);
    timer_.start(milliseconds);
}

}  // namespace billable
