/*
 * Turns stored Date values into table text and editor values through localTimeParts, and turns
 * editor values back into Dates through dateFromLocalParts. Every path that reads a Date first
 * checks displayable(), so a non-finite or out-of-range date gives "?" or an invalid QDate or
 * QDateTime and never reaches localTimeParts. The date-format setting only picks the day order: 1
 * puts the day first, any other value puts the month first. endStampText falls back to stampText
 * when there is no usable start.
 */
#include "desktop/cell_format.h"

#include <QCoreApplication>
#include <cmath>

#include "model/money.h"
#include "model/time_of_day.h"
#include "platform/clock.h"

namespace billable::cellformat {

namespace {

// Years 1 to 9999 in seconds from the reference date, with a day to spare on each side.
constexpr double kEarliest = -63113904000.0 + 86400.0;
constexpr double kLatest = 252423993600.0 - 86400.0;

// The bounds are strict and std::isfinite rejects NaN and both infinities, so only dates inside
// the margin reach the calendar conversion.
bool displayable(Date date) {
    return std::isfinite(date) && date > kEarliest && date < kLatest;
}

// Fields are zero-padded, so for 5 March 2026 setting 1 gives "05/03/2026" and any other setting
// gives "03/05/2026".
QString dayText(const LocalTimeParts& p, int setting) {
    return setting == 1 ? QString::asprintf("%02d/%02d/%04d", p.day, p.month, p.year)
                        : QString::asprintf("%02d/%02d/%04d", p.month, p.day, p.year);
}

// Only calendar fields are compared, so 00:00:01 and 23:59:59 of one local day count as the same
// day.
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
    // The bare time is shown only when the session day is given, displayable and on the same local
    // day. An unusable session day gives the dated form, not "?".
    if (sessionDay && displayable(*sessionDay) && sameDay(p, localTimeParts(*sessionDay)))
        return time;
    return dayText(p, setting) + QLatin1Char(' ') + time;
}

EndStampText endStampText(Date end, const OptDate& start, const OptDate& sessionDay, int setting) {
    // Without a usable start there is no day count to make, so shown and spoken are the same
    // stampText, which may be "?".
    if (!start || !displayable(*start) || !displayable(end)) {
        const QString text = stampText(end, sessionDay, setting);
        return {text, text};
    }
    const LocalTimeParts p = localTimeParts(end);
    const QString time = QString::asprintf("%02d:%02d:%02d", p.hour, p.minute, p.second);
    EndStampText text;
    // For an end one calendar day after the start at 01:30:00, shown is "01:30:00 +1 day" and
    // spoken is "01:30:00, the next day". Any count other than 0 or 1 takes the dated form.
    switch (calendarDaysBetween(*start, end)) {
        case 0:
            text = {time, time};
            break;
        case 1:
            text = {time + QCoreApplication::translate("cellformat", " +1 day"),
                    time + QCoreApplication::translate("cellformat", ", the next day")};
            break;
        default:
            text.shown = dayText(p, setting) + QLatin1Char(' ') + time;
            text.spoken = text.shown;
    }
    // The raw instants are compared, not the days, and the suffix goes on after the day case. An
    // end earlier on the start's own day therefore reads "hh:mm:ss (before start)".
    if (end < *start) {
        text.shown += QCoreApplication::translate("cellformat", " (before start)");
        text.spoken += QCoreApplication::translate("cellformat", ", before the start");
    }
    return text;
}

QString moneyText(double amount) {
    return QString::fromStdString(billable::moneyText(amount));
}

int widestDigitsWidth(const QFontMetrics& metrics, const QString& pattern) {
    QChar widest = QLatin1Char('0');
    // Only a strictly wider digit replaces the current one, so on a tie the lower digit is kept.
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    // Only '0' is replaced and separators are measured as they are. If '4' is the widest digit,
    // "00:00" is measured as "44:44".
    QString text = pattern;
    text.replace(QLatin1Char('0'), widest);
    return metrics.horizontalAdvance(text);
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
    // The time is always set to 00:00:00 in local time.
    return dateFromLocalParts({day.year(), day.month(), day.day(), 0, 0, 0});
}

Date fromLocalDateTime(const QDateTime& moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    // The milliseconds of `moment` are dropped, because only hours, minutes and seconds are passed
    // on.
    return dateFromLocalParts({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

}  // namespace billable::cellformat
