#include "desktop/edit_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMetaMethod>
#include <QMetaObject>
#include <QTableView>
#include <algorithm>

namespace billable::editcommands {

QString selectedRowsText(const QTableView* view) {
    if (!view->model() || !view->selectionModel()) return {};
    QModelIndexList rows = view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& row : rows) {
        QStringList cells;
        for (int column = 0; column < view->model()->columnCount(); ++column)
            cells << view->model()->index(row.row(), column).data(Qt::DisplayRole).toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

bool sendToFocus(const char* command) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (auto* table = qobject_cast<QTableView*>(focus); table && qstrcmp(command, "copy") == 0) {
        const QString text = selectedRowsText(table);
        if (text.isEmpty()) return false;
        QApplication::clipboard()->setText(text);
        return true;
    }
    const QByteArray signature = QByteArray(command) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) < 0) return false;
    return QMetaObject::invokeMethod(focus, command);
}

}  // namespace billable::editcommands
