#include "desktop/table_columns.h"

namespace billable::columns {

namespace {

ColumnInfo text(const char* id, const char* title, int width = 120) {
    return {id, QString::fromUtf8(title), CellKind::Text, true, width};
}
// Figures the application computes: shown, never edited.
ColumnInfo computed(const char* id, const char* title, int width = 100) {
    return {id, QString::fromUtf8(title), CellKind::Text, false, width, true};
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
    return {id, QString::fromUtf8(title), CellKind::Date, true, 100};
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
    column.warningText = QStringLiteral("Overdue");
    column.negativeMeans = QStringLiteral("past its due date and not paid");
    return column;
}
ColumnInfo stamp(const char* id, const char* title) {
    return {id, QString::fromUtf8(title), CellKind::TimeStamp, true, 90};
}
ColumnInfo money(const char* id, const char* title) {
    return {id, QString::fromUtf8(title), CellKind::Money, true, 90, true};
}
ColumnInfo button(const char* id, const char* title) {
    return {id, QString::fromUtf8(title), CellKind::Button, false, 70};
}
// How long the session ran, or has run so far.
ColumnInfo duration() {
    ColumnInfo column{
        "sessionDuration", QStringLiteral("Duration"), CellKind::Duration, false, 80, true};
    // A session left running for years runs into six figures of hours.
    column.widestText = QStringLiteral("000000:00:00");
    return column;
}
// The clock button with the state beside it; where there is no clock, the state alone.
ColumnInfo clock(bool withButton) {
    ColumnInfo column =
        withButton ? button("startClock", "Clock")
                   : ColumnInfo{"clockState", QStringLiteral("State"), CellKind::Clock, false};
    column.width = withButton ? 190 : 150;
    // The state beside the button: a running mark, its words and the time so far.
    column.widestText = withButton ? QStringLiteral("● Running, 000000:00:00 [ Set ]")
                                   : QStringLiteral("● Running, 000000:00:00");
    column.showsClockState = true;
    return column;
}

// The session tables share their columns; only the sessions of this run have a clock button, and
// the stored sessions show their clock's state in its place.
ColumnList sessionColumns(bool withClock) {
    ColumnList list{text("projectName", "Project", 160),
                    text("clientName", "Client", 150),
                    date("sessionDate", "Date"),
                    stamp("startTime", "Start"),
                    stamp("endTime", "End"),
                    duration(),
                    clock(withClock),
                    computed("invoicedBy", "Invoice", 70)};
    list.push_back(button("textNotes", "Notes"));
    list.push_back(wide(text("txtNotes", "Notes text", 240)));
    return list;
}

}  // namespace

const ColumnList& clients() {
    static const ColumnList list{
        wide(text("company", "Company", 160)),
        text("contactName", "Contact", 130),
        text("email", "E-mail", 170),
        text("streetAddress", "Street", 150),
        text("city", "City", 110),
        text("state", "State", 70),
        text("postalCode", "Postal code", 90),
        text("country", "Country", 100),
        text("phoneNumber", "Phone", 120),
    };
    return list;
}

const ColumnList& projects() {
    static const ColumnList list{
        wide(text("projectName", "Project", 200)),
        text("clientName", "Client", 170),
        date("startDate", "Start date"),
        date("endDate", "End date"),
        computed("totalTime", "Total time (h:m:s)", 130),
        computed("unbilledTime", "Unbilled (h:m:s)", 120),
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
        text("invoiceNumber", "Number", 80),
        wide(text("projectName", "Project", 160)),
        text("clientName", "Client", 150),
        date("invoiceDate", "Date"),
        text("totalTime", "Time (h:m:s)", 100),
        money("invoiceRate", "Rate"),
        money("materialsTotal", "Materials"),
        money("invoiceDeposit", "Deposit"),
        computedAmount("StotalDue", "Labour"),
        computedAmount("SgrandTotal", "Total due",
                       QStringLiteral("a credit: the deposit is more than the total")),
        state("invoiceState", "State"),
        fixedDate("dueDate", "Due"),
        date("datePaid", "Paid on"),
    };
    return list;
}

int indexOf(const ColumnList& list, const std::string& identifier) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].identifier == identifier) return static_cast<int>(i);
    return -1;
}

}  // namespace billable::columns
