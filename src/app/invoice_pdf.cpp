#include "app/invoice_pdf.h"

#include <QApplication>
#include <memory>
#include <ostream>

#include "desktop/invoice_box.h"
#include "desktop/qt_printing.h"

namespace billable {

namespace {

// Qt's messages would mix with the tool's own on standard error.
void quietQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// A Qt application on the offscreen platform for as long as it lives, made only when none runs
// yet (the tool's tests may have one).
class OffscreenApplication {
public:
    OffscreenApplication() {
        if (QCoreApplication::instance()) return;
        previousHandler_ = qInstallMessageHandler(quietQtMessages);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    ~OffscreenApplication() {
        app_.reset();
        if (previousHandler_) qInstallMessageHandler(previousHandler_);
    }
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;

private:
    char name_[16] = "billable-data";
    char option_[16] = "-platform";
    char platform_[16] = "offscreen";
    char* argv_[4] = {name_, option_, platform_, nullptr};
    int argc_ = 3;
    QtMessageHandler previousHandler_ = nullptr;
    std::unique_ptr<QApplication> app_;
};

}  // namespace

bool writeInvoicePdf(const InvoiceSheetFields& fields, const std::string& path, std::ostream& out,
                     std::ostream& err) {
    const OffscreenApplication application;
    InvoiceBox box;
    // The same views, filled the same way, as the application's invoice sheet.
    showInvoiceSheetFields(fields, box.outlets());
    const PrintResult written = savePdfFile(box, path);
    if (!written.ok) {
        err << "billable-data: cannot write " << path << ": " << written.error << "\n";
        return false;
    }
    const int pages = box.pageCount();
    out << "Invoice " << fields.invoiceNumber << " written to " << path << " (" << pages
        << (pages == 1 ? " page)" : " pages)") << "\n";
    return true;
}

}  // namespace billable
