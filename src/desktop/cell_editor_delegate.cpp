#include "desktop/cell_editor_delegate.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>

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

}  // namespace

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const QString pattern = cellformat::editorDatePattern(dateFormatOf(index));
    switch (kindOf(index)) {
        case CellKind::Date: {
            auto* editor = new QDateEdit(parent);
            editor->setDisplayFormat(pattern);
            editor->setCalendarPopup(true);
            return editor;
        }
        case CellKind::TimeStamp: {
            auto* editor = new QDateTimeEdit(parent);
            editor->setDisplayFormat(pattern + QStringLiteral(" HH:mm:ss"));
            return editor;
        }
        case CellKind::Money: {
            auto* editor = new QDoubleSpinBox(parent);
            editor->setDecimals(2);
            editor->setRange(-kLargestAmount, kLargestAmount);
            editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
            editor->setAlignment(Qt::AlignRight);
            return editor;
        }
        default:
            return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void CellEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    switch (kindOf(index)) {
        case CellKind::Date: {
            const QDate day = value.toDate();
            static_cast<QDateEdit*>(editor)->setDate(day.isValid() ? day : QDate::currentDate());
            return;
        }
        case CellKind::TimeStamp: {
            const QDateTime moment = value.toDateTime();
            static_cast<QDateTimeEdit*>(editor)->setDateTime(
                moment.isValid() ? moment : QDateTime::currentDateTime());
            return;
        }
        case CellKind::Money:
            static_cast<QDoubleSpinBox*>(editor)->setValue(value.toDouble());
            return;
        default:
            QStyledItemDelegate::setEditorData(editor, index);
    }
}

void CellEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    switch (kindOf(index)) {
        case CellKind::Date:
            model->setData(index, static_cast<QDateEdit*>(editor)->date(), Qt::EditRole);
            return;
        case CellKind::TimeStamp:
            model->setData(index, static_cast<QDateTimeEdit*>(editor)->dateTime(), Qt::EditRole);
            return;
        case CellKind::Money: {
            auto* spin = static_cast<QDoubleSpinBox*>(editor);
            spin->interpretText();
            model->setData(index, spin->value(), Qt::EditRole);
            return;
        }
        default:
            QStyledItemDelegate::setModelData(editor, model, index);
    }
}

}  // namespace billable
