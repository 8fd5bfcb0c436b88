#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace billable {

// Draws the column's button cell as a push button in every row, with no widget per row, and
// turns a click (or Space / Enter on the focused cell) into the cell's action: the row is
// selected first, then `pressed` carries the action's name.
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
    QRect buttonRect(const QStyleOptionViewItem& option) const;

    QAbstractItemView* view_;
    QPersistentModelIndex armed_;  // the cell under a mouse press not yet released
};

}  // namespace billable
