/*
 * Routes Edit menu commands to whichever widget holds the keyboard focus. A focused table gets its
 * own copy, which builds tab-separated text from its selected rows. Undo and redo reach only
 * editable line and plain-text editors. Every other command is called by name through Qt's
 * meta-object system, and only when the focused widget declares a method of that name.
 */
#include "desktop/edit_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextDocument>
#include <algorithm>

namespace billable::editcommands {

QString selectedRowsText(const QTableView* view) {
    if (!view->model() || !view->selectionModel()) return {};
    QModelIndexList rows = view->selectionModel()->selectedRows();
    // selectedRows() comes back in the order the rows were picked, so sorting by row makes a
    // selection made bottom-up copy top-down.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& row : rows) {
        QStringList cells;
        // Every column of the model is copied, including any the view hides.
        for (int column = 0; column < view->model()->columnCount(); ++column)
            cells << view->model()->index(row.row(), column).data(Qt::DisplayRole).toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

bool undoTypingInFocus(bool redo) {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus); line && !line->isReadOnly()) {
        if (!(redo ? line->isRedoAvailable() : line->isUndoAvailable())) return false;
        redo ? line->redo() : line->undo();
        return true;
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus); text && !text->isReadOnly()) {
        const QTextDocument* document = text->document();
        if (!(redo ? document->isRedoAvailable() : document->isUndoAvailable())) return false;
        redo ? text->redo() : text->undo();
        return true;
    }
    return false;
}

bool sendToFocus(const char* command) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (auto* table = qobject_cast<QTableView*>(focus); table && qstrcmp(command, "copy") == 0) {
        const QString text = selectedRowsText(table);
        // An empty selection leaves the clipboard as it was and reports false.
        if (text.isEmpty()) return false;
        QApplication::clipboard()->setText(text);
        return true;
    }
    const QByteArray signature = QByteArray(command) + "()";
    // The signature must be spelled as "paste()". Checking first keeps invokeMethod from being
    // tried on a widget that lacks the method.
    if (focus->metaObject()->indexOfMethod(signature.constData()) < 0) return false;
    return QMetaObject::invokeMethod(focus, command);
}

}  // namespace billable::editcommands
