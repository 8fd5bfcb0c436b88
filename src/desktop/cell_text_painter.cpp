#include "desktop/cell_text_painter.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace billable {

namespace {

QStyle* styleOf(const QStyleOptionViewItem& cell) {
    return cell.widget ? cell.widget->style() : QApplication::style();
}

// One line of text and nothing beside it: what the kept path draws like the style. Word wrap
// (a table's default) changes nothing for a line that fits, and a line that does not fit is left
// to the style.
bool plainText(const QStyleOptionViewItem& cell) {
    constexpr auto kBesideText =
        QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    if (cell.features & kBesideText) return false;
    if (!(cell.features & QStyleOptionViewItem::HasDisplay) || cell.text.isEmpty()) return false;
    if (cell.direction != Qt::LeftToRight) return false;
    // The focus frame goes over the text, and an open editor's cell is outlined: the one current
    // cell is left to the style.
    if (cell.state & (QStyle::State_Editing | QStyle::State_HasFocus)) return false;
    return !cell.text.contains(QLatin1Char('\n')) && !cell.text.contains(QChar::LineSeparator);
}

// The text colour the style gives an item view cell in its state.
QColor textColour(const QStyleOptionViewItem& cell) {
    QPalette::ColorGroup group =
        (cell.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
        group = QPalette::Inactive;
    return cell.palette.color(
        group, (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);
}

}  // namespace

const QStaticText& CellTextPainter::laidOut(const QString& text, const QFont& font) const {
    if (font != font_) {
        texts_.clear();
        font_ = font;
    }
    if (auto it = texts_.constFind(text); it != texts_.cend()) return *it;
    if (texts_.size() >= kKeptTexts) texts_.clear();
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font);
    return *texts_.insert(text, laid);
}

void CellTextPainter::paint(QPainter* painter, const QStyleOptionViewItem& cell) const {
    QStyle* style = styleOf(cell);
    if (!plainText(cell)) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        return;
    }
    // The style keeps this margin on each side of a cell's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
    const QStaticText& text = laidOut(cell.text, cell.font);
    const QSizeF size = text.size();
    if (size.width() > area.width()) {
        // Elided or wrapped: rare enough to leave to the style.
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        return;
    }

    // Without check box, icon, focus frame or text, all the style draws of a cell is its panel.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, cell.widget);

    const Qt::Alignment align = QStyle::visualAlignment(cell.direction, cell.displayAlignment);
    const QRect box = QStyle::alignedRect(
        cell.direction, align,
        QSize(static_cast<int>(size.width()), static_cast<int>(size.height())), area);
    qreal x = area.x();
    if (align & Qt::AlignRight)
        x += area.width() - size.width();
    else if (align & Qt::AlignHCenter)
        x += (area.width() - size.width()) / 2;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(textColour(cell));
    painter->drawStaticText(QPointF(x, box.top()), text);
    painter->restore();
}

}  // namespace billable
