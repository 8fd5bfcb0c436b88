#pragma once

#include <QImage>
#include <QPageSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "controller/invoice_sheet_fields.h"
#include "desktop/invoice_page.h"
#include "desktop/qt_printing.h"

namespace billable {

// The invoice image from `path`, no larger than it is ever drawn (at 300 dots per inch); null
// when the path is empty or the file is not a readable image.
QImage loadInvoiceImage(const QString& path);

// The invoice as a page: on screen every page of it, one below the other at the width of the
// box; on paper and in a PDF the same pages, from the same layout code.
class InvoiceBox : public QWidget, public PagedView {
    Q_OBJECT
public:
    explicit InvoiceBox(QWidget* parent = nullptr);
    ~InvoiceBox() override;

    // The box's parts as the invoice sheet fills them (the window excepted): text fields and text
    // views that write into the box, the image view and the box itself.
    InvoiceSheetOutlets outlets();

    void setField(InvoiceField field, const QString& text);
    void setServicesText(const QString& text);
    void setMaterialsText(const QString& text);
    void setImageFromFile(const QString& path);
    const InvoicePageData& data() const { return data_; }
    int pageCount() const;
    // Everything the page shows, as text (what assistive technology reads).
    QString plainText() const;

    bool paintPages(QPagedPaintDevice& device) const override;
    QByteArray pdfDocument() const override;

    QSize sizeHint() const override;

signals:
    // The services or materials text was replaced from outside (not typed in the sheet).
    void textsReplaced();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const InvoicePageLayout& layout() const;
    void changed();
    // Screen pixels per point of the page: the page fills the width of the box.
    double pixelsPerPoint() const;
    void fitHeight();

    InvoicePageData data_;
    QPageSize pageSize_;
    mutable std::unique_ptr<InvoicePageLayout> layout_;
    std::vector<std::unique_ptr<TextField>> fieldAdapters_;
    std::unique_ptr<TextView> servicesAdapter_;
    std::unique_ptr<TextView> materialsAdapter_;
    std::unique_ptr<ImageView> imageAdapter_;
};

}  // namespace billable
