/*
 * Each time the Client editor opens, it is built as an editable combo box filled from choices_,
 * with a case-insensitive completer that matches anywhere in a label, and the box is recorded in
 * openEditor_. setEditorData shows the model's edit text and stores it as a property on the box,
 * and setModelData writes only when the current text differs from it. commitOpenEditor lets code
 * outside the view force the commit-and-close path. The closeEditor connection clears openEditor_
 * whenever the view closes that editor, so a later call finds nothing to commit.
 */
#include "desktop/client_picker_delegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <algorithm>

namespace billable {

namespace {

// The text the editor showed when it opened.
constexpr const char* kShownText = "billableShownText";
// The upper limit, in pixels, on the width of the drop-down list and the completion popup.
constexpr int kWidestList = 480;

}  // namespace

ClientPickerDelegate::ClientPickerDelegate(std::function<QStringList()> choices, QObject* parent)
    : QStyledItemDelegate(parent), choices_(std::move(choices)) {
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        // Once the view has closed an editor, commitOpenEditor must not commit or close it a
        // second time.
        if (editor == openEditor_) openEditor_ = nullptr;
    });
}

QWidget* ClientPickerDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex&) const {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("clientPicker"));
    box->setAccessibleName(tr("Client"));
    box->setEditable(true);
    // Typed text is never added to the list. It is committed as text for the controller to accept
    // or refuse.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(choices_ ? choices_() : QStringList());
    auto* completer = new QCompleter(box->model(), box);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    box->setCompleter(completer);
    // The lists are as wide as their longest label (the column may be narrower), within reason.
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    // A longest label of 300 px gives 348; one of 500 px gives the cap of 480.
    const int listWidth = std::min(widest + 48, kWidestList);
    completer->popup()->setMinimumWidth(listWidth);
    box->view()->setMinimumWidth(listWidth);
    openEditor_ = box;
    return box;
}

void ClientPickerDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = static_cast<QComboBox*>(editor);
    const QString shown = index.data(Qt::EditRole).toString();
    // findText gives -1 for text that is not one of the choices, which clears the selection. The
    // edit text is then set explicitly, so the value shows either way.
    box->setCurrentIndex(box->findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    box->setEditText(shown);
    box->lineEdit()->selectAll();
    // The opening text is kept on the editor itself, so each editor compares against its own
    // starting value.
    box->setProperty(kShownText, shown);
}

void ClientPickerDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = box->currentText();
    // Leaving the text as it was opened sends the controller no edit.
    if (text == box->property(kShownText).toString()) return;
    model->setData(index, text, Qt::EditRole);
}

void ClientPickerDelegate::commitOpenEditor() {
    QWidget* editor = openEditor_;
    if (!editor) return;
    // The pointer is cleared before the signals are emitted, so the closeEditor handler and any
    // call made meanwhile find nothing left to do.
    openEditor_ = nullptr;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace billable
