/*
 * Gives the headless table and tab views the behaviour controllers rely on: a reload asks a
 * handler for the row count, selection follows desktop rules, and data cells keep a history of
 * real changes.
 */
#include "support/headless/headless_views.h"

namespace billable {

void HeadlessTableView::reloadData() {
    ++reloadCount_;
    // Without a handler lastRowCount_ keeps its previous value, but the reload is still counted.
    if (onReload_) lastRowCount_ = onReload_(*this);
}

int HeadlessTableView::selectedRow() const {
    if (selection_.empty()) return -1;
    // Like a desktop table: the row selected last, while it is still selected.
    return selection_.contains(lastSelected_) ? lastSelected_ : *selection_.rbegin();
}

void HeadlessTableView::selectRowIndexes(const IndexSet& rows, bool extendSelection) {
    if (!extendSelection) selection_.clear();
    // Negative rows are skipped, and lastSelected_ changes only when the highest row given is
    // non-negative.
    for (const int row : rows)
        if (row >= 0) selection_.insert(row);
    if (!rows.empty() && *rows.rbegin() >= 0) lastSelected_ = *rows.rbegin();
}

void HeadlessTableView::setDataCell(const std::string& columnIdentifier, ButtonCellPtr cell) {
    ButtonCellPtr& slot = cells_[columnIdentifier];
    // Cells that are both null, the same pointer or equal by value count as unchanged, so only a
    // real change goes into the history.
    const bool same = slot == cell || (slot && cell && *slot == *cell);
    if (same) return;
    slot = cell;
    dataCellHistory_.emplace_back(columnIdentifier, std::move(cell));
}

ButtonCellPtr HeadlessTableView::dataCell(const std::string& columnIdentifier) const {
    const auto it = cells_.find(columnIdentifier);
    return it == cells_.end() ? nullptr : it->second;
}

void HeadlessTabView::selectTabViewItem(int index) {
    // Out-of-range indexes and the tab already selected are ignored, so the delegate hears only
    // real changes.
    if (index < 0 || index >= tabCount_ || index == selected_) return;
    selected_ = index;
    if (delegate_) delegate_(*this, index);
}

}  // namespace billable
