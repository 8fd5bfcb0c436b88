#pragma once

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

namespace billable {

// The editor of a project's Client cell: an editable list of the clients, under the labels the
// controller gives them; typing narrows the list to the clients whose label holds what was typed.
// What it commits is the chosen label or the typed text, which the controller takes or refuses.
// An editor left as it was opened writes nothing.
class ClientPickerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `choices`: the labels of the clients, asked for each time an editor opens.
    explicit ClientPickerDelegate(std::function<QStringList()> choices, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

    // Stores what the open editor holds, if it changed, and closes it (before a tab change or an
    // action).
    void commitOpenEditor();

private:
    std::function<QStringList()> choices_;
    mutable QPointer<QWidget> openEditor_;
};

}  // namespace billable
