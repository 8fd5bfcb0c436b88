/*
 * Prints, or saves as a PDF, any View that is also a PagedView, and returns a PrintResult. Reasons
 * made here are translated in the QtPrinting context. One QPrinter keeps the dialog's settings
 * between prints, and each print sets its left, top and right margins. Saving writes the view's
 * PDF bytes with an atomic file write.
 */
#include "desktop/qt_printing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

#include "storage/atomic_file.h"

namespace billable {

namespace {

// Null for a view that cannot lay itself out on pages, and each caller turns that into a failure.
const PagedView* pagedOf(View& view) {
    return dynamic_cast<const PagedView*>(&view);
}

PrintResult failure(std::string reason) {
    return {false, std::move(reason)};
}

// A reason of our own, in the language of the windows.
PrintResult failureShown(const char* reason) {
    return failure(QCoreApplication::translate("QtPrinting", reason).toStdString());
}

}  // namespace

PrintResult savePdfFile(const PagedView& view, const std::string& path) {
    const QByteArray pdf = view.pdfDocument();
    if (pdf.isEmpty())
        return failureShown(QT_TRANSLATE_NOOP("QtPrinting", "The PDF document could not be made."));
    // The PDF is the user's to share: it gets the permissions any new file of theirs gets.
    const IoResult written = writeFileAtomically(
        path, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
        FileAccess::AsChosen);
    // The write's own error text is passed on as it is, without translation.
    if (!written.ok) return failure(written.error);
    return {};
}

// HighResolution paints at the printer's own resolution rather than at the screen's.
QtPrinting::QtPrinting() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

QtPrinting::~QtPrinting() = default;

PrintResult QtPrinting::printView(View& view, const PrintMargins& margins) {
    const PagedView* paged = pagedOf(view);
    if (!paged)
        return failureShown(QT_TRANSLATE_NOOP("QtPrinting", "This view cannot be printed."));
    // The bottom margin stays as the print settings have it.
    const double bottom = printer_->pageLayout().margins(QPageLayout::Point).bottom();
    printer_->setPageMargins(QMarginsF(margins.left, margins.top, margins.right, bottom),
                             QPageLayout::Point);
    bool accepted = false;
    // A queued answer is used once and then cleared, and it does not count in dialogsShown_.
    if (nextAnswer_) {
        accepted = *nextAnswer_;
        nextAnswer_.reset();
    } else {
        ++dialogsShown_;
        QPrintDialog dialog(printer_.get(), QApplication::activeWindow());
        dialog.setWindowTitle(QObject::tr("Print Invoice"));
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // A cancelled dialog is not a failure: the result is ok with no reason and its third member
    // set, and nothing is printed.
    if (!accepted) return {true, {}, true};
    // Pages are painted with whatever printer, range and settings the dialog left on printer_.
    if (!paged->paintPages(*printer_))
        return failureShown(QT_TRANSLATE_NOOP(
            "QtPrinting", "The printer could not be started. Check that it is connected and on."));
    return {};
}

PrintResult QtPrinting::saveViewAsPdf(View& view, const std::string& path) {
    const PagedView* paged = pagedOf(view);
    if (!paged)
        return failureShown(QT_TRANSLATE_NOOP("QtPrinting", "This view cannot be saved as a PDF."));
    return savePdfFile(*paged, path);
}

}  // namespace billable
