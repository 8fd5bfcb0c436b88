#pragma once

#include <QLoggingCategory>
#include <QTimer>
#include <string>

#include "platform/log.h"

namespace billable {

// The category of every log line of the application, on by default; filter it with
// QT_LOGGING_RULES="billable.info=false".
Q_DECLARE_LOGGING_CATEGORY(logBillable)

// The application's log sink. Lines are collected and written in batches: when enough have
// gathered, when the event loop is next free, on flush() and at the end.
class QtLog : public Log {
public:
    QtLog();
    ~QtLog() override;
    QtLog(const QtLog&) = delete;
    QtLog& operator=(const QtLog&) = delete;

    void line(std::string_view text) override;
    void flush() override;

    static constexpr int kBatchLines = 1024;

private:
    std::string pending_;
    int pendingLines_ = 0;
    QTimer idleFlush_;
};

}  // namespace billable
