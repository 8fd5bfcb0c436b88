#include "desktop/cell_format.h"

#include <cmath>

#include "model/money.h"
#include "platform/clock.h"

namespace billable::cellformat {

namespace {

// Years 1 to 9999 in seconds from the reference date, with a day to spare on each side.
constexpr double kEarliest = -63113904000.0 + 86400.0;
constexpr double kLatest = 252423993600.0 - 86400.0;

bool displayable(Date date) {
    return std::isfinite(date) && date > kEarliest && date < kLatest;
}

QString dayText(const LocalTimeParts& p, int setting) {
    return setting == 1 ? QString::asprintf("%02d/%02d/%04d", p.day, p.month, p.year)
                        : QString::asprintf("%02d/%02d/%04d", p.month, p.day, p.year);
}

bool sameDay(const LocalTimeParts& a, const LocalTimeParts& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

QString dateText(Date date, int setting) {
    if (!displayable(date)) return QStringLiteral("?");
    return dayText(localTimeParts(date), setting);
}

QString stampText(Date stamp, const OptDate& sessionDay, int setting) {
    if (!displayable(stamp)) return QStringLiteral("?");
    const LocalTimeParts p = localTimeParts(stamp);
    const QString time = QString::asprintf("%02d:%02d:%02d", p.hour, p.minute, p.second);
    if (sessionDay && displayable(*sessionDay) && sameDay(p, localTimeParts(*sessionDay)))
        return time;
    return dayText(p, setting) + QLatin1Char(' ') + time;
}

QString moneyText(double amount) {
    return QString::fromStdString(billable::moneyText(amount));
}

QString editorDatePattern(int setting) {
    return setting == 1 ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("MM/dd/yyyy");
}

QDate toLocalDate(Date date) {
    if (!displayable(date)) return {};
    const LocalTimeParts p = localTimeParts(date);
    return QDate(p.year, p.month, p.day);
}

QDateTime toLocalDateTime(Date date) {
    if (!displayable(date)) return {};
    const LocalTimeParts p = localTimeParts(date);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

Date fromLocalDate(const QDate& day) {
    return dateFromLocalParts({day.year(), day.month(), day.day(), 0, 0, 0});
}

Date fromLocalDateTime(const QDateTime& moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    return dateFromLocalParts({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

}  // namespace billable::cellformat
