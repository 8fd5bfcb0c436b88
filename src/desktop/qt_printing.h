#pragma once

#include <QByteArray>
#include <QPointer>
#include <optional>
#include <string>

#include "platform/platform.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace billable {

// A view that lays itself out on pages: what the printing service prints.
class PagedView : public View {
public:
    // Paints every page on a printer (or any paged device), within its printable area.
    virtual bool paintPages(QPagedPaintDevice& device) const = 0;
    // The whole view as a PDF document; empty when it could not be made.
    virtual QByteArray pdfDocument() const = 0;
};

// Writes `view` as a PDF to `path`, replacing the file whole or leaving it as it was.
PrintResult savePdfFile(const PagedView& view, const std::string& path);

// Printing through the system's print dialog, with one printer whose settings (margins included)
// last for the run. Tests may answer the next dialog instead of showing it.
class QtPrinting : public Printing {
public:
    QtPrinting();
    ~QtPrinting() override;
    QtPrinting(const QtPrinting&) = delete;
    QtPrinting& operator=(const QtPrinting&) = delete;

    PrintResult printView(View& view, const PrintMargins& margins) override;
    PrintResult saveViewAsPdf(View& view, const std::string& path) override;

    // The next print dialog answers `accept` without showing a window.
    void setNextDialogAnswer(bool accept) { nextAnswer_ = accept; }
    // The shared print settings.
    QPrinter& printer() { return *printer_; }
    int dialogsShown() const { return dialogsShown_; }

private:
    std::unique_ptr<QPrinter> printer_;
    std::optional<bool> nextAnswer_;
    int dialogsShown_ = 0;
};

}  // namespace billable
