#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace billable {

// Draws the column's button cell as a push button in every row, with no widget per row, and
// turns a click (or Space / Enter on the focused cell) into the cell's action: the row is
// selected first, then `pressed` carries the action's name. In a column that shows the session's
// clock state, the state is painted beside the button (or alone, without a button): a mark while
// the clock runs, then "Running, 1:05:12", "Finished, 0:45:00" or "Not started".
class ButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Also watches `view` for the keys that press a focused button cell.
    explicit ButtonDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Selects the row of `index` and sends its button's action; false when the cell has none.
    bool press(const QModelIndex& index);

signals:
    void pressed(const QString& action, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the button is drawn and answers the mouse: the whole cell, or its left part when the
    // clock state is shown beside it.
    QRect buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintClockState(QPainter* painter, const QStyleOptionViewItem& option, QRect area,
                         const QModelIndex& index, int state) const;

    QAbstractItemView* view_;
    QPersistentModelIndex armed_;  // the cell under a mouse press not yet released
};

}  // namespace billable
