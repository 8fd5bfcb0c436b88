#include "desktop/table_columns.h"

#include <QCoreApplication>

namespace billable::columns {

namespace {

// A column's title (or other text) in the language of the windows.
QString shown(const char* source) {
    return QCoreApplication::translate("Columns", source);
}

ColumnInfo text(const char* id, const char* title, int width = 120) {
    return {id, shown(title), CellKind::Text, true, width};
}
// Figures the application computes: shown, never edited.
ColumnInfo computed(const char* id, const char* title, int width = 100) {
    return {id, shown(title), CellKind::Text, false, width, true};
}
// A computed amount, as wide as the largest it shows; `negativeMeans` says what its negative
// values mean.
ColumnInfo computedAmount(const char* id, const char* title, QString negativeMeans = {}) {
    ColumnInfo column = computed(id, title);
    column.widestText = QStringLiteral("-00000000.00");
    column.negativeMeans = std::move(negativeMeans);
    return column;
}
// The column that takes the width the others leave.
ColumnInfo wide(ColumnInfo column) {
    column.stretches = true;
    return column;
}
ColumnInfo date(const char* id, const char* title) {
    return {id, shown(title), CellKind::Date, true, 100};
}
// A date worked out from others: shown, never edited.
ColumnInfo fixedDate(const char* id, const char* title) {
    ColumnInfo column = date(id, title);
    column.editable = false;
    return column;
}
// An invoice's state, typed as a word; "Overdue" is painted as a warning.
ColumnInfo state(const char* id, const char* title) {
    ColumnInfo column = text(id, title, 90);
    column.warningText = shown(QT_TRANSLATE_NOOP("Columns", "Overdue"));
    column.negativeMeans = shown(QT_TRANSLATE_NOOP("Columns", "past its due date and not paid"));
    return column;
}
ColumnInfo stamp(const char* id, const char* title) {
    return {id, shown(title), CellKind::TimeStamp, true, 90};
}
ColumnInfo money(const char* id, const char* title) {
    return {id, shown(title), CellKind::Money, true, 90, true};
}
ColumnInfo button(const char* id, const char* title) {
    return {id, shown(title), CellKind::Button, false, 70};
}
// How long the session ran, or has run so far.
ColumnInfo duration() {
    ColumnInfo column{"sessionDuration",
                      shown(QT_TRANSLATE_NOOP("Columns", "Duration")),
                      CellKind::Duration,
                      false,
                      80,
                      true};
    // A session left running for years runs into six figures of hours.
    column.widestText = QStringLiteral("000000:00:00");
    return column;
}
// The clock button with the state beside it; where there is no clock, the state alone.
ColumnInfo clock(bool withButton) {
    ColumnInfo column = withButton
                            ? button("startClock", QT_TRANSLATE_NOOP("Columns", "Clock"))
                            : ColumnInfo{"clockState", shown(QT_TRANSLATE_NOOP("Columns", "State")),
                                         CellKind::Clock, false};
    column.width = withButton ? 190 : 150;
    // The state beside the button: a running mark, its words and the time so far.
    column.widestText = withButton ? QStringLiteral("● Running, 000000:00:00 [ Set ]")
                                   : QStringLiteral("● Running, 000000:00:00");
    column.showsClockState = true;
    return column;
}

// The state of a client's address: its own word where "State" is an invoice's or a clock's state.
ColumnInfo addressState() {
    ColumnInfo column = text("state", "State", 70);
    column.title = QCoreApplication::translate("Columns", "State", "part of an address");
    return column;
}

// The session tables share their columns; only the sessions of this run have a clock button, and
// the stored sessions show their clock's state in its place.
ColumnList sessionColumns(bool withClock) {
    ColumnList list{text("projectName", QT_TRANSLATE_NOOP("Columns", "Project"), 160),
                    text("clientName", QT_TRANSLATE_NOOP("Columns", "Client"), 150),
                    date("sessionDate", QT_TRANSLATE_NOOP("Columns", "Date")),
                    stamp("startTime", QT_TRANSLATE_NOOP("Columns", "Start")),
                    stamp("endTime", QT_TRANSLATE_NOOP("Columns", "End")),
                    duration(),
                    clock(withClock),
                    computed("invoicedBy", QT_TRANSLATE_NOOP("Columns", "Invoice"), 70)};
    list.push_back(button("textNotes", QT_TRANSLATE_NOOP("Columns", "Notes")));
    list.push_back(wide(text("txtNotes", QT_TRANSLATE_NOOP("Columns", "Notes text"), 240)));
    return list;
}

}  // namespace

const ColumnList& clients() {
    static const ColumnList list{
        wide(text("company", QT_TRANSLATE_NOOP("Columns", "Company"), 160)),
        text("contactName", QT_TRANSLATE_NOOP("Columns", "Contact"), 130),
        text("email", QT_TRANSLATE_NOOP("Columns", "E-mail"), 170),
        text("streetAddress", QT_TRANSLATE_NOOP("Columns", "Street"), 150),
        text("city", QT_TRANSLATE_NOOP("Columns", "City"), 110),
        addressState(),
        text("postalCode", QT_TRANSLATE_NOOP("Columns", "Postal code"), 90),
        text("country", QT_TRANSLATE_NOOP("Columns", "Country"), 100),
        text("phoneNumber", QT_TRANSLATE_NOOP("Columns", "Phone"), 120),
    };
    return list;
}

const ColumnList& projects() {
    static const ColumnList list{
        wide(text("projectName", QT_TRANSLATE_NOOP("Columns", "Project"), 200)),
        text("clientName", QT_TRANSLATE_NOOP("Columns", "Client"), 170),
        date("startDate", QT_TRANSLATE_NOOP("Columns", "Start date")),
        date("endDate", QT_TRANSLATE_NOOP("Columns", "End date")),
        computed("totalTime", QT_TRANSLATE_NOOP("Columns", "Total time (h:m:s)"), 130),
        computed("unbilledTime", QT_TRANSLATE_NOOP("Columns", "Unbilled (h:m:s)"), 120),
    };
    return list;
}

const ColumnList& sessions() {
    static const ColumnList list = sessionColumns(true);
    return list;
}

const ColumnList& allSessions() {
    static const ColumnList list = sessionColumns(false);
    return list;
}

const ColumnList& invoices() {
    static const ColumnList list{
        text("invoiceNumber", QT_TRANSLATE_NOOP("Columns", "Number"), 80),
        wide(text("projectName", QT_TRANSLATE_NOOP("Columns", "Project"), 160)),
        text("clientName", QT_TRANSLATE_NOOP("Columns", "Client"), 150),
        date("invoiceDate", QT_TRANSLATE_NOOP("Columns", "Date")),
        text("totalTime", QT_TRANSLATE_NOOP("Columns", "Time (h:m:s)"), 100),
        money("invoiceRate", QT_TRANSLATE_NOOP("Columns", "Rate")),
        money("materialsTotal", QT_TRANSLATE_NOOP("Columns", "Materials")),
        money("invoiceDeposit", QT_TRANSLATE_NOOP("Columns", "Deposit")),
        computedAmount("StotalDue", QT_TRANSLATE_NOOP("Columns", "Labour")),
        computedAmount(
            "SgrandTotal", QT_TRANSLATE_NOOP("Columns", "Total due"),
            shown(QT_TRANSLATE_NOOP("Columns", "a credit: the deposit is more than the total"))),
        state("invoiceState", QT_TRANSLATE_NOOP("Columns", "State")),
        fixedDate("dueDate", QT_TRANSLATE_NOOP("Columns", "Due")),
        date("datePaid", QT_TRANSLATE_NOOP("Columns", "Paid on")),
    };
    return list;
}

int indexOf(const ColumnList& list, const std::string& identifier) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].identifier == identifier) return static_cast<int>(i);
    return -1;
}

}  // namespace billable::columns
