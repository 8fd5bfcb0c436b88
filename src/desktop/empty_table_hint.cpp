#include "desktop/empty_table_hint.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>

#include "desktop/table_adapter.h"

namespace billable {

EmptyTableHint::EmptyTableHint(QAbstractItemView* view, QString hint)
    : QObject(view), view_(view), viewport_(view->viewport()), hint_(std::move(hint)) {
    viewport_->installEventFilter(this);
    view_->setAccessibleDescription(hint_);
}

// Painted before the table paints its (absent) rows, so nothing covers it. Only paint events
// look at the table: the others may come while it is being taken apart. A disabled table is one
// whose rows are not loaded yet: it may well have some, so it says nothing.
bool EmptyTableHint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || watched != viewport_) return false;
    if (view_->isEnabled() && view_->model() && view_->model()->rowCount() == 0) {
        QPainter painter(viewport_);
        painter.setPen(view_->palette().color(QPalette::Disabled, QPalette::Text));
        const QRect area = viewport_->rect().adjusted(24, 24, -24, -24);
        // Rows hidden by a search are there all the same: the hint is for an empty list.
        const auto* adapter = qobject_cast<const TableAdapter*>(view_->model());
        const bool filtered = adapter && adapter->sourceRowCount() > 0;
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                         filtered ? tr("No rows match the search or the period.") : hint_);
    }
    return false;
}

}  // namespace billable
