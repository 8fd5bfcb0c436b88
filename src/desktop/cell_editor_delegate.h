#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QDateTime;

namespace billable {

// Editors by kind of cell: a date editor (with a calendar) for days, a date-and-time editor for
// clock stamps, a number field with two decimals for amounts, a line editor for texts.
//
// An editor that is left as it was opened writes nothing: leaving an empty stamp cell must not
// stamp it. Pressing Enter in an editor opened on an empty cell stores what it shows (for a stamp
// or a day, the application clock's present moment).
class CellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `now`: the application clock's present moment, shown by an editor opened on an empty date.
    CellEditorDelegate(std::function<QDateTime()> now, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

    // Stores what the open editor holds, if anything was typed, and closes it: a tab change, an
    // action or quitting comes next, and must find the edit in its record.
    void commitOpenEditor();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QVariant editorValue(QWidget* editor, const QModelIndex& index) const;

    std::function<QDateTime()> now_;
    mutable QPointer<QWidget> openEditor_;
};

}  // namespace billable
