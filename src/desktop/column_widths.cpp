#include "desktop/column_widths.h"

#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "desktop/cell_format.h"

namespace billable {

namespace {

// The widest texts a column of `kind` shows ('0' stands for any digit). Both date formats write
// the same digits in another order.
QStringList widestTexts(CellKind kind) {
    switch (kind) {
        case CellKind::Date:
            return {QStringLiteral("00/00/0000")};
        case CellKind::TimeStamp:
            return {QStringLiteral("00/00/0000 00:00:00"), QStringLiteral("00:00:00 +1 day"),
                    QStringLiteral("00:00:00 (before start)")};
        case CellKind::Money:
            return {QStringLiteral("000000.00")};
        default:
            return {};
    }
}

// The room an item view leaves around a cell's text, and some to spare.
constexpr int kSpare = 6;

}  // namespace

int fittingColumnWidth(const ColumnInfo& column, const QTableView& view) {
    const QStyle* style = view.style();
    const int cellMargins =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + kSpare;
    int width = column.width;
    QStringList texts = widestTexts(column.kind);
    if (!column.widestText.isEmpty()) texts << column.widestText;
    for (const QString& text : texts)
        width =
            std::max(width, cellformat::widestDigitsWidth(view.fontMetrics(), text) + cellMargins);
    const QHeaderView* header = view.horizontalHeader();
    const int headerMargins =
        2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + kSpare;
    return std::max(width, header->fontMetrics().horizontalAdvance(column.title) + headerMargins);
}

}  // namespace billable
