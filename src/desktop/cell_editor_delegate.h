#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

#include "desktop/cell_text_painter.h"

class QDateTime;
class QLabel;

namespace billable {

// Editors by kind of cell: a date editor (with a calendar) for days, a line editor for the rest:
// clock stamps are typed as a time of day ("9:15"), amounts as a person writes them in the
// locale ("12,50"), and the table adapter reads both.
//
// A typed time or amount that cannot be read is never stored. Enter or Tab leaves the editor open
// with the text and a message under it saying what was wrong (Escape cancels); an editor closed
// any other way (a click elsewhere, a tab change) closes, stores nothing and announces it
// (editRefused), for the window to say in an alert.
//
// An editor that is left as it was opened writes nothing: leaving an empty stamp cell must not
// stamp it. Pressing Enter in an editor opened on an empty cell stores what it shows (for a day,
// the application clock's present day; for a stamp, its present time of day, on the session's
// day).
class CellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `now`: the application clock's present moment, shown by an editor opened on an empty date.
    CellEditorDelegate(std::function<QDateTime()> now, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Stores what the open editor holds, if anything was typed, and closes it: a tab change, an
    // action or quitting comes next, and must find the edit in its record.
    void commitOpenEditor();

signals:
    // A typed text was refused as its editor closed: `title` names the cell ("Rate not changed"),
    // `reason` says why.
    void editRefused(const QString& title, const QString& reason) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QVariant editorValue(QWidget* editor, const QModelIndex& index) const;
    // Why the open editor's text would be refused; empty when it would be stored or is untouched.
    QString refusalOfOpenEditor() const;
    // The message under the open editor.
    void showRefusal(QWidget* editor, const QString& reason) const;
    void hideRefusal() const;

    std::function<QDateTime()> now_;
    CellTextPainter texts_;
    mutable QPointer<QWidget> openEditor_;
    mutable QPersistentModelIndex openIndex_;
    mutable QPointer<QLabel> message_;
};

}  // namespace billable
