/*
 * Paints button cells and a session's clock state in an item view without a widget per row, and
 * turns clicks and keys into the pressed signal. A cell is a button when its ButtonActionRole text
 * is not empty, and a valid ClockStateRole adds the state beside the button or alone in the cell.
 * A left press inside buttonRect arms the cell in armed_, and paint draws an armed cell sunken.
 * The release presses the cell only when it lands on that same cell, inside the button. Key
 * presses arrive through the filter installed on the view, and both paths end in press.
 */
#include "desktop/button_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "controller/session_clock_state.h"
#include "desktop/table_adapter.h"

namespace billable {

namespace {

// An empty action means the cell has no button, and every method here tests that first.
QString actionOf(const QModelIndex& index) {
    return index.data(TableAdapter::ButtonActionRole).toString();
}

// These keys press a focused button cell; the caller also requires that no modifier is held.
bool isPressKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Select;
}

}  // namespace

// The view becomes the delegate's parent, so the delegate lives as long as the view whose key
// presses it filters.
ButtonDelegate::ButtonDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {
    view_->installEventFilter(this);
}

QRect ButtonDelegate::buttonRect(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The rectangle is inset by 2 px at the sides and 1 px at the top and bottom; without a clock
    // state, the button gets all of it.
    const QRect whole = option.rect.adjusted(2, 1, -2, -1);
    if (!index.data(TableAdapter::ClockStateRole).isValid()) return whole;
    QStyleOptionButton button;
    button.fontMetrics = option.fontMetrics;
    const QString title = index.data(Qt::DisplayRole).toString();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int width =
        style
            ->sizeFromContents(QStyle::CT_PushButton, &button,
                               option.fontMetrics.size(Qt::TextShowMnemonic, title), option.widget)
            .width();
    // The width is at least 40 px and at most the inner width: a title needing 25 px gets 40, and
    // one needing 300 px in a 200-px cell gets 200.
    return QRect(whole.topLeft(),
                 QSize(std::min(whole.width(), std::max(width, 40)), whole.height()));
}

void ButtonDelegate::paintClockState(QPainter* painter, const QStyleOptionViewItem& option,
                                     QRect area, const QModelIndex& index, int state) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
    QColor textColour = option.palette.color(role);
    area.adjust(4, 0, -2, 0);
    // The painter is saved and restored because the font, pen, brush and antialiasing set here
    // would otherwise carry into the view's later painting.
    painter->save();
    painter->setFont(option.font);
    if (state == static_cast<int>(ClockState::Running)) {
        // The running mark: a red dot, like a recording light.
        const int diameter = std::max(6, option.fontMetrics.height() * 11 / 20);
        const QRect dot(area.left(), area.center().y() - diameter / 2, diameter, diameter);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xd3, 0x2f, 0x2f));
        painter->drawEllipse(dot);
        area.setLeft(dot.right() + 5);
    } else if (state == static_cast<int>(ClockState::NotStarted) && !selected) {
        // Not started is dimmed to the placeholder colour, but a selected row keeps its
        // highlighted text colour.
        textColour = option.palette.color(QPalette::PlaceholderText);
    }
    painter->setPen(textColour);
    const QString text = index.data(Qt::AccessibleTextRole).toString();
    // The words drawn are the cell's accessible text, cut with an ellipsis to the space left after
    // the dot.
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
    painter->restore();
}

void ButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const QString title = index.data(Qt::DisplayRole).toString();
    const QVariant clockState = index.data(TableAdapter::ClockStateRole);
    const bool hasButton = !actionOf(index).isEmpty();
    if (!hasButton && !clockState.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The row's selection shows behind the button.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The text is cleared so that only the background and selection are drawn; the title appears
    // on the button instead.
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    if (!hasButton) {
        paintClockState(painter, option, option.rect, index, clockState.toInt());
        return;
    }
    QStyleOptionButton button;
    button.rect = buttonRect(option, index);
    button.text = title;
    button.state = QStyle::State_Raised;
    if (option.state & QStyle::State_Enabled) button.state |= QStyle::State_Enabled;
    if (armed_.isValid() && armed_ == index) button.state |= QStyle::State_Sunken;
    // The focus frame shows only while the view itself has focus.
    if ((option.state & QStyle::State_HasFocus) && view_->hasFocus())
        button.state |= QStyle::State_HasFocus;
    button.fontMetrics = option.fontMetrics;
    button.palette = option.palette;
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    if (clockState.isValid()) {
        QRect area = option.rect;
        area.setLeft(button.rect.right() + 2);
        paintClockState(painter, option, area, index, clockState.toInt());
    }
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
        // A double click arrives in place of the second press of two quick clicks, so that press
        // arms the cell too.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            // A press outside the button, such as on the clock-state text, disarms the cell and
            // returns false, so the view selects as usual.
            armed_ = buttonRect(option, index).contains(mouse->position().toPoint())
                         ? index
                         : QModelIndex();
            view_->viewport()->update(option.rect);
            return armed_.isValid();
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The release counts only on the cell that was pressed, and armed_ is cleared on every
            // release, whichever mouse button it is.
            const bool wasArmed = armed_.isValid() && armed_ == index;
            armed_ = QModelIndex();
            view_->viewport()->update(option.rect);
            if (!wasArmed || mouse->button() != Qt::LeftButton) return false;
            // If the mouse is released off the button, the event is taken but nothing runs, so
            // dragging away cancels the press.
            if (buttonRect(option, index).contains(mouse->position().toPoint())) press(index);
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
        // The row becomes current and selected before the signal, so a slot that reads the
        // selection finds this row.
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
    // Keypad Enter carries the keypad modifier; masking it lets that key press a button like
    // Return.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const QModelIndex current = view_->currentIndex();
    // A key presses only when this delegate draws the current cell and that cell has an action;
    // true consumes the key, and false leaves it to the view.
    return isPressKey(key->key()) && modifiers == Qt::NoModifier && current.isValid() &&
           view_->itemDelegateForIndex(current) == this && press(current);
}

}  // namespace billable
