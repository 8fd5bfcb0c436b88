#pragma once

#include <QStyledItemDelegate>

namespace billable {

// Editors by kind of cell: a date editor (with a calendar) for days, a date-and-time editor for
// clock stamps, a number field with two decimals for amounts, a line editor for texts.
class CellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

}  // namespace billable
