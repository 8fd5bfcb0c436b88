#pragma once

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QString>

#include "platform/value.h"

// How the tables show dates, clock stamps and amounts, and how edited dates come back.
namespace billable::cellformat {

// A calendar day in the chosen date format: 1 day first ("31/12/2026"), anything else month
// first ("12/31/2026"), in local time. An absurd date (not finite, beyond year 9999) shows "?".
QString dateText(Date date, int dateFormatSetting);

// A clock stamp as hh:mm:ss in local time, preceded by its day when that is not `sessionDay`.
QString stampText(Date stamp, const OptDate& sessionDay, int dateFormatSetting);

// An end stamp beside its start: hh:mm:ss on the start's day, followed by "+1 day" on the next day
// (a session that crosses midnight), with its own day on any other; "(before start)" when it is
// earlier than the start. Without a start it shows as stampText does. `spoken` says the same
// in words, for assistive technology.
struct EndStampText {
    QString shown;
    QString spoken;
};
EndStampText endStampText(Date end, const OptDate& start, const OptDate& sessionDay,
                          int dateFormatSetting);

// An amount as its money text ("%1.2f").
QString moneyText(double amount);

// Width of `pattern` in `metrics`, each '0' standing for the widest digit.
int widestDigitsWidth(const QFontMetrics& metrics, const QString& pattern);

// Pattern of the date editors for the chosen format ("MM/dd/yyyy" or "dd/MM/yyyy").
QString editorDatePattern(int dateFormatSetting);

// Conversions between stored dates and the editors' values, in local time. An absurd date gives
// an invalid QDate / QDateTime.
QDate toLocalDate(Date date);
QDateTime toLocalDateTime(Date date);
// Local midnight of `day`.
Date fromLocalDate(const QDate& day);
// Whole seconds of `moment` (local time).
Date fromLocalDateTime(const QDateTime& moment);

}  // namespace billable::cellformat
