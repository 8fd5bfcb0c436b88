#pragma once

#include <QPointer>

#include "platform/time_prompt.h"

class QWidget;

namespace billable {

// A time question as a window-modal dialog on the main window: the message, a time field with its
// label, a line that says what is wrong with a refused time, and the buttons. Enter takes the
// typed time (the dialog stays open while it is refused), Escape and the close box decline.
class QtTimePrompt : public TimePrompt {
public:
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    TimeAnswer askTime(const TimeQuestion& question) override;
    int askedCount() const { return asked_; }

private:
    QPointer<QWidget> parent_;
    int asked_ = 0;
};

}  // namespace billable
