/*
 * Lays out an invoice as pages in points, then paints those pages on the screen, on paper or into
 * a PDF. `PageBuilder` walks the invoice in a fixed order: the first-page header, the bill-to
 * block, the services and materials sections, the totals box, the payment section and the page
 * footers. It records positioned drawing items per page in `InvoicePageLayout::Impl`. The layouts
 * of all texts are owned by `Impl::texts`, and items point into them, so both live and die
 * together. `paintPage` replays one page's items on a painter whose unit is a point.
 * `paintInvoicePages` sets that scale for a paged device, and `invoicePdf` renders to memory and
 * hands the bytes to `PdfGlyphTexts` for its character maps. The plain-text functions give the
 * same values in page order, for reading aloud.
 */
#include "desktop/invoice_page.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QLineF>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "desktop/pdf_glyph_texts.h"

namespace billable {

namespace {

// Sizes in points. Fonts are sized in the painter's unit, so a page lays out the same on screen,
// on paper and in a PDF.
constexpr int kTitleSize = 24;
constexpr int kNameSize = 14;
constexpr int kEmphasisSize = 11;
constexpr int kBodySize = 10;
constexpr int kLabelSize = 8;
constexpr int kTotalSize = 12;
constexpr double kLineGap = 2.5;       // between the lines of a text
constexpr double kRowGap = 3.0;        // between the rows of a list of labelled values
constexpr double kParagraphGap = 2.0;  // between the lines of a services or materials text
// Kept free at the foot of every page: `PageBuilder` subtracts it from the bottom of the flow, and
// page numbers are drawn 8 points below that bottom.
constexpr double kFooterHeight = 22.0;

// Uses on the page: kInk for values and body text, kMuted for labels and page numbers, kAccent for
// the title, heading text, header rules and the total band, kRuleColor for the thin rules between
// total rows, kBand behind section headings, kOnAccent for text on the total band, and kCredit in
// place of kAccent when the total is a credit.
const QColor kInk(0x22, 0x26, 0x2e);
const QColor kMuted(0x6b, 0x72, 0x80);
const QColor kAccent(0x1f, 0x3a, 0x5f);
const QColor kRuleColor(0xc9, 0xcf, 0xd8);
const QColor kBand(0xee, 0xf2, 0xf7);
const QColor kOnAccent(0xff, 0xff, 0xff);
const QColor kCredit(0x9b, 0x1c, 0x1c);

// DejaVu Sans for Latin, Greek, Cyrillic, Arabic and Hebrew; Symbola for emoji, whose glyphs are
// outlines that print (a colour emoji font's bitmaps print as nothing). Chinese, Japanese and
// Korean fall back to the system's fonts (Noto Sans CJK on Debian).
QFont pageFont(int size, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Symbola")});
    font.setStyleHint(QFont::SansSerif);
    // A pixel size given in points: the painter is scaled so that one unit is one point, so the
    // size is the same on every device.
    font.setPixelSize(size);
    font.setBold(bold);
    // Without hinting, glyph shapes are not fitted to a device's pixel grid, which differs between
    // the screen and paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont labelFont() {
    QFont font = pageFont(kLabelSize, true);
    // Each character of a label gets 0.6 points of extra advance.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// "City, State Zip", leaving out what is empty.
QString placeLine(const QString& city, const QString& state, const QString& zip) {
    QString line = city;
    // Each separator is added only when something comes before it: an empty city with state "OR"
    // and zip "97201" gives "OR" and then "OR 97201".
    if (!state.isEmpty()) line += (line.isEmpty() ? QString() : QStringLiteral(", ")) + state;
    if (!zip.isEmpty()) line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + zip;
    return line;
}

// A text as one paragraph: its own line breaks kept as line separators (a two-line address stays
// on two lines).
QString paragraphText(QString text) {
    // "\r\n" is replaced first so that it becomes one break, not two; then any lone '\r' is
    // replaced.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // U+2028 breaks the line inside one QTextLayout paragraph without starting a new paragraph.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// The lines of a multi-line text, without the empty lines it starts or ends with.
QStringList textLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // Strips the '\r' that CRLF text leaves at each line end.
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

QString invoiceAmountText(const InvoicePageData& data, const QString& amount) {
    const QString& currency = data[InvoiceField::Currency];
    if (amount.isEmpty() || currency.isEmpty()) return amount;
    return currency + QChar(0x00A0) + amount;
}

// With a tax label set, the amount due after tax is shown; without one, the plain total due. The
// reference points into `data` and is valid only as long as it lives.
const QString& invoiceTotalShown(const InvoicePageData& data) {
    return data[InvoiceField::TaxLabel].isEmpty() ? data[InvoiceField::TotalDue]
                                                  : data[InvoiceField::AmountDue];
}

QString invoiceDepositText(const InvoicePageData& data) {
    const QString& deposit = data[InvoiceField::Deposit];
    // True when the deposit has no digit other than '0', e.g. "0.00" or "-0.00".
    const bool none = std::none_of(deposit.begin(), deposit.end(),
                                   [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    // A zero or empty deposit is shown as it is, with no sign added.
    if (deposit.isEmpty() || none) return invoiceAmountText(data, deposit);
    // A negative deposit is money owed back, so it adds.
    if (deposit.startsWith(QLatin1Char('-')))
        return QStringLiteral("+") + invoiceAmountText(data, deposit.mid(1));
    // A positive deposit is subtracted from the total: "50" becomes U+2212 (a true minus) followed
    // by the currency and "50".
    return QChar(0x2212) + invoiceAmountText(data, deposit);
}

// Empty unless decimal hours are set; otherwise e.g. "7.5 h × $ 40", with the rate in its
// currency.
QString invoiceLabourText(const InvoicePageData& data) {
    const QString& hours = data[InvoiceField::DecimalHours];
    if (hours.isEmpty()) return {};
    return QObject::tr("%1 h × %2").arg(hours, invoiceAmountText(data, data[InvoiceField::Rate]));
}

// One string per value that is not blank, in the order the page shows them, with a label prefix
// where the page has one. Unlike the page, which shows empty rows, blank values are left out here.
QStringList invoicePageTexts(const InvoicePageData& data) {
    QStringList parts;
    // Values that are blank after trimming are skipped; kept values are added untrimmed, so
    // callers trim the texts they need trimmed.
    const auto add = [&](const QString& label, const QString& value) {
        if (value.trimmed().isEmpty()) return;
        parts << (label.isEmpty() ? value : label + QStringLiteral(": ") + value);
    };
    using F = InvoiceField;
    for (F f : {F::MyName, F::MyAddress, F::MyCity, F::MyState, F::MyZip, F::MyPhone, F::MyEmail})
        add({}, data[f]);
    add(QObject::tr("Tax number"), data[F::MyTaxNumber]);
    add(QObject::tr("Invoice number"), data[F::InvoiceNumber]);
    add(QObject::tr("Date"), data[F::InvoiceDate]);
    add(QObject::tr("Terms"), data[F::Terms]);
    add(QObject::tr("Due date"), data[F::DueDate]);
    add(QObject::tr("Bill to"), data[F::ClientName]);
    for (F f : {F::ClientAddress, F::ClientCity, F::ClientState, F::ClientZip, F::ClientCountry})
        add({}, data[f]);
    add(QObject::tr("Project"), data[F::ProjectName]);
    add(QObject::tr("Start date"), data[F::StartDate]);
    add(QObject::tr("End date"), data[F::EndDate]);
    add(QObject::tr("Approved by"), data[F::ApprovedBy]);
    add(QObject::tr("Check number"), data[F::CheckNumber]);
    add(QObject::tr("Services"), data.services.trimmed());
    add(QObject::tr("Materials"), data.materials.trimmed());
    // With decimal hours the hours read as the entered hours followed by the decimal hours in
    // parentheses; without them, just the entered hours.
    const QString hours = data[F::DecimalHours].isEmpty()
                              ? data[F::Hours]
                              : QObject::tr("%1 (%2 h)").arg(data[F::Hours], data[F::DecimalHours]);
    add(QObject::tr("Hours"), hours);
    add(QObject::tr("Rate"), invoiceAmountText(data, data[F::Rate]));
    const QString labour = invoiceLabourText(data);
    add(labour.isEmpty() ? QObject::tr("Sub-total") : QObject::tr("Sub-total, %1").arg(labour),
        invoiceAmountText(data, data[F::SubTotal]));
    add(QObject::tr("Materials total"), invoiceAmountText(data, data[F::MaterialsTotal]));
    // The three tax rows appear only with a tax label, and the label itself names the tax row.
    if (!data[F::TaxLabel].isEmpty()) {
        add(QObject::tr("Net total"), invoiceAmountText(data, data[F::NetTotal]));
        add(data[F::TaxLabel], invoiceAmountText(data, data[F::TaxAmount]));
        add(QObject::tr("Gross total"), invoiceAmountText(data, data[F::GrossTotal]));
    }
    add(QObject::tr("Deposit"), invoiceDepositText(data));
    add(QObject::tr("Total due"), invoiceAmountText(data, invoiceTotalShown(data)));
    // The credit sentence stands without a label; it is empty, and so skipped, unless the total is
    // a credit.
    add({}, invoiceCreditNote(data));
    add(QObject::tr("Payment"), data[F::PaymentDetails].trimmed());
    return parts;
}

QString invoicePageText(const InvoicePageData& data) {
    // One value per line.
    return invoicePageTexts(data).join(QLatin1Char('\n'));
}

QString invoiceCreditNote(const InvoicePageData& data) {
    const QString& total = invoiceTotalShown(data);
    // A credit is a shown total that starts with '-' and has some digit other than '0'; "-0.00" is
    // not a credit. "-25.00" gives a sentence about "25.00", without the currency.
    if (!total.startsWith(QLatin1Char('-'))) return {};
    if (std::none_of(total.begin(), total.end(),
                     [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); }))
        return {};
    return QObject::tr("Credit: the deposit is %1 more than the total.").arg(total.mid(1));
}

QPageSize defaultInvoicePageSize() {
    // Letter where the default locale measures in US imperial units, A4 everywhere else.
    return QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                : QPageSize::A4);
}

// Items refer to layouts by raw pointer; these layouts are owned by `texts` in the same object, so
// they stay valid as long as the pages do. Text items use text, at and color; Line items also use
// line; Rule items use rule, ruleWidth and color; Fill items use rect and color; Image items use
// only rect.
struct InvoicePageLayout::Impl {
    struct Item {
        enum class Kind { Text, Line, Rule, Fill, Image } kind = Kind::Text;
        const QTextLayout* text = nullptr;
        int line = 0;
        QPointF at;
        QColor color;
        QLineF rule;
        double ruleWidth = 0.5;
        QRectF rect;
    };
    std::vector<std::unique_ptr<QTextLayout>> texts;
    std::vector<std::vector<Item>> pages;
    // The one image drawn by the Image item, copied here by the builder.
    QImage image;
};

namespace {

// Lays the page out: places texts, rules and bands on pages, flowing the long texts on.
class PageBuilder {
public:
    // The margins are the same on every side. The page's right edge is kept at least 100 points
    // and its flow bottom at least 200 points past the start, so a tiny page still gives room. The
    // first page is created at once so that `page()` always has a page to return.
    PageBuilder(const InvoicePageData& data, QSizeF pageSize, InvoicePageLayout::Impl& out)
        : d_(data),
          out_(out),
          left_(kInvoiceInnerMargin),
          right_(std::max(pageSize.width() - kInvoiceInnerMargin, left_ + 100.0)),
          top_(kInvoiceInnerMargin),
          bottom_(std::max(pageSize.height() - kInvoiceInnerMargin - kFooterHeight, top_ + 200.0)),
          footerY_(bottom_ + 8.0) {
        out_.pages.emplace_back();
    }

    // The header and the bill-to block are placed on the first page without page breaks. Only from
    // `flow_` on do sections and totals move to new pages as needed. Footers come last because
    // they need the final page count.
    void build() {
        double y = firstPageHeader();
        y = billTo(y);
        // From here on, `flow_` is the y where the next flowing content goes on the current page.
        flow_ = y;
        section(QObject::tr("SERVICES"), d_.services);
        section(QObject::tr("MATERIALS"), d_.materials);
        totals();
        if (!d_[InvoiceField::PaymentDetails].trimmed().isEmpty()) {
            // Adds 14 points of space above the payment section beyond the 12 each section leaves
            // below itself.
            flow_ += 14.0;
            section(QObject::tr("PAYMENT"), d_[InvoiceField::PaymentDetails]);
        }
        footers();
    }

private:
    using ImplItem = InvoicePageLayout::Impl::Item;

    double width() const { return right_ - left_; }
    std::vector<ImplItem>& page() { return out_.pages.back(); }

    // A text wrapped to `w`, its lines laid out from (0, 0); its height in `height`.
    const QTextLayout* layoutText(const QString& text, const QFont& font, double w,
                                  Qt::Alignment align, double& height) {
        // Each placed text gets its own layout, kept in `out_.texts` for the life of the layout.
        auto layout = std::make_unique<QTextLayout>(paragraphText(text), font);
        // A right-to-left name reads right to left, and stays where its column puts it.
        QTextOption option(align | Qt::AlignAbsolute);
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // A word too long for the width breaks anywhere instead of running past the column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0.0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(w);
            line.setPosition(QPointF(0.0, y));
            // Every line is laid out at the full width `w`; alignment is applied within that
            // width.
            y += line.height() + kLineGap;
        }
        layout->endLayout();
        // The last line's gap is taken off: two 12-point lines reach y = 29, giving a height of
        // 26.5. A text with no lines gives 0.
        height = std::max(0.0, y - kLineGap);
        out_.texts.push_back(std::move(layout));
        return out_.texts.back().get();
    }

    // Places a wrapped text at (x, y) on the current page; returns its height.
    double text(double x, double y, double w, const QString& s, const QFont& font,
                const QColor& color, Qt::Alignment align = Qt::AlignLeft) {
        double height = 0.0;
        // The whole layout is one item, drawn with its origin at (x, y).
        const QTextLayout* layout = layoutText(s, font, w, align, height);
        ImplItem item;
        item.kind = ImplItem::Kind::Text;
        item.text = layout;
        item.at = QPointF(x, y);
        item.color = color;
        page().push_back(item);
        return height;
    }

    void rule(double y, const QColor& color, double lineWidth, double x0, double x1) {
        ImplItem item;
        item.kind = ImplItem::Kind::Rule;
        // Always horizontal, from x0 to x1 at y.
        item.rule = QLineF(x0, y, x1, y);
        item.ruleWidth = lineWidth;
        item.color = color;
        page().push_back(item);
    }

    void fill(const QRectF& rect, const QColor& color) {
        ImplItem item;
        item.kind = ImplItem::Kind::Fill;
        item.rect = rect;
        item.color = color;
        page().push_back(item);
    }

    // A label and its value on one row of a column; returns the row's height.
    double labelledRow(double x, double y, double w, double labelWidth, const QString& label,
                       const QString& value) {
        // The label wraps within `labelWidth`; the value is right-aligned in the rest of the row.
        // A value that wraps makes the row taller and pushes the next row down.
        const double labelHeight = text(x, y + 1.5, labelWidth, label, labelFont(), kMuted);
        const double valueHeight = text(x + labelWidth, y, w - labelWidth, value,
                                        pageFont(kBodySize), kInk, Qt::AlignRight);
        return std::max(labelHeight, valueHeight) + kRowGap;
    }

    // Labelled values one below the other from `y`; returns the y below the last.
    double labelledRows(double x, double y, double w, double labelWidth,
                        std::initializer_list<std::pair<QString, InvoiceField>> rows) {
        for (const auto& [label, field] : rows)
            y += labelledRow(x, y, w, labelWidth, label, d_[field]);
        return y;
    }

    double firstPageHeader() {
        // Two columns: the left takes 56% of the width and the right starts at 60%, leaving a 4%
        // gutter. A width of 500 gives a 280-point left column and a 200-point right column from
        // 300.
        const double leftWidth = width() * 0.56;
        const double rightX = left_ + width() * 0.60;
        const double rightWidth = right_ - rightX;

        double yl = top_;
        if (!d_.image.isNull()) {
            // The image keeps its shape and fits a box of at most kInvoiceImageWidth (or the left
            // column, if narrower) by kInvoiceImageHeight. With a 150 by 60 box, a 600 by 300
            // image is limited by its height and becomes 120 by 60.
            QSizeF size =
                QSizeF(d_.image.size())
                    .scaled(QSizeF(std::min(kInvoiceImageWidth, leftWidth), kInvoiceImageHeight),
                            Qt::KeepAspectRatio);
            ImplItem item;
            item.kind = ImplItem::Kind::Image;
            item.rect = QRectF(QPointF(left_, yl), size);
            page().push_back(item);
            // The painter draws this copy; the item holds only the rectangle.
            out_.image = d_.image;
            yl += size.height() + 12.0;
        }
        yl +=
            text(left_, yl, leftWidth, d_[InvoiceField::MyName], pageFont(kNameSize, true), kInk) +
            4.0;
        const QString place =
            placeLine(d_[InvoiceField::MyCity], d_[InvoiceField::MyState], d_[InvoiceField::MyZip]);
        const QString taxNumber =
            d_[InvoiceField::MyTaxNumber].isEmpty()
                ? QString()
                : QObject::tr("Tax no. %1").arg(d_[InvoiceField::MyTaxNumber]);
        for (const QString& line : {d_[InvoiceField::MyAddress], place, d_[InvoiceField::MyPhone],
                                    d_[InvoiceField::MyEmail], taxNumber}) {
            // Empty lines take no space; only emptiness is checked, so a line of spaces still
            // takes a row.
            if (line.isEmpty()) continue;
            yl += text(left_, yl, leftWidth, line, pageFont(kBodySize), kInk) + kRowGap;
        }

        double yr = top_;
        yr += text(rightX, yr, rightWidth, QObject::tr("INVOICE"), pageFont(kTitleSize, true),
                   kAccent, Qt::AlignRight) +
              14.0;
        // The right column's labels take 78 points; values fill the rest, right-aligned.
        yr = labelledRows(rightX, yr, rightWidth, 78.0,
                          {{QObject::tr("INVOICE NO."), InvoiceField::InvoiceNumber},
                           {QObject::tr("DATE"), InvoiceField::InvoiceDate},
                           {QObject::tr("TERMS"), InvoiceField::Terms}});
        // Unlike the other three rows, the due date row is shown only when there is a due date.
        if (!d_[InvoiceField::DueDate].isEmpty())
            yr = labelledRows(rightX, yr, rightWidth, 78.0,
                              {{QObject::tr("DUE DATE"), InvoiceField::DueDate}});

        // The two columns grow independently; the rule goes 12 points below whichever ends lower.
        const double y = std::max(yl, yr) + 12.0;
        rule(y, kAccent, 1.5, left_, right_);
        return y + 16.0;
    }

    double billTo(double y) {
        // The client column takes 46% of the width; the project column starts at 52%.
        const double columnWidth = width() * 0.46;
        const double rightX = left_ + width() * 0.52;
        const double rightWidth = right_ - rightX;

        double yl = y;
        yl += text(left_, yl, columnWidth, QObject::tr("BILL TO"), labelFont(), kMuted) + 5.0;
        yl += text(left_, yl, columnWidth, d_[InvoiceField::ClientName],
                   pageFont(kEmphasisSize, true), kInk) +
              kRowGap;
        const QString place = placeLine(d_[InvoiceField::ClientCity], d_[InvoiceField::ClientState],
                                        d_[InvoiceField::ClientZip]);
        for (const QString& line :
             {d_[InvoiceField::ClientAddress], place, d_[InvoiceField::ClientCountry]}) {
            if (line.isEmpty()) continue;
            yl += text(left_, yl, columnWidth, line, pageFont(kBodySize), kInk) + kRowGap;
        }

        double yr = y;
        yr += text(rightX, yr, rightWidth, QObject::tr("PROJECT"), labelFont(), kMuted) + 5.0;
        yr += text(rightX, yr, rightWidth, d_[InvoiceField::ProjectName],
                   pageFont(kEmphasisSize, true), kInk) +
              kRowGap + 2.0;
        // All four project rows are shown, even when empty.
        yr = labelledRows(rightX, yr, rightWidth, 90.0,
                          {{QObject::tr("START DATE"), InvoiceField::StartDate},
                           {QObject::tr("END DATE"), InvoiceField::EndDate},
                           {QObject::tr("APPROVED BY"), InvoiceField::ApprovedBy},
                           {QObject::tr("CHECK NO."), InvoiceField::CheckNumber}});
        // The flow starts 14 points below the taller of the two columns.
        return std::max(yl, yr) + 14.0;
    }

    // Later pages start with the invoice's number and the business name.
    double continuationHeader() {
        double y = top_;
        const double h =
            text(left_, y, width() * 0.6,
                 QObject::tr("Invoice %1 (continued)").arg(d_[InvoiceField::InvoiceNumber]),
                 pageFont(kEmphasisSize, true), kAccent);
        text(left_ + width() * 0.6, y, width() * 0.4, d_[InvoiceField::MyName], pageFont(kBodySize),
             kMuted, Qt::AlignRight);
        // Only the title's height moves y down.
        y += h + 8.0;
        rule(y, kAccent, 1.0, left_, right_);
        return y + 14.0;
    }

    void newPage() {
        // The new page is pushed first, so the header's items land on it.
        out_.pages.emplace_back();
        flow_ = continuationHeader();
        // Remembered as the start of this page's flow, which `ensureRoom` compares against.
        continuationTop_ = flow_;
    }

    // Starts a new page unless `height` fits below the flow (an empty page takes anything).
    void ensureRoom(double height) {
        // A break happens only when the content does not fit and the current page already holds
        // flowing content. On the first page the start is 0, so any overflow breaks. On a later
        // page, content taller than the whole page is placed where the flow starts, and runs past
        // the bottom, instead of making empty page after empty page.
        if (flow_ + height > bottom_ && flow_ > firstFlowOnPage()) newPage();
    }
    // Where the flow starts on the current page (the first page's header always counts as
    // something on it).
    double firstFlowOnPage() const { return out_.pages.size() == 1 ? 0.0 : continuationTop_; }

    void section(const QString& title, const QString& body) {
        QStringList lines = textLines(body);
        // An empty body still gets its heading, with a dash beneath it.
        if (lines.isEmpty()) lines << QStringLiteral("\u2014");
        // Each line of the text wrapped on its own, so that pages break between lines.
        std::vector<std::pair<const QTextLayout*, double>> paragraphs;
        const double indent = 8.0;
        for (const QString& line : lines) {
            double height = 0.0;
            const QTextLayout* layout =
                layoutText(line, pageFont(kBodySize), width() - 2 * indent, Qt::AlignLeft, height);
            paragraphs.emplace_back(layout, height);
        }
        const double bandHeight = 18.0;
        const QTextLayout* first = paragraphs.front().first;
        // 12 points stands in for the first line's height if the layout has no lines.
        const double firstLine = first->lineCount() > 0 ? first->lineAt(0).height() : 12.0;
        // The heading stays with the text's first line.
        ensureRoom(bandHeight + 6.0 + firstLine);
        // The band and title go at `flow_` after `ensureRoom`, which may have moved the flow to a
        // new page.
        fill(QRectF(left_, flow_, width(), bandHeight), kBand);
        text(left_ + indent, flow_ + 5.0, width() - 2 * indent, title, labelFont(), kAccent);
        flow_ += bandHeight + 6.0;
        for (const auto& [layout, height] : paragraphs) {
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // Every wrapped line is checked on its own, so one long paragraph can split across
                // pages.
                ensureRoom(line.height());
                ImplItem item;
                item.kind = ImplItem::Kind::Line;
                item.text = layout;
                item.line = i;
                // The layout's lines sit at their own y inside it, starting at 0; subtracting it
                // puts this line's top at `flow_`. A line at y 29 drawn at flow 400 gets an origin
                // at 371.
                item.at = QPointF(left_ + indent, flow_ - line.y());
                item.color = kInk;
                page().push_back(item);
                flow_ += line.height() + kLineGap;
            }
            // Each source line of the text is followed by a paragraph gap, and the whole section
            // by 12 points.
            flow_ += kParagraphGap;
        }
        flow_ += 12.0;
    }

    void totals() {
        using F = InvoiceField;
        // Each row's value is the field's amount with its currency.
        const auto amount = [this](F field) { return invoiceAmountText(d_, d_[field]); };
        const QString& decimal = d_[F::DecimalHours];
        const QString labour = invoiceLabourText(d_);
        // Unlike the plain text, these rows are shown even when their values are empty.
        std::vector<std::pair<QString, QString>> rows = {
            {QObject::tr("Hours"), decimal.isEmpty()
                                       ? d_[F::Hours]
                                       : QObject::tr("%1 = %2 h").arg(d_[F::Hours], decimal)},
            {QObject::tr("Rate"), amount(F::Rate)},
            {labour.isEmpty() ? QObject::tr("Sub-total") : QObject::tr("Sub-total %1").arg(labour),
             amount(F::SubTotal)},
            {QObject::tr("Materials"), amount(F::MaterialsTotal)},
        };
        if (!d_[F::TaxLabel].isEmpty()) {
            rows.emplace_back(QObject::tr("Net total"), amount(F::NetTotal));
            rows.emplace_back(d_[F::TaxLabel], amount(F::TaxAmount));
            rows.emplace_back(QObject::tr("Gross total"), amount(F::GrossTotal));
        }
        rows.emplace_back(QObject::tr("Deposit"), invoiceDepositText(d_));
        // At most 300 points wide, against the right margin.
        const double boxWidth = std::min(300.0, width());
        const double x = right_ - boxWidth;
        const double pad = 8.0;
        const double rowHeight = 17.0;
        const double totalHeight = 26.0;
        const QString creditNote = invoiceCreditNote(d_);
        const double noteHeight = creditNote.isEmpty() ? 0.0 : 20.0;
        // The whole box, including the total band and any credit note, is kept together on one
        // page. Five rows with no note need 5 × 17 + 6 + 26 = 117 points; with the three tax rows,
        // 168.
        const double height =
            rowHeight * static_cast<double>(rows.size()) + 6.0 + totalHeight + noteHeight;
        ensureRoom(height);
        double y = flow_;
        for (const auto& [label, value] : rows) {
            text(x + pad, y + 2.0, boxWidth * 0.62, label, pageFont(kBodySize), kMuted);
            text(x + boxWidth * 0.5, y + 2.0, boxWidth * 0.5 - pad, value, pageFont(kBodySize),
                 kInk, Qt::AlignRight);
            y += rowHeight;
            // A thin rule 2 points above each row's bottom, from the box's left edge to the right
            // margin.
            rule(y - 2.0, kRuleColor, 0.5, x, right_);
        }
        y += 6.0;
        // A negative total is a credit: another colour, and said in words below.
        fill(QRectF(x, y, boxWidth, totalHeight), creditNote.isEmpty() ? kAccent : kCredit);
        text(x + pad, y + 6.5, boxWidth * 0.5, QObject::tr("TOTAL DUE"),
             pageFont(kEmphasisSize, true), kOnAccent);
        text(x + boxWidth * 0.35, y + 5.5, boxWidth * 0.65 - pad,
             invoiceAmountText(d_, invoiceTotalShown(d_)), pageFont(kTotalSize, true), kOnAccent,
             Qt::AlignRight);
        // The flow continues below the total band, and below the credit note when there is one.
        flow_ = y + totalHeight;
        if (!creditNote.isEmpty()) {
            // The note spans the full width, right-aligned, so a long sentence is not cut to the
            // box.
            text(right_ - width(), flow_ + 5.0, width(), creditNote, pageFont(kBodySize, true),
                 kCredit, Qt::AlignRight);
            flow_ += noteHeight;
        }
    }

    // "Page 1 of 2" at the foot of every page of a longer invoice.
    void footers() {
        // A one-page invoice gets no page number.
        const int count = static_cast<int>(out_.pages.size());
        if (count < 2) return;
        for (int i = 0; i < count; ++i) {
            double height = 0.0;
            const QTextLayout* layout =
                layoutText(QObject::tr("Page %1 of %2").arg(i + 1).arg(count), pageFont(kLabelSize),
                           width(), Qt::AlignRight, height);
            ImplItem item;
            item.kind = ImplItem::Kind::Text;
            item.text = layout;
            // Every footer is at the same height, set from the page size in the constructor, and
            // is right-aligned across the full width.
            item.at = QPointF(left_, footerY_);
            item.color = kMuted;
            out_.pages[static_cast<std::size_t>(i)].push_back(item);
        }
    }

    const InvoicePageData& d_;
    InvoicePageLayout::Impl& out_;
    double left_, right_, top_, bottom_, footerY_;
    double flow_ = 0.0;
    double continuationTop_ = 0.0;
};

}  // namespace

InvoicePageLayout::InvoicePageLayout(const InvoicePageData& data, QSizeF pageSize)
    : pageSize_(pageSize), impl_(std::make_unique<Impl>()) {
    // The layout is built once here and not changed afterwards; painting only reads it.
    PageBuilder(data, pageSize, *impl_).build();
}

InvoicePageLayout::~InvoicePageLayout() = default;

int InvoicePageLayout::pageCount() const {
    return static_cast<int>(impl_->pages.size());
}

namespace {

// Draws the runs at `at`, noting them for the PDF's character maps.
void drawRuns(QPainter& painter, const QList<QGlyphRun>& runs, QPointF at,
              PdfGlyphTexts* glyphTexts) {
    // Glyph positions in each run are relative to the layout's origin, so every run is drawn from
    // the same point.
    for (const QGlyphRun& run : runs) {
        painter.drawGlyphRun(at, run);
        if (glyphTexts) glyphTexts->painted(run);
    }
}

// Notes which glyphs of `layout` stand for characters beyond the Basic Multilingual Plane.
void noteWideCharacters(const QTextLayout& layout, PdfGlyphTexts& glyphTexts) {
    const QString& text = layout.text();
    // Only well-formed surrogate pairs are noted; a lone surrogate is passed over. Characters in
    // the Basic Multilingual Plane are not noted here.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate()) continue;
        const QString character = text.mid(i, 2);
        // Every glyph that the pair's two code units produce is noted as standing for the whole
        // character.
        for (const QGlyphRun& run : layout.glyphRuns(static_cast<int>(i), 2))
            for (const quint32 glyph : run.glyphIndexes())
                glyphTexts.standsFor(run.rawFont(), glyph, character);
        // Skips the low surrogate that was just handled.
        ++i;
    }
}

}  // namespace

void InvoicePageLayout::paintPage(QPainter& painter, int page, PdfGlyphTexts* glyphTexts) const {
    // A page number out of range draws nothing.
    if (page < 0 || page >= pageCount()) return;
    // The painter's state is restored at the end, so the hints set here and the pen changes below
    // do not leak to the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Impl::Item& item : impl_->pages[static_cast<std::size_t>(page)]) {
        switch (item.kind) {
            // Glyph runs rather than the layout's own drawing, so that what reaches a PDF is
            // exactly what was noted of it.
            case Impl::Item::Kind::Text:
                painter.setPen(item.color);
                if (glyphTexts) noteWideCharacters(*item.text, *glyphTexts);
                drawRuns(painter, item.text->glyphRuns(), item.at, glyphTexts);
                break;
            case Impl::Item::Kind::Line:
                painter.setPen(item.color);
                // The whole layout's wide characters are noted for each of its lines that is
                // drawn, not only this line's.
                if (glyphTexts) noteWideCharacters(*item.text, *glyphTexts);
                drawRuns(painter, item.text->lineAt(item.line).glyphRuns(), item.at, glyphTexts);
                break;
            case Impl::Item::Kind::Rule:
                painter.setPen(QPen(item.color, item.ruleWidth));
                painter.drawLine(item.rule);
                break;
            case Impl::Item::Kind::Fill:
                painter.fillRect(item.rect, item.color);
                break;
            case Impl::Item::Kind::Image:
                painter.drawImage(item.rect, impl_->image);
                break;
        }
    }
    painter.restore();
}

bool paintInvoicePages(const InvoicePageData& data, QPagedPaintDevice& device,
                       PdfGlyphTexts* glyphTexts) {
    // The layout is sized to the device's printable area in points, so the device's margins decide
    // the width and height of every page.
    const QRectF printable = device.pageLayout().paintRect(QPageLayout::Point);
    const InvoicePageLayout pages(data, printable.size());
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // One painter unit becomes one point: at 1200 dpi the scale is 1200 / 72, about 16.7.
    const double scaleX = device.logicalDpiX() / 72.0;
    const double scaleY = device.logicalDpiY() / 72.0;
    for (int page = 0; page < pages.pageCount(); ++page) {
        // The device starts on its first page; every further page is requested, and a refused page
        // stops the painting.
        if (page > 0 && !device.newPage()) return false;
        // The scale is saved and restored for each page, so it does not build up from page to
        // page.
        painter.save();
        painter.scale(scaleX, scaleY);
        pages.paintPage(painter, page, glyphTexts);
        painter.restore();
    }
    // Painting succeeds only if ending the painter succeeds as well.
    return painter.end();
}

QByteArray invoicePdf(const InvoicePageData& data, const QPageSize& pageSize,
                      const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    PdfGlyphTexts glyphTexts;
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(pageSize);
        // With no margins, the printable area is the whole page, so the layout's own margins are
        // the only ones.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Billable"));
        // A failed paint gives an empty result rather than a partial PDF.
        if (!paintInvoicePages(data, writer, &glyphTexts)) return {};
    }
    buffer.close();
    // The finished bytes are given to `glyphTexts` together with what it noted while the pages
    // were painted; its result is the returned PDF.
    return glyphTexts.addTo(bytes);
}

}  // namespace billable
