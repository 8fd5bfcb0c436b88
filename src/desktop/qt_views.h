#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "desktop/table_adapter.h"
#include "platform/platform.h"

class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QWidget;

namespace billable {

// A top-level window or a sheet of the Qt application.
class QtWindow : public Window {
public:
    explicit QtWindow(QWidget* widget) : widget_(widget) {}
    QWidget* widget() const { return widget_; }

private:
    QPointer<QWidget> widget_;
};

// A QTableView over its TableAdapter. While the table's tab is behind another, the data source
// cannot answer for it: a reload then waits until the tab comes to the front, and selections,
// scrolls and cell focus asked for meanwhile are kept and applied after that reload.
//
// The current row and the selection stay in step: a row that becomes current while nothing is
// selected (the keyboard entering the table, say) becomes the selection, so the row a person
// edits is the row the actions use.
class QtTableView : public TableView {
public:
    QtTableView(QTableView* view, ColumnList columns, TableDataSource& source);

    void setFrontCheck(std::function<bool()> isFront);
    // The table's tab has come to the front: ask for the row count and show the rows.
    void becameFront();

    void reloadData() override;
    int selectedRow() const override;
    IndexSet selectedRowIndexes() const override;
    void selectRowIndexes(const IndexSet& rows, bool extendSelection) override;
    void scrollRowToVisible(int row) override;
    void focusCell(int row, const std::string& columnIdentifier, CellFocus focus) override;
    void setDataCell(const std::string& columnIdentifier, ButtonCellPtr cell) override;
    ButtonCellPtr dataCell(const std::string& columnIdentifier) const override;

    // The rows shown: those `query` picks, in its order. Rows are the list's own everywhere else:
    // the selection, scrolling and focus the controller asks for, and what it is told is
    // selected.
    void setQuery(RowQuery query);
    const RowQuery& query() const { return adapter_->query(); }
    // Told after the query changed, also when a row the controller showed cleared the search.
    void setOnQueryChanged(std::function<void()> changed) { onQueryChanged_ = std::move(changed); }

    QTableView* view() const { return view_; }
    TableAdapter* adapter() const { return adapter_; }
    bool waitingForFront() const { return stale_; }

private:
    bool isFront() const { return !isFront_ || isFront_(); }
    void reloadNow();
    void waitForFront();
    IndexSet liveSelection() const;
    void applySelection(const IndexSet& rows, bool extend);
    void applyFocus(int row, const std::string& columnIdentifier, CellFocus focus);
    void revealRow(int row);

    QTableView* view_;
    TableAdapter* adapter_;
    std::function<bool()> isFront_;
    std::function<void()> onQueryChanged_;
    bool stale_ = false;
    bool selectionAskedWhileWaiting_ = false;
    IndexSet pendingSelection_;
    std::optional<int> pendingScroll_;
    struct PendingFocus {
        int row;
        std::string column;
        CellFocus focus;
    };
    std::optional<PendingFocus> pendingFocus_;
};

// The tab the controller sees in front. It follows the tab widget once the window has finished
// with the tab that is leaving (an open cell editor writes into its own tab's list first), so it
// lags the widget's own index for the length of a tab change.
class QtTabView : public TabView {
public:
    QtTabView(QTabWidget* tabs, Window& window);
    int selectedIndex() const override { return front_; }
    void selectTabViewItem(int index) override;
    Window& window() override { return window_; }
    void setFrontIndex(int index) { front_ = index; }

private:
    QTabWidget* tabs_;
    Window& window_;
    int front_;
};

class QtTextView : public TextView {
public:
    explicit QtTextView(QPlainTextEdit* edit) : edit_(edit) {}
    void setString(const std::string& text) override;
    std::string string() const override;

private:
    QPlainTextEdit* edit_;
};

}  // namespace billable
