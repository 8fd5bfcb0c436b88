/*
 * Gathers info lines into one qCInfo message of up to kBatchLines lines. That message is written
 * by a zero-interval single-shot timer once the event loop is free, by a warning before its own
 * text, or by the destructor. When info is disabled, line() drops its text at once, so nothing
 * gathers unless the log is verbose.
 */
#include "desktop/qt_log.h"

namespace billable {

Q_LOGGING_CATEGORY(logBillable, "billable", QtWarningMsg)

void enableVerboseLog() {
    QLoggingCategory::setFilterRules(QStringLiteral("billable.info=true"));
}

QtLog::QtLog() {
    idleFlush_.setSingleShot(true);
    // Interval 0 fires on the next pass of the event loop, after the current event is done.
    idleFlush_.setInterval(0);
    QObject::connect(&idleFlush_, &QTimer::timeout, [this] { flush(); });
}

QtLog::~QtLog() {
    QtLog::flush();  // this class's own: a subclass is gone by now
}

void QtLog::line(std::string_view text) {
    if (!logBillable().isInfoEnabled()) return;
    // Lines are joined by newlines with none at the end: three lines make one message with two
    // breaks.
    if (pendingLines_ > 0) pending_ += '\n';
    pending_ += text;
    // The 1024th line flushes at once, which keeps the buffer bounded while the event loop stays
    // busy.
    if (++pendingLines_ >= kBatchLines) {
        flush();
    } else if (!idleFlush_.isActive()) {
        idleFlush_.start();
    }
}

void QtLog::warning(std::string_view text) {
    // Flushes even when warnings are disabled, so earlier info lines never come out after a later
    // warning.
    flush();
    if (!logBillable().isWarningEnabled()) return;
    qCWarning(logBillable).noquote()
        << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void QtLog::flush() {
    idleFlush_.stop();
    if (pendingLines_ == 0) return;
    qCInfo(logBillable).noquote() << QString::fromUtf8(pending_.data(),
                                                       static_cast<qsizetype>(pending_.size()));
    pending_.clear();
    pendingLines_ = 0;
}

}  // namespace billable
