#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/value.h"

// The narrow layer the controllers talk to. The Qt implementation is the real application
// (desktop/); the headless one (tests/support/headless) is what the unit tests drive.
namespace billable {

using IndexSet = std::set<int>;

// Where a table's keyboard goes: onto a cell, or into the cell's editor.
enum class CellFocus { Current, Edit };

class TableView {
public:
    virtual ~TableView() = default;
    virtual void reloadData() = 0;
    // -1 when no row is selected.
    virtual int selectedRow() const = 0;
    virtual IndexSet selectedRowIndexes() const = 0;
    virtual void selectRowIndexes(const IndexSet& rows, bool extendSelection) = 0;
    virtual void scrollRowToVisible(int row) = 0;
    // Makes the cell of `row` in the column `columnIdentifier` the current one and gives the table
    // the keyboard; CellFocus::Edit also opens the cell's editor for typing (as
    // editColumn:row:withEvent:select: does). A row or column the table does not have is ignored.
    virtual void focusCell(int row, const std::string& columnIdentifier, CellFocus focus) = 0;
    // tableColumnWithIdentifier(identifier).setDataCell(cell). Installing a cell equal to the one
    // in place changes nothing (no repaint).
    virtual void setDataCell(const std::string& columnIdentifier, ButtonCellPtr cell) = 0;
    virtual ButtonCellPtr dataCell(const std::string& columnIdentifier) const = 0;
};

class Window {
public:
    virtual ~Window() = default;
};

class TabView {
public:
    virtual ~TabView() = default;
    // Index of the selected tab, -1 when none.
    virtual int selectedIndex() const = 0;
    // Selects the tab; the tab view's delegate is told (didSelectTabViewItem) when it changes.
    virtual void selectTabViewItem(int index) = 0;
    virtual Window& window() = 0;
};

class TextView {
public:
    virtual ~TextView() = default;
    virtual void setString(const std::string& text) = 0;
    virtual std::string string() const = 0;
};

class TextField {
public:
    virtual ~TextField() = default;
    virtual void setStringValue(const std::string& text) = 0;
    virtual std::string stringValue() const = 0;
};

class ImageView {
public:
    virtual ~ImageView() = default;
    // Shows the image in the file at `path`; an empty or unreadable path shows no image.
    virtual void setImageFromFile(const std::string& path) = 0;
};

// Whether an alert tells, warns or asks; the platform picks its icon from it.
enum class AlertKind { Warning, Information, Question };

// How an alert presents its buttons: which answer Enter gives (1, 0 or -1, as runAlertPanel
// answers) and what kind of alert it is. Escape always answers with the last button given.
struct AlertStyle {
    int defaultAnswer = 1;
    AlertKind kind = AlertKind::Warning;
};

class Alerts {
public:
    virtual ~Alerts() = default;
    // Returns 1 for the first button, 0 for the second, -1 for the third. An absent title means
    // no such button.
    virtual int runAlertPanel(const std::string& title, const std::string& message,
                              const std::optional<std::string>& first,
                              const std::optional<std::string>& second,
                              const std::optional<std::string>& third, const AlertStyle& style) = 0;
    // A warning whose first button is the default.
    int runAlertPanel(const std::string& title, const std::string& message,
                      const std::optional<std::string>& first,
                      const std::optional<std::string>& second,
                      const std::optional<std::string>& third) {
        return runAlertPanel(title, message, first, second, third, AlertStyle{});
    }
    virtual void beep() = 0;
};

// A kind of file a panel offers: "Images" with {"*.png", "*.jpg"}.
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct PanelOptions {
    std::string title;          // empty: the platform's own
    std::string folder;         // where the panel opens; empty: the platform's choice
    std::string suggestedName;  // save panels: the file name offered
    // Save panels: added ("csv", without the dot) to a typed name that has no extension, before
    // the panel asks whether to replace a file of that name.
    std::string defaultExtension;
    // The first is chosen when the panel opens; empty: any file.
    std::vector<FileFilter> filters;
};

// Modal file panels; each gives the chosen path, or nothing when the user cancelled.
class Panels {
public:
    virtual ~Panels() = default;
    virtual std::optional<std::string> runOpenPanel(const PanelOptions& options) = 0;
    virtual std::optional<std::string> runSavePanel(const PanelOptions& options) = 0;
};

class Sheets {
public:
    virtual ~Sheets() = default;
    using EndCallback = std::function<void(Window& sheet, int returnCode)>;
    // Shows `sheet` window-modal on `parent`; `onEnd` runs once after endSheet.
    virtual void beginSheet(Window& sheet, Window& parent, EndCallback onEnd) = 0;
    virtual void endSheet(Window& sheet, int returnCode) = 0;
    virtual void orderOut(Window& window) = 0;
};

class Workspace {
public:
    virtual ~Workspace() = default;
    virtual bool openURL(const std::string& address) = 0;
};

}  // namespace billable

namespace billable {

struct TableColumn {
    std::string identifier;
    // The column's title as the table shows it; empty where no table does.
    std::string title = {};
    // A further write of the same cell edit (a typed start that also moves the end): with the
    // write before it, one change.
    bool continuesEdit = false;
};

// Actions take the sender and ignore it.
struct Sender {
    const void* object = nullptr;
};

// Non-blocking messages that the platform shows once the current event is done (a failed save,
// a data file that could not be read). Kept apart from Alerts, whose panels block and answer.
class Notices {
public:
    virtual ~Notices() = default;
    virtual void showNotice(const std::string& title, const std::string& message) = 0;
};

}  // namespace billable

namespace billable {

// A view a printing service can print: the invoice box.
class View {
public:
    virtual ~View() = default;
};

// A push button, radio button or check box: its title and its state (1 on, 0 off).
class Button {
public:
    virtual ~Button() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual int state() const = 0;
    virtual void setState(int state) = 0;
};

// The labels of a tab view's items.
class TabLabels {
public:
    virtual ~TabLabels() = default;
    virtual void setLabel(int index, const std::string& label) = 0;
};

// Page margins in points (1/72 inch). The bottom margin is not among them: it stays as the print
// settings have it.
struct PrintMargins {
    double top = 0.0;
    double left = 0.0;
    double right = 0.0;
};

struct PrintResult {
    bool ok = true;
    std::string error;       // a sentence a person can read
    bool cancelled = false;  // the person cancelled in the print dialog: nothing was printed
};

// Printing: a view through the print dialog, and the same view to a PDF file. The print settings
// are shared: margins set for one print stay in force for the rest of the run.
class Printing {
public:
    virtual ~Printing() = default;
    // Shows the print dialog for `view` and prints it unless the user cancels (which is not a
    // failure).
    virtual PrintResult printView(View& view, const PrintMargins& margins) = 0;
    // Renders `view` to a PDF at `path`, replacing the file whole or leaving it as it was.
    virtual PrintResult saveViewAsPdf(View& view, const std::string& path) = 0;
};

}  // namespace billable
