#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

class QPainter;
class QStyleOptionViewItem;

namespace billable {

// Paints a table cell as the style's item view painting does, keeping the laid-out text of the
// cells it painted. Laying out a cell's text (shaping it, measuring it, eliding it) is most of the
// cost of painting a table, and a tab switch or a scroll paints the same texts again.
//
// Only a cell of one line of text that fits, without check box or icon, in a left-to-right
// layout takes the kept path; any other (an elided text, several lines, the current cell with its
// focus frame, an open editor) is left to the style whole, so that it looks exactly as the style
// draws it.
class CellTextPainter {
public:
    // Paints `cell`, whose options were filled from the model (initStyleOption).
    void paint(QPainter* painter, const QStyleOptionViewItem& cell) const;

    // At most this many texts are kept; a full store starts afresh.
    static constexpr qsizetype kKeptTexts = 4096;

private:
    // `text` laid out in `font`, from the store when it was laid out before.
    const QStaticText& laidOut(const QString& text, const QFont& font) const;

    mutable QHash<QString, QStaticText> texts_;
    mutable QFont font_;
};

}  // namespace billable
