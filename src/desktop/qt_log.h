#pragma once

#include <QLoggingCategory>
#include <QTimer>
#include <string>

#include "platform/log.h"

namespace billable {

// The category of every log line of the application. Its warnings are on; its information lines
// (a date read, a save, a press: thousands at a start) are off unless the application runs with
// --verbose (enableVerboseLog) or QT_LOGGING_RULES="billable.info=true" says otherwise.
Q_DECLARE_LOGGING_CATEGORY(logBillable)

// Turns the information lines of the "billable" category on; QT_LOGGING_RULES still has the last
// word.
void enableVerboseLog();

// The application's log sink. Information lines are collected and written in batches: when enough
// have gathered, when the event loop is next free, on flush() and at the end. A warning goes at
// once, after the lines collected before it.
class QtLog : public Log {
public:
    QtLog();
    ~QtLog() override;
    QtLog(const QtLog&) = delete;
    QtLog& operator=(const QtLog&) = delete;

    void line(std::string_view text) override;
    void warning(std::string_view text) override;
    void flush() override;

    static constexpr int kBatchLines = 1024;

private:
    std::string pending_;
    int pendingLines_ = 0;
    QTimer idleFlush_;
};

}  // namespace billable
