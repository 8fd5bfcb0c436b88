#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "model/session.h"
#include "platform/clock.h"

class QLabel;

namespace billable {

// Shows in the status bar the session of this run that is started and not stopped: its project
// and the time since its start, refreshed every second. Display only: it stores nothing.
class SessionStatus : public QObject {
    Q_OBJECT
public:
    using RunningSession = std::function<SessionPtr()>;

    SessionStatus(QLabel* label, RunningSession running, const Clock& clock,
                  QObject* parent = nullptr);

    // Shows the running session as it is now.
    void refresh();

    // "Timing Website for Acme: 1:02:05" ("Timing a quick timer session: ..." before it has a
    // project name); empty when nothing runs.
    static QString text(const Session* running, Date now);

private:
    QLabel* label_;
    RunningSession running_;
    const Clock& clock_;
    QTimer ticker_;
};

}  // namespace billable
