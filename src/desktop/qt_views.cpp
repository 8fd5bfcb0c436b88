/*
 * Connects the platform's table, tab and text views to Qt widgets. QtTableView wraps a QTableView
 * and its TableAdapter. Each request to it (a reload, a selection, a scroll or a cell focus) first
 * checks whether the table's tab is in front. If it is not, the request is stored in the pending
 * fields and stale_ is set. When becameFront calls reloadNow, the adapter reloads and the stored
 * requests are replayed in order: selection, then scroll, then focus. Rows passed in and out are
 * source rows, and the adapter's viewRow and sourceRow translate them to and from the filtered,
 * sorted rows the view shows.
 */
#include "desktop/qt_views.h"

#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

namespace billable {

QtTableView::QtTableView(QTableView* view, ColumnList columns, TableDataSource& source)
    : view_(view), adapter_(new TableAdapter(std::move(columns), source, *this, view)) {
    // The view creates its selection model when a model is set, so the connect below has to come
    // after this line.
    view_->setModel(adapter_);
    // Only the selection model is reached from here: it may signal while the window is taken
    // apart, after this object has gone.
    QItemSelectionModel* selection = view_->selectionModel();
    // The lambda captures the selection model rather than this, and the connection ends when that
    // object is destroyed.
    QObject::connect(selection, &QItemSelectionModel::currentRowChanged, selection,
                     [selection](const QModelIndex& current) {
                         // This only acts when nothing is selected: with a selection present,
                         // moving the current row leaves the selection as the person made it.
                         if (current.isValid() && !selection->hasSelection())
                             selection->select(current, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
                     });
}

void QtTableView::setFrontCheck(std::function<bool()> isFront) {
    // A copy is kept here because isFront() decides every deferral below, and the adapter gets the
    // moved original.
    isFront_ = isFront;
    adapter_->setFrontCheck(std::move(isFront));
}

void QtTableView::reloadData() {
    // A table whose tab is behind is only marked stale here; the rows are fetched later, when
    // becameFront runs.
    if (isFront()) {
        reloadNow();
        return;
    }
    waitForFront();
}

// From now until the tab comes to the front, selections and scrolls are kept aside.
void QtTableView::waitForFront() {
    // If the table is already waiting, the first snapshot stays, so a second reload does not
    // overwrite the kept selection or one asked for since.
    if (stale_) return;
    // The selection is captured as source rows before the data changes, so reloadNow can restore
    // it.
    pendingSelection_ = liveSelection();
    stale_ = true;
}

void QtTableView::becameFront() {
    reloadNow();
}

// A shorter list drops the selection (the rows now hold other records), unless a selection was
// asked for while the table waited.
void QtTableView::reloadNow() {
    const bool wasStale = stale_;
    // The count before the reload decides the restore: with 10 rows before and 8 after, the kept
    // selection is dropped unless one was asked for, while 10 then 12 restores it.
    const int before = adapter_->sourceRowCount();
    // stale_ is cleared before the reload and replay, so that applySelection and the scroll and
    // focus steps act at once instead of deferring again.
    stale_ = false;
    adapter_->reload();
    // A reload that was not deferred kept nothing, so the view's own selection is left alone.
    if (!wasStale) return;
    if (selectionAskedWhileWaiting_ || adapter_->sourceRowCount() >= before)
        applySelection(pendingSelection_, false);
    // Scroll and focus are replayed after the selection, so the focused cell ends up current and
    // in view.
    if (pendingScroll_) scrollRowToVisible(*pendingScroll_);
    if (pendingFocus_) applyFocus(pendingFocus_->row, pendingFocus_->column, pendingFocus_->focus);
    pendingSelection_.clear();
    pendingScroll_.reset();
    pendingFocus_.reset();
    selectionAskedWhileWaiting_ = false;
}

IndexSet QtTableView::liveSelection() const {
    IndexSet rows;
    // Without a model there is no selection model, and the answer is an empty set.
    if (!view_->selectionModel()) return rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        if (const int row = adapter_->sourceRow(index.row()); row >= 0) rows.insert(row);
    return rows;
}

int QtTableView::selectedRow() const {
    const IndexSet rows = selectedRowIndexes();
    if (rows.empty()) return -1;
    // While the table is stale, the view's current index belongs to data not yet reloaded, so only
    // the kept set is used.
    if (!stale_) {
        const int current = adapter_->sourceRow(view_->currentIndex().row());
        // The current row wins when it is selected: rows {2, 5, 7} with current 5 give 5;
        // otherwise the first row in the set is returned.
        if (rows.count(current)) return current;
    }
    return *rows.begin();
}

IndexSet QtTableView::selectedRowIndexes() const {
    return stale_ ? pendingSelection_ : liveSelection();
}

void QtTableView::selectRowIndexes(const IndexSet& rows, bool extendSelection) {
    // Asking a table whose tab is behind starts the wait, so the selection is stored rather than
    // applied to rows the source cannot answer for.
    if (!isFront()) waitForFront();
    if (stale_) {
        // This mark makes reloadNow restore the stored selection even if the list has shrunk.
        selectionAskedWhileWaiting_ = true;
        // Replacing drops what was kept, while extending adds to it.
        if (!extendSelection) pendingSelection_.clear();
        pendingSelection_.insert(rows.begin(), rows.end());
        return;
    }
    applySelection(rows, extendSelection);
}

void QtTableView::applySelection(const IndexSet& rows, bool extend) {
    QItemSelectionModel* selection = view_->selectionModel();
    if (!selection) return;
    // Hidden rows are revealed before any row is mapped, because revealRow may change the query
    // and with it the view rows.
    for (int row : rows) revealRow(row);
    const int lastColumn = adapter_->columnCount() - 1;
    QItemSelection wanted;
    int last = -1;
    for (int record : rows) {
        const int row = adapter_->viewRow(record);
        // A record still not shown after revealRow, such as one out of the source's range, is left
        // out.
        if (row < 0) continue;
        wanted.select(adapter_->index(row, 0), adapter_->index(row, lastColumn));
        last = row;
    }
    const auto flags = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selection->select(wanted, flags | QItemSelectionModel::Rows);
    // The last mapped row becomes current with NoUpdate, so the selection just made is not
    // altered.
    if (last >= 0)
        selection->setCurrentIndex(adapter_->index(last, 0), QItemSelectionModel::NoUpdate);
}

void QtTableView::scrollRowToVisible(int row) {
    if (!isFront()) waitForFront();
    if (stale_) {
        // Only the latest scroll is kept, and an earlier waiting one is replaced.
        pendingScroll_ = row;
        return;
    }
    revealRow(row);
    if (const int shown = adapter_->viewRow(row); shown >= 0)
        view_->scrollTo(adapter_->index(shown, 0));
}

void QtTableView::focusCell(int row, const std::string& columnIdentifier, CellFocus focus) {
    if (!isFront()) waitForFront();
    if (stale_) {
        // Only the latest focus request is kept, and an earlier waiting one is replaced.
        pendingFocus_ = PendingFocus{row, columnIdentifier, focus};
        return;
    }
    applyFocus(row, columnIdentifier, focus);
}

void QtTableView::applyFocus(int row, const std::string& columnIdentifier, CellFocus focus) {
    // An unknown column identifier gives a negative index, and the call then does nothing.
    const int column = columns::indexOf(adapter_->columnInfo(), columnIdentifier);
    QItemSelectionModel* selection = view_->selectionModel();
    if (!selection || column < 0) return;
    revealRow(row);
    const int shown = adapter_->viewRow(row);
    if (shown < 0) return;
    const QModelIndex index = adapter_->index(shown, column);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view_->scrollTo(index);
    view_->setFocus(Qt::OtherFocusReason);
    // An edit starts only in a cell the adapter marks editable; any other cell is just made
    // current and focused.
    if (focus == CellFocus::Edit && (adapter_->flags(index) & Qt::ItemIsEditable))
        view_->edit(index);
}

void QtTableView::setQuery(RowQuery query) {
    adapter_->setQuery(std::move(query));
    // This is told on every query change, including the ones revealRow makes.
    if (onQueryChanged_) onQueryChanged_();
}

// A record the controller selects or shows (a row just added, say) is one the person must see:
// a search or period that hides it is cleared; the order stays.
void QtTableView::revealRow(int row) {
    // Nothing is done for a row outside the source's range or for one that is already shown.
    if (row < 0 || row >= adapter_->sourceRowCount() || adapter_->viewRow(row) >= 0) return;
    // The copy starts from the current query, so the sort order survives while the text and period
    // filters are cleared.
    RowQuery everything = adapter_->query();
    everything.text.clear();
    everything.period = Period::Any;
    setQuery(std::move(everything));
}

void QtTableView::setDataCell(const std::string& columnIdentifier, ButtonCellPtr cell) {
    adapter_->setDataCell(columnIdentifier, std::move(cell));
}

ButtonCellPtr QtTableView::dataCell(const std::string& columnIdentifier) const {
    return adapter_->dataCell(columnIdentifier);
}

QtTabView::QtTabView(QTabWidget* tabs, Window& window)
    : tabs_(tabs), window_(window), front_(tabs->currentIndex()) {}

void QtTabView::selectTabViewItem(int index) {
    // An out-of-range index is ignored.
    if (index >= 0 && index < tabs_->count()) tabs_->setCurrentIndex(index);
}

void QtTextView::setString(const std::string& text) {
    edit_->setPlainText(QString::fromStdString(text));
}

std::string QtTextView::string() const {
    return edit_->toPlainText().toStdString();
}

}  // namespace billable
