#include "desktop/cell_editor_delegate.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QMetaProperty>

#include "desktop/cell_format.h"
#include "desktop/table_adapter.h"
#include "desktop/table_columns.h"

namespace billable {

namespace {

CellKind kindOf(const QModelIndex& index) {
    return static_cast<CellKind>(index.data(TableAdapter::CellKindRole).toInt());
}

int dateFormatOf(const QModelIndex& index) {
    const auto* adapter = qobject_cast<const TableAdapter*>(index.model());
    return adapter ? adapter->dateFormat() : 0;
}

constexpr double kLargestAmount = 1e9;

// Properties an editor carries from its opening to its commit.
constexpr const char* kShownValue = "billableShownValue";
constexpr const char* kOpenedOnEmptyCell = "billableOpenedOnEmptyCell";
constexpr const char* kAccepted = "billableAccepted";

}  // namespace

CellEditorDelegate::CellEditorDelegate(std::function<QDateTime()> now, QObject* parent)
    : QStyledItemDelegate(parent), now_(std::move(now)) {
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        if (editor == openEditor_) openEditor_ = nullptr;
    });
}

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const QString pattern = cellformat::editorDatePattern(dateFormatOf(index));
    QWidget* editor = nullptr;
    switch (kindOf(index)) {
        case CellKind::Date: {
            auto* dateEditor = new QDateEdit(parent);
            dateEditor->setDisplayFormat(pattern);
            dateEditor->setCalendarPopup(true);
            editor = dateEditor;
            break;
        }
        case CellKind::TimeStamp: {
            auto* stampEditor = new QDateTimeEdit(parent);
            stampEditor->setDisplayFormat(pattern + QStringLiteral(" HH:mm:ss"));
            editor = stampEditor;
            break;
        }
        case CellKind::Money: {
            auto* amountEditor = new QDoubleSpinBox(parent);
            amountEditor->setDecimals(2);
            amountEditor->setRange(-kLargestAmount, kLargestAmount);
            amountEditor->setButtonSymbols(QAbstractSpinBox::NoButtons);
            amountEditor->setAlignment(Qt::AlignRight);
            editor = amountEditor;
            break;
        }
        default:
            editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    openEditor_ = editor;
    return editor;
}

void CellEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    bool empty = false;
    switch (kindOf(index)) {
        case CellKind::Date: {
            const QDate day = value.toDate();
            empty = !day.isValid();
            static_cast<QDateEdit*>(editor)->setDate(empty ? now_().date() : day);
            break;
        }
        case CellKind::TimeStamp: {
            const QDateTime moment = value.toDateTime();
            empty = !moment.isValid();
            static_cast<QDateTimeEdit*>(editor)->setDateTime(empty ? now_() : moment);
            break;
        }
        case CellKind::Money:
            static_cast<QDoubleSpinBox*>(editor)->setValue(value.toDouble());
            break;
        default:
            empty = value.isNull();
            QStyledItemDelegate::setEditorData(editor, index);
    }
    editor->setProperty(kShownValue, editorValue(editor, index));
    editor->setProperty(kOpenedOnEmptyCell, empty);
}

QVariant CellEditorDelegate::editorValue(QWidget* editor, const QModelIndex& index) const {
    switch (kindOf(index)) {
        case CellKind::Date:
            return static_cast<QDateEdit*>(editor)->date();
        case CellKind::TimeStamp:
            return static_cast<QDateTimeEdit*>(editor)->dateTime();
        case CellKind::Money: {
            auto* spin = static_cast<QDoubleSpinBox*>(editor);
            spin->interpretText();
            return spin->value();
        }
        default: {
            const QByteArray property = editor->metaObject()->userProperty().name();
            return editor->property(property.isEmpty() ? "text" : property.constData());
        }
    }
}

void CellEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    const QVariant value = editorValue(editor, index);
    const bool untouched = value == editor->property(kShownValue);
    const bool acceptedEmpty =
        editor->property(kOpenedOnEmptyCell).toBool() && editor->property(kAccepted).toBool();
    if (untouched && !acceptedEmpty) return;
    model->setData(index, value, Qt::EditRole);
}

bool CellEditorDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) object->setProperty(kAccepted, true);
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void CellEditorDelegate::commitOpenEditor() {
    QWidget* editor = openEditor_;
    if (!editor) return;
    openEditor_ = nullptr;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace billable
