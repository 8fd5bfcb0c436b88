#include "desktop/button_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "desktop/table_adapter.h"

namespace billable {

namespace {

QString actionOf(const QModelIndex& index) {
    return index.data(TableAdapter::ButtonActionRole).toString();
}

bool isPressKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Select;
}

}  // namespace

ButtonDelegate::ButtonDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {
    view_->installEventFilter(this);
}

QRect ButtonDelegate::buttonRect(const QStyleOptionViewItem& option) const {
    return option.rect.adjusted(2, 1, -2, -1);
}

void ButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const QString title = index.data(Qt::DisplayRole).toString();
    if (actionOf(index).isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The row's selection shows behind the button.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    QStyleOptionButton button;
    button.rect = buttonRect(option);
    button.text = title;
    button.state = QStyle::State_Raised;
    if (option.state & QStyle::State_Enabled) button.state |= QStyle::State_Enabled;
    if (armed_.isValid() && armed_ == index) button.state |= QStyle::State_Sunken;
    if ((option.state & QStyle::State_HasFocus) && view_->hasFocus())
        button.state |= QStyle::State_HasFocus;
    button.fontMetrics = option.fontMetrics;
    button.palette = option.palette;
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

QSize ButtonDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString title = index.data(Qt::DisplayRole).toString();
    QStyleOptionButton button;
    button.text = title;
    button.fontMetrics = option.fontMetrics;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const QSize text = option.fontMetrics.size(Qt::TextShowMnemonic, title);
    return style->sizeFromContents(QStyle::CT_PushButton, &button, text, option.widget)
        .expandedTo(QStyledItemDelegate::sizeHint(option, index));
}

bool ButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (actionOf(index).isEmpty())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            armed_ =
                buttonRect(option).contains(mouse->position().toPoint()) ? index : QModelIndex();
            view_->viewport()->update(option.rect);
            return armed_.isValid();
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool wasArmed = armed_.isValid() && armed_ == index;
            armed_ = QModelIndex();
            view_->viewport()->update(option.rect);
            if (!wasArmed || mouse->button() != Qt::LeftButton) return false;
            if (buttonRect(option).contains(mouse->position().toPoint())) press(index);
            return true;
        }
        default:
            return false;
    }
}

bool ButtonDelegate::press(const QModelIndex& index) {
    const QString action = actionOf(index);
    if (action.isEmpty()) return false;
    if (QItemSelectionModel* selection = view_->selectionModel()) {
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    emit pressed(action, index.row());
    return true;
}

// The view itself is watched, not an editor: the base class's editor handling must not see it.
bool ButtonDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_) return QStyledItemDelegate::eventFilter(watched, event);
    // While a cell is edited its editor has the keyboard, so the keys here are the table's own.
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const QModelIndex current = view_->currentIndex();
    return isPressKey(key->key()) && modifiers == Qt::NoModifier && current.isValid() &&
           view_->itemDelegateForIndex(current) == this && press(current);
}

}  // namespace billable
