#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "controller/app_controller.h"
#include "controller/import_csv.h"
#include "controller/import_reading.h"
#include "platform/platform.h"
#include "platform/strings_table.h"

class QComboBox;
class QLabel;
class QListWidget;
class QTableWidget;
class QPushButton;

namespace billable {

// File > Import Sessions…: what a file exported by another time tracker holds, before anything of
// it is imported. For a CSV file, a box per field chooses its column (pre-set for the layouts
// recognised) and another the order of day and month; a Timewarrior export needs no choices. The
// dialog shows the first sessions as they will be read, how many sessions, clients and projects
// the import will add and how many sessions it skips as already there, and every row it cannot
// read with its line and the reason. Import is offered once there is something to add; nothing is
// imported before it is pressed.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPreviewRows = 20;

    ImportDialog(appController& controller, const StringsTable& strings, std::string_view bytes,
                 const QString& fileName, DayOrder preferred, QWidget* parent);

    const ImportReading& reading() const { return reading_; }
    const ImportOutcome& planned() const { return planned_; }
    // A line of the list of rows that cannot be read: "Line 7: no project".
    static QString unreadLine(const UnreadRow& row, const StringsTable& strings);

    // Imports the sessions shown (one step of the history, saved at once), with a progress bar
    // when that takes more than half a second.
    ImportOutcome importShown();

private:
    void buildMappingBoxes(QWidget* box);
    // Reads the rows again under the boxes' choices and shows what the import would do.
    void reread();
    void showReading();

    appController& controller_;
    const StringsTable& strings_;
    bool csv_ = false;
    CsvTable table_;
    ColumnMapping mapping_;
    ImportReading reading_;
    ImportOutcome planned_;
    std::array<QComboBox*, kImportFieldCount> columnBoxes_{};
    QComboBox* dayOrderBox_ = nullptr;
    QTableWidget* preview_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* shortfall_ = nullptr;
    QListWidget* problems_ = nullptr;
    QLabel* problemsLabel_ = nullptr;
    QPushButton* importButton_ = nullptr;
};

// The whole gesture: an open panel for the file, the file read, the dialog shown over `parent`
// (window-modal); the import follows its Import button. A file that cannot be read is told in an
// alert. The dialog is the child of `parent` named "importDialog" while it is open.
void importSessionsFromFile(QWidget* parent, appController& controller, Panels& panels,
                            Alerts& alerts, const StringsTable& strings, DayOrder preferred);

}  // namespace billable
