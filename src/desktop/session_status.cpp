#include "desktop/session_status.h"

#include <QLabel>
#include <cmath>

namespace billable {

namespace {

QString elapsedText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const auto total = static_cast<long long>(std::min(seconds, 1e12));
    return QString::asprintf("%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}

QString nameOr(const OptString& name, const QString& fallback) {
    return name && !name->empty() ? QString::fromStdString(*name) : fallback;
}

}  // namespace

SessionStatus::SessionStatus(QLabel* label, RunningSession running, const Clock& clock,
                             QObject* parent)
    : QObject(parent), label_(label), running_(std::move(running)), clock_(clock) {
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &SessionStatus::refresh);
    ticker_.start();
    refresh();
}

void SessionStatus::refresh() {
    const SessionPtr session = running_ ? running_() : nullptr;
    label_->setText(text(session.get(), clock_.now()));
}

QString SessionStatus::text(const Session* running, Date now) {
    if (!running || !running->startTime()) return {};
    const QString project = nameOr(running->projectName(), QStringLiteral("a quick timer session"));
    const QString client = nameOr(running->clientName(), QString());
    const QString who = client.isEmpty() ? project : project + QStringLiteral(" for ") + client;
    return QStringLiteral("Timing %1: %2").arg(who, elapsedText(now - *running->startTime()));
}

}  // namespace billable
