/*
 * Draws the invoice on screen as a column of white pages on grey, and lets the sheet code reach
 * its parts through adapter objects. outlets() hands out pointers to one FieldAdapter per entry of
 * kFieldOutlets, two TextAdapters and one ImageAdapter, all owned by the box. Writes through them
 * go to setField, setServicesText, setMaterialsText or setImageFromFile, which store into data_
 * and call changed(). changed() drops the cached page layout, refreshes the accessible text,
 * resizes to the page count and repaints. layout() rebuilds the layout lazily on its next use.
 * Printing and PDF output work straight from data_.
 */
#include "desktop/invoice_box.h"

#include <QAccessible>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <algorithm>
#include <utility>

#include "desktop/invoice_page_accessible.h"

namespace billable {

namespace {

constexpr int kPadding = 16;  // around and between the pages on screen
// 300 dots per inch over 72 points per inch, so images are kept at up to 300 dpi at the size they
// are drawn.
constexpr double kImageDotsPerPoint = 300.0 / 72.0;

// Which text field of the sheet fills which part of the page.
struct FieldOutlet {
    // A pointer to a member of the outlets struct, so one table both builds the adapters and fills
    // the outlets.
    TextField* InvoiceSheetOutlets::*outlet;
    InvoiceField field;
};

// The order matters: the constructor creates the adapters in this order, and outlets() pairs them
// with these entries by index.
constexpr FieldOutlet kFieldOutlets[] = {
    {&InvoiceSheetOutlets::txtMyName, InvoiceField::MyName},
    {&InvoiceSheetOutlets::txtMyAddress, InvoiceField::MyAddress},
    {&InvoiceSheetOutlets::txtMyCity, InvoiceField::MyCity},
    {&InvoiceSheetOutlets::txtMyState, InvoiceField::MyState},
    {&InvoiceSheetOutlets::txtMyZip, InvoiceField::MyZip},
    {&InvoiceSheetOutlets::txtMyPhone, InvoiceField::MyPhone},
    {&InvoiceSheetOutlets::txtInvoiceNumber, InvoiceField::InvoiceNumber},
    {&InvoiceSheetOutlets::txtClientName, InvoiceField::ClientName},
    {&InvoiceSheetOutlets::txtClientAddress, InvoiceField::ClientAddress},
    {&InvoiceSheetOutlets::txtClientCity, InvoiceField::ClientCity},
    {&InvoiceSheetOutlets::txtClientState, InvoiceField::ClientState},
    {&InvoiceSheetOutlets::txtClientZip, InvoiceField::ClientZip},
    {&InvoiceSheetOutlets::txtApprovedBy, InvoiceField::ApprovedBy},
    {&InvoiceSheetOutlets::txtTerms, InvoiceField::Terms},
    {&InvoiceSheetOutlets::txtProjectName, InvoiceField::ProjectName},
    {&InvoiceSheetOutlets::txtHours, InvoiceField::Hours},
    {&InvoiceSheetOutlets::txtRate, InvoiceField::Rate},
    {&InvoiceSheetOutlets::txtSubTotal, InvoiceField::SubTotal},
    {&InvoiceSheetOutlets::txtMaterialsTotal, InvoiceField::MaterialsTotal},
    {&InvoiceSheetOutlets::txtDeposit, InvoiceField::Deposit},
    {&InvoiceSheetOutlets::txtTotalDue, InvoiceField::TotalDue},
    {&InvoiceSheetOutlets::txtCheckNumber, InvoiceField::CheckNumber},
    {&InvoiceSheetOutlets::txtInvoiceDate, InvoiceField::InvoiceDate},
    {&InvoiceSheetOutlets::txtStartDate, InvoiceField::StartDate},
    {&InvoiceSheetOutlets::txtEndDate, InvoiceField::EndDate},
    {&InvoiceSheetOutlets::txtMyEmail, InvoiceField::MyEmail},
    {&InvoiceSheetOutlets::txtMyTaxNumber, InvoiceField::MyTaxNumber},
    {&InvoiceSheetOutlets::txtClientCountry, InvoiceField::ClientCountry},
    {&InvoiceSheetOutlets::txtDueDate, InvoiceField::DueDate},
    {&InvoiceSheetOutlets::txtPaymentDetails, InvoiceField::PaymentDetails},
    {&InvoiceSheetOutlets::txtCurrency, InvoiceField::Currency},
    {&InvoiceSheetOutlets::txtDecimalHours, InvoiceField::DecimalHours},
    {&InvoiceSheetOutlets::txtTaxLabel, InvoiceField::TaxLabel},
    {&InvoiceSheetOutlets::txtNetTotal, InvoiceField::NetTotal},
    {&InvoiceSheetOutlets::txtTaxAmount, InvoiceField::TaxAmount},
    {&InvoiceSheetOutlets::txtGrossTotal, InvoiceField::GrossTotal},
    {&InvoiceSheetOutlets::txtAmountDue, InvoiceField::AmountDue},
};
// There must be exactly one entry per InvoiceField.
static_assert(std::size(kFieldOutlets) == kInvoiceFieldCount);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

class FieldAdapter : public TextField {
public:
    FieldAdapter(InvoiceBox& box, InvoiceField field) : box_(box), field_(field) {}
    void setStringValue(const std::string& text) override { box_.setField(field_, qs(text)); }
    // Reads back through data(), so the value is always the box's current text for the field.
    std::string stringValue() const override { return box_.data()[field_].toStdString(); }

private:
    InvoiceBox& box_;
    InvoiceField field_;
};

class TextAdapter : public TextView {
public:
    TextAdapter(InvoiceBox& box, bool services) : box_(box), services_(services) {}
    void setString(const std::string& text) override {
        if (services_) {
            box_.setServicesText(qs(text));
        } else {
            box_.setMaterialsText(qs(text));
        }
        // textsReplaced is emitted on every setString, even when the text is unchanged and the
        // setter returns early. Field adapters emit nothing.
        emit box_.textsReplaced();
    }
    std::string string() const override {
        return (services_ ? box_.data().services : box_.data().materials).toStdString();
    }

private:
    InvoiceBox& box_;
    bool services_;
};

class ImageAdapter : public ImageView {
public:
    explicit ImageAdapter(InvoiceBox& box) : box_(box) {}
    void setImageFromFile(const std::string& path) override { box_.setImageFromFile(qs(path)); }

private:
    InvoiceBox& box_;
};

}  // namespace

// An empty path or an unreadable file gives a null QImage, which then replaces any picture shown.
QImage loadInvoiceImage(const QString& path) {
    if (path.isEmpty()) return {};
    // The limit is the drawn box at 300 dpi: a 144-point-wide box would allow 600 pixels.
    const QSize largest(static_cast<int>(kInvoiceImageWidth * kImageDotsPerPoint),
                        static_cast<int>(kInvoiceImageHeight * kImageDotsPerPoint));
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Large photographs are decoded at the size they are drawn (much faster for JPEG).
    if (full.isValid() && (full.width() > largest.width() || full.height() > largest.height()))
        reader.setScaledSize(full.scaled(largest, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    // A second scale handles readers that ignore setScaledSize, or files whose size was not known
    // in advance.
    if (image.width() > largest.width() || image.height() > largest.height())
        image = image.scaled(largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

InvoiceBox::InvoiceBox(QWidget* parent) : QWidget(parent), pageSize_(defaultInvoicePageSize()) {
    installInvoicePageAccessibility();
    setAccessibleName(tr("Invoice page"));
    // The keyboard reaches the page (a screen reader then reads its texts); the keys that scroll
    // go on to the scroll area around it.
    setFocusPolicy(Qt::StrongFocus);
    // No background fill is needed, because paintEvent covers the whole rectangle.
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (const FieldOutlet& f : kFieldOutlets)
        fieldAdapters_.push_back(std::make_unique<FieldAdapter>(*this, f.field));
    servicesAdapter_ = std::make_unique<TextAdapter>(*this, true);
    materialsAdapter_ = std::make_unique<TextAdapter>(*this, false);
    imageAdapter_ = std::make_unique<ImageAdapter>(*this);
    // Runs once for the empty data, so the minimum height and accessible text are right before
    // anything is set. The adapters already exist at this point.
    changed();
}

InvoiceBox::~InvoiceBox() = default;

InvoiceSheetOutlets InvoiceBox::outlets() {
    InvoiceSheetOutlets o;
    o.invoiceBox = this;
    o.invoiceImageDisplay = imageAdapter_.get();
    // fieldAdapters_[i] was built from kFieldOutlets[i], so index i pairs each outlet with its own
    // field.
    for (std::size_t i = 0; i < std::size(kFieldOutlets); ++i)
        o.*kFieldOutlets[i].outlet = fieldAdapters_[i].get();
    o.txtServices = servicesAdapter_.get();
    o.txtMaterials = materialsAdapter_.get();
    return o;
}

void InvoiceBox::setField(InvoiceField field, const QString& text) {
    // Unchanged text skips the relayout and repaint.
    if (data_[field] == text) return;
    data_[field] = text;
    changed();
}

void InvoiceBox::setServicesText(const QString& text) {
    if (data_.services == text) return;
    data_.services = text;
    changed();
}

void InvoiceBox::setMaterialsText(const QString& text) {
    if (data_.materials == text) return;
    data_.materials = text;
    changed();
}

void InvoiceBox::setImageFromFile(const QString& path) {
    // There is no equality check here, so every call reloads the file and lays the pages out
    // again, even for the same path.
    data_.image = loadInvoiceImage(path);
    changed();
}

void InvoiceBox::changed() {
    // The cache must go before fitHeight(), because fitHeight asks pageCount(), which builds the
    // layout from the new data.
    layout_.reset();
    setAccessibleDescription(plainText());
    // ObjectReorder tells assistive technology that the page's accessible children have changed.
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
    fitHeight();
    update();
}

const InvoicePageLayout& InvoiceBox::layout() const {
    // The layout depends only on data_ and the page size in points, so it stays cached until
    // changed() resets it.
    if (!layout_)
        layout_ = std::make_unique<InvoicePageLayout>(data_, pageSize_.size(QPageSize::Point));
    return *layout_;
}

int InvoiceBox::pageCount() const {
    return layout().pageCount();
}

QString InvoiceBox::plainText() const {
    return invoicePageText(data_);
}

bool InvoiceBox::paintPages(QPagedPaintDevice& device) const {
    return paintInvoicePages(data_, device);
}

QByteArray InvoiceBox::pdfDocument() const {
    return invoicePdf(data_, pageSize_, tr("Invoice %1").arg(data_[InvoiceField::InvoiceNumber]));
}

double InvoiceBox::pixelsPerPoint() const {
    const double pageWidth = pageSize_.size(QPageSize::Point).width();
    // One page width fits between the side paddings. A 612-point page in an 800-pixel widget gives
    // (800 - 32) / 612 ≈ 1.25. The 0.2 floor keeps the pages drawable when the widget is very
    // narrow.
    return std::max(0.2, (width() - 2.0 * kPadding) / pageWidth);
}

void InvoiceBox::fitHeight() {
    const double pageHeight = pageSize_.size(QPageSize::Point).height() * pixelsPerPoint();
    const int pages = pageCount();
    // Two 792-point pages at scale 1 give 16 + 2 × (792 + 16) = 1632 pixels.
    setMinimumHeight(static_cast<int>(kPadding + pages * (pageHeight + kPadding)));
}

// The hint is one page at one pixel per point, plus the padding on each side.
QSize InvoiceBox::sizeHint() const {
    const QSizeF page = pageSize_.size(QPageSize::Point);
    return QSize(static_cast<int>(page.width()) + 2 * kPadding,
                 static_cast<int>(page.height()) + 2 * kPadding);
}

void InvoiceBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints to draw or remove the focus frame.
    update();
}

void InvoiceBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void InvoiceBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the width changes the scale. Ignoring height changes, including those from fitHeight's
    // own setMinimumHeight, keeps resizing from feeding back on itself.
    if (event->size().width() != event->oldSize().width()) fitHeight();
}

void InvoiceBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x8e, 0x95, 0x9f));
    const QSizeF page = pageSize_.size(QPageSize::Point);
    const double s = pixelsPerPoint();
    double top = kPadding;
    for (int i = 0; i < pageCount(); ++i) {
        const QRectF sheet(kPadding, top, page.width() * s, page.height() * s);
        // A translucent copy offset by 2 and 3 pixels serves as the page's shadow.
        painter.fillRect(sheet.translated(2, 3), QColor(0, 0, 0, 60));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.translate(sheet.topLeft());
        // The layout paints in points; the scale maps them to screen pixels.
        painter.scale(s, s);
        layout().paintPage(painter, i);
        painter.restore();
        top += sheet.height() + kPadding;
    }
    if (hasFocus()) {
        // A 3-pixel pen inset by half its width keeps the whole focus frame inside the widget.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

}  // namespace billable
