/*
 * Shows sheets as window-modal dialogs on their parent's widget, and keeps the callback to run
 * when each open sheet ends. A sheet that is already open, or that is not backed by a QtWindow, is
 * not begun. endSheet removes the entry before it hides the sheet and calls back.
 */
#include "desktop/qt_sheets.h"

#include <QDialog>

#include "desktop/qt_views.h"

namespace billable {

namespace {

QWidget* widgetOf(const Window& window) {
    const auto* qtWindow = dynamic_cast<const QtWindow*>(&window);
    return qtWindow ? qtWindow->widget() : nullptr;
}

}  // namespace

void QtSheets::beginSheet(Window& sheet, Window& parent, EndCallback onEnd) {
    QWidget* widget = widgetOf(sheet);
    if (!widget || open_.count(&sheet)) return;
    QWidget* parentWidget = widgetOf(parent);
    // Reparenting keeps the widget's flags and adds Qt::Dialog, so the widget stays a separate
    // window instead of being embedded inside its parent.
    if (parentWidget && widget->parentWidget() != parentWidget)
        widget->setParent(parentWidget, widget->windowFlags() | Qt::Dialog);
    open_[&sheet] = std::move(onEnd);
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        dialog->open();
    } else {
        widget->setWindowModality(Qt::WindowModal);
        widget->show();
    }
}

void QtSheets::endSheet(Window& sheet, int returnCode) {
    auto it = open_.find(&sheet);
    if (it == open_.end()) return;
    // Moved out and erased before the callback runs, so a callback that begins this sheet again
    // finds it closed.
    EndCallback onEnd = std::move(it->second);
    open_.erase(it);
    if (QWidget* widget = widgetOf(sheet)) widget->hide();
    if (onEnd) onEnd(sheet, returnCode);
}

// Hides the window without running any end callback, and leaves the entry of an open sheet in
// place.
void QtSheets::orderOut(Window& window) {
    if (QWidget* widget = widgetOf(window)) widget->hide();
}

}  // namespace billable
