#pragma once

#include <QByteArray>
#include <QImage>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <memory>

class QPainter;
class QPagedPaintDevice;

namespace billable {

class PdfGlyphTexts;

// The texts of an invoice page, in the order the invoice sheet fills them.
enum class InvoiceField : int {
    MyName,
    MyAddress,
    MyCity,
    MyState,
    MyZip,
    MyPhone,
    InvoiceNumber,
    ClientName,
    ClientAddress,
    ClientCity,
    ClientState,
    ClientZip,
    ApprovedBy,
    Terms,
    ProjectName,
    Hours,
    Rate,
    SubTotal,
    MaterialsTotal,
    Deposit,
    TotalDue,
    CheckNumber,
    InvoiceDate,
    StartDate,
    EndDate,
    // What billing adds; all empty, the page is as it always was.
    MyEmail,
    MyTaxNumber,
    ClientCountry,
    DueDate,
    PaymentDetails,
    Currency,
    DecimalHours,
    TaxLabel,
    NetTotal,
    TaxAmount,
    GrossTotal,
    AmountDue,
};
inline constexpr std::size_t kInvoiceFieldCount = 37;

// Everything an invoice page shows.
struct InvoicePageData {
    std::array<QString, kInvoiceFieldCount> fields;
    QString services;
    QString materials;
    QImage image;  // null: no image

    const QString& operator[](InvoiceField f) const { return fields[static_cast<std::size_t>(f)]; }
    QString& operator[](InvoiceField f) { return fields[static_cast<std::size_t>(f)]; }
};

// An amount of the page with the currency before it ("€ 50.00"); as it is without a currency, and
// empty when the amount is.
QString invoiceAmountText(const InvoicePageData& data, const QString& amount);
// The total due the page shows: after tax when a tax rate is set, the invoice's own otherwise.
const QString& invoiceTotalShown(const InvoicePageData& data);
// The deposit as the deduction it is ("−100.00"); "0.00" when there is none.
QString invoiceDepositText(const InvoicePageData& data);
// What the labour line says of the time and the rate ("2.26 h × 50.00"); empty without a
// decimal reading of the time.
QString invoiceLabourText(const InvoicePageData& data);
// Every text of the page in reading order, each with its label ("Invoice number: 7"), for
// assistive technology; what is empty is left out.
QStringList invoicePageTexts(const InvoicePageData& data);
// The same as one text, a line each.
QString invoicePageText(const InvoicePageData& data);

// What the page says under a total due below zero (the deposit is more than the total), so that
// it is never taken for an amount owed; empty when the total due is not negative.
QString invoiceCreditNote(const InvoicePageData& data);

// The space kept free inside the printable area on every side, in points (15 mm): no printer
// prints to the paper's edge.
inline constexpr double kInvoiceInnerMargin = 15.0 * 72.0 / 25.4;

// The largest the invoice image is drawn, in points.
inline constexpr double kInvoiceImageWidth = 190.0;
inline constexpr double kInvoiceImageHeight = 80.0;

// A4, or Letter where the locale measures in inches.
QPageSize defaultInvoicePageSize();

// An invoice laid out on pages of one size: the business profile and the image at the head of the
// first page, the client and the invoice's details, the services and materials texts (flowing on
// to further pages when they are long) and the amounts. Every unit is a point, (0, 0) the top
// left of the printable area.
class InvoicePageLayout {
public:
    InvoicePageLayout(const InvoicePageData& data, QSizeF pageSize);
    ~InvoicePageLayout();
    InvoicePageLayout(const InvoicePageLayout&) = delete;
    InvoicePageLayout& operator=(const InvoicePageLayout&) = delete;

    int pageCount() const;
    QSizeF pageSize() const { return pageSize_; }
    // Paints page `page` (from 0) with the painter's unit a point; into a PDF, noting in
    // `glyphTexts` what the writer cannot say of the glyphs itself.
    void paintPage(QPainter& painter, int page, PdfGlyphTexts* glyphTexts = nullptr) const;

    // What the layout placed on each page (opaque).
    struct Impl;

private:
    QSizeF pageSize_;
    std::unique_ptr<Impl> impl_;
};

// Paints the invoice on a printer or PDF writer: every page of its printable area, each after
// the first on a new sheet. False when the device could not be painted on.
bool paintInvoicePages(const InvoicePageData& data, QPagedPaintDevice& device,
                       PdfGlyphTexts* glyphTexts = nullptr);

// The invoice as a PDF document of `pageSize` (no page margins: the inner margin keeps the text
// off the edge), its text searchable and its image embedded. Empty when it could not be made.
QByteArray invoicePdf(const InvoicePageData& data, const QPageSize& pageSize, const QString& title);

}  // namespace billable
