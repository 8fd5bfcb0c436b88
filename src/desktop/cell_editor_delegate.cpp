/*
 * Creates an editor for each kind of cell and writes its value back only when it changed, or when
 * Enter accepted an editor opened on an empty cell. A typed editor stays open with a message when
 * the table adapter would refuse its text. setEditorData records on the editor, as dynamic
 * properties, the value it first showed and whether the cell was empty; setModelData and
 * refusalOfOpenEditor compare against them. openEditor_ and openIndex_ follow the editor last
 * opened until it closes.
 */
#include "desktop/cell_editor_delegate.h"

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <algorithm>

#include "desktop/cell_format.h"
#include "desktop/table_adapter.h"
#include "desktop/table_columns.h"

namespace billable {

namespace {

CellKind kindOf(const QModelIndex& index) {
    return static_cast<CellKind>(index.data(TableAdapter::CellKindRole).toInt());
}

// Cells whose typed text the table adapter reads, and may refuse.
bool isTyped(CellKind kind) {
    return kind == CellKind::TimeStamp || kind == CellKind::Money;
}

int dateFormatOf(const QModelIndex& index) {
    const auto* adapter = qobject_cast<const TableAdapter*>(index.model());
    return adapter ? adapter->dateFormat() : 0;
}

QString columnTitle(const QModelIndex& index) {
    return index.model()->headerData(index.column(), Qt::Horizontal).toString();
}

// The time is always 24-hour with two digits for each part: 9:05 shows as "09:05:00".
QString timeText(const QDateTime& moment) {
    return moment.time().toString(QStringLiteral("HH:mm:ss"));
}

// The widest text a typed cell's editor shows ('0' stands for any digit).
QString widestTyped(CellKind kind) {
    return kind == CellKind::TimeStamp ? QStringLiteral("00:00:00") : QStringLiteral("000000.00");
}

// Properties an editor carries from its opening to its commit.
constexpr const char* kShownValue = "billableShownValue";
// This is true when the cell's value was empty or invalid as the editor opened.
constexpr const char* kOpenedOnEmptyCell = "billableOpenedOnEmptyCell";
// The event filter sets this on the editor when Enter is pressed, and nothing here ever sets it
// back to false.
constexpr const char* kAccepted = "billableAccepted";

}  // namespace

CellEditorDelegate::CellEditorDelegate(std::function<QDateTime()> now, QObject* parent)
    : QStyledItemDelegate(parent), now_(std::move(now)) {
    // When the tracked editor closes, it is forgotten and any message is hidden.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        if (editor == openEditor_) openEditor_ = nullptr;
        hideRefusal();
    });
}

void CellEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    texts_.paint(painter, cell);
}

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QWidget* editor = nullptr;
    const CellKind kind = kindOf(index);
    switch (kind) {
        case CellKind::Date: {
            auto* dateEditor = new QDateEdit(parent);
            dateEditor->setDisplayFormat(cellformat::editorDatePattern(dateFormatOf(index)));
            dateEditor->setCalendarPopup(true);
            editor = dateEditor;
            break;
        }
        case CellKind::TimeStamp:
        case CellKind::Money: {
            auto* line = new QLineEdit(parent);
            line->setFrame(false);
            if (kind == CellKind::Money) {
                line->setObjectName(QStringLiteral("amountEditor"));
                line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // In a locale that uses a comma, the hint reads "0,00".
                line->setPlaceholderText(QStringLiteral("0") + QLocale().decimalPoint() +
                                         QStringLiteral("00"));
            } else {
                line->setObjectName(QStringLiteral("timeEditor"));
                line->setPlaceholderText(QStringLiteral("9:15"));
            }
            editor = line;
            break;
        }
        default:
            editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    // The editor is named after its column so assistive tools announce which cell is being edited.
    if (editor) editor->setAccessibleName(columnTitle(index));
    // Any older message is hidden, and the editor and its cell are remembered for the event filter
    // and commitOpenEditor.
    hideRefusal();
    openEditor_ = editor;
    openIndex_ = index;
    return editor;
}

void CellEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QVariant value = index.data(Qt::EditRole);
    bool empty = false;
    switch (kindOf(index)) {
        case CellKind::Date: {
            const QDate day = value.toDate();
            empty = !day.isValid();
            // An empty day shows the clock's present day, which Enter then stores.
            static_cast<QDateEdit*>(editor)->setDate(empty ? now_().date() : day);
            break;
        }
        case CellKind::TimeStamp: {
            const QDateTime moment = value.toDateTime();
            empty = !moment.isValid();
            // An empty stamp shows the present time of day, so pressing Enter stamps it.
            static_cast<QLineEdit*>(editor)->setText(timeText(empty ? now_() : moment));
            break;
        }
        case CellKind::Money:
            // An amount starts from the text the cell displays, written as a person would type it.
            static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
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
        case CellKind::Money:
            return static_cast<QLineEdit*>(editor)->text();
        default: {
            // The value is the editor's user property, the one the base class writes, or its text
            // when it has none.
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
    // An empty stamp cell opens showing, say, "14:03:10": Enter stores it, while a click elsewhere
    // stores nothing. An unchanged filled cell is never rewritten.
    if (untouched && !acceptedEmpty) return;
    if (model->setData(index, value, Qt::EditRole)) return;
    // A refusal with a reason is announced, for example as "Rate not changed"; a rejection without
    // a reason stays silent.
    if (const auto* adapter = qobject_cast<const TableAdapter*>(model);
        adapter && !adapter->lastRefusal().isEmpty())
        emit editRefused(tr("%1 not changed").arg(columnTitle(index)), adapter->lastRefusal());
}

void CellEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    const CellKind kind = kindOf(index);
    if (!isTyped(kind)) return;
    // Never narrower than the time or amount it holds, whatever the column's width.
    const int needed = cellformat::widestDigitsWidth(editor->fontMetrics(), widestTyped(kind)) +
                       2 * editor->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
    if (editor->width() < needed) editor->resize(needed, editor->height());
}

QString CellEditorDelegate::refusalOfOpenEditor() const {
    QWidget* editor = openEditor_;
    // Only typed cells of a TableAdapter are checked; all others pass.
    if (!editor || !openIndex_.isValid() || !isTyped(kindOf(openIndex_))) return {};
    const auto* adapter = qobject_cast<const TableAdapter*>(openIndex_.model());
    if (!adapter) return {};
    const QVariant value = editorValue(editor, openIndex_);
    const bool acceptedEmpty =
        editor->property(kOpenedOnEmptyCell).toBool() && editor->property(kAccepted).toBool();
    // This uses the same untouched rule as setModelData, so an unchanged editor is never held
    // open.
    if (value == editor->property(kShownValue) && !acceptedEmpty) return {};
    return adapter->refusalFor(openIndex_, value);
}

bool CellEditorDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool accepting = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter is marked before any check, so a later commit knows it was pressed even if this
        // key is refused.
        if (accepting) object->setProperty(kAccepted, true);
        if ((accepting || key == Qt::Key_Tab || key == Qt::Key_Backtab) && object == openEditor_) {
            if (const QString reason = refusalOfOpenEditor(); !reason.isEmpty()) {
                showRefusal(openEditor_, reason);
                return true;  // the editor stays open with what was typed
            }
        }
    }
    // Other keys, and accepted text, go to the base handling, which commits and closes the editor
    // on Enter or Tab.
    return QStyledItemDelegate::eventFilter(object, event);
}

void CellEditorDelegate::showRefusal(QWidget* editor, const QString& reason) const {
    QApplication::beep();
    QWidget* area = editor->parentWidget();
    // One label is reused while the editor's parent stays the same; a new parent gets a new label.
    if (!message_ || message_->parentWidget() != area) {
        delete message_;
        message_ = new QLabel(area);
        message_->setObjectName(QStringLiteral("cellEditorMessage"));
        message_->setAccessibleName(tr("Not taken"));
        message_->setWordWrap(true);
        message_->setMargin(6);
        message_->setFrameShape(QFrame::Box);
        message_->setAutoFillBackground(true);
        message_->setForegroundRole(QPalette::ToolTipText);
        message_->setBackgroundRole(QPalette::ToolTipBase);
    }
    message_->setText(reason);
    message_->setAccessibleDescription(reason);
    editor->setAccessibleDescription(reason);
    // The width is the editor's width or 320 px, whichever is larger, capped at the area's width
    // but never under 120. In a 250-px area a 150-px editor gets 250; in a 100-px area it gets
    // 120.
    const int width = std::clamp(std::max(editor->width(), 320), 120, std::max(120, area->width()));
    message_->setFixedWidth(width);
    message_->setFixedHeight(message_->heightForWidth(width));
    QPoint at = editor->geometry().bottomLeft() + QPoint(0, 2);
    // The message goes 2 px under the editor; if that runs past the area's bottom, it goes 2 px
    // above the editor, no higher than the top.
    if (at.y() + message_->height() > area->height())
        at.setY(std::max(0, editor->geometry().top() - message_->height() - 2));
    at.setX(std::clamp(at.x(), 0, std::max(0, area->width() - width)));
    message_->move(at);
    message_->show();
    message_->raise();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
}

void CellEditorDelegate::hideRefusal() const {
    if (message_) message_->hide();
}

void CellEditorDelegate::commitOpenEditor() {
    QWidget* editor = openEditor_;
    if (!editor) return;
    // openEditor_ is cleared before the signals, so the close handler and a second call find
    // nothing to do. The commit still passes setModelData's untouched and refusal rules.
    openEditor_ = nullptr;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace billable
