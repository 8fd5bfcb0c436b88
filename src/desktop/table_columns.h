#pragma once

#include <QString>
#include <string>
#include <vector>

// The columns of the five tables of the main window. The identifier of each column is the key of
// the record field it shows, so the data source reads and writes cells by that name alone.
namespace billable {

// GCC 12's -Wshadow takes the scoped enumerator Date for a shadow of the type Date (see
// platform/value.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class CellKind {
    Text,       // a text, edited in a line editor
    Date,       // a calendar day, shown in the chosen date format, edited with a date editor
    TimeStamp,  // a clock stamp, shown as hh:mm:ss (with its day when that is not the session's),
                // edited as a time of day
    Money,      // an amount, shown as its money text, edited as typed text in the locale's way
    Button,     // a push button drawn in every row ("startClock", "textNotes")
    Duration,   // whole seconds worked out by the controller, shown as H:MM:SS
    Clock,      // the state of a session's clock, painted with a mark while it runs
};
#pragma GCC diagnostic pop

struct ColumnInfo {
    std::string identifier;
    QString title;
    CellKind kind = CellKind::Text;
    bool editable = true;
    int width = 120;            // initial width in pixels
    bool rightAligned = false;  // amounts and durations line up on the right
    bool stretches = false;     // takes the width the other columns leave
    // The row's clock state is painted in the cell (beside the button of a button column) and
    // read out by assistive technology: "Running, 1:05:12".
    bool showsClockState = false;
    // The widest text the column shows beyond what its kind implies, measured for its width
    // ('0' stands for any digit).
    QString widestText{};
    // What a negative value means, for a column whose negative values are painted as a warning
    // and said in words ("a credit: ..."); empty for the others.
    QString negativeMeans{};
    // A text that is painted as a warning (and said with `negativeMeans` after it), where the
    // warning is a word rather than a negative amount; empty for none.
    QString warningText{};
};

using ColumnList = std::vector<ColumnInfo>;

namespace columns {

const ColumnList& clients();
const ColumnList& projects();
const ColumnList& sessions();
const ColumnList& allSessions();
const ColumnList& invoices();

// Position of `identifier` in `list`, -1 when it is not there.
int indexOf(const ColumnList& list, const std::string& identifier);

}  // namespace columns
}  // namespace billable
