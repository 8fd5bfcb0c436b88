// Rendering an invoice to PDF, as Save as PDF does: a separate program, since it needs the Qt
// application (offscreen) and the desktop library, which the controller benchmarks do without.
//
//   BM_RenderInvoicePdf   one invoice with a 200-line services text and an image, laid out,
//                         rendered to PDF and written atomically to a file (what a user waits
//                         for after choosing where to save).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "controller/invoice_sheet_fields.h"
#include "desktop/invoice_box.h"
#include "desktop/qt_printing.h"

namespace billable::bench {
namespace {

// A logo-like picture, written once as a PNG the box loads as the invoice image.
QString writeImage(const QTemporaryDir& dir) {
    QImage image(1200, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
    painter.drawEllipse(QRect(40, 40, 420, 420));
    painter.fillRect(QRect(520, 180, 640, 140), QColor(0xe6, 0x78, 0x28));
    painter.end();
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    image.save(path);
    return path;
}

InvoiceSheetFields invoiceFields(const QString& imagePath) {
    InvoiceSheetFields f;
    f.myName = "Ana Design Studio";
    f.myAddress = "4 Quai Rambaud";
    f.myCity = "Lyon";
    f.myZip = "69002";
    f.myPhone = "+33 4 72 00 00 00";
    f.invoiceNumber = "1042";
    f.clientName = "Blue Heron Cafe";
    f.clientAddress = ClientAddress{"12 Harbour Road", "Galway", "GY", "H91 X2"};
    f.approvedBy = "-";
    f.terms = "Net 15";
    f.projectName = "Menu website";
    for (int i = 0; i < 200; ++i)
        f.services += "\n" + std::to_string(1 + i % 12) + "/" + std::to_string(1 + i % 28) +
                      "/25 - Review of the menu pages with the owner, photographs retouched" +
                      (i % 5 == 0 ? " and the booking form tested on three phones" : "");
    f.materials = "Two 4 TB disks\nCourier";
    f.hours = "412:18:40";
    f.rate = "65.00";
    f.subTotal = "26800.22";
    f.materialsTotal = "230.00";
    f.deposit = "5000.00";
    f.totalDue = "22030.22";
    f.checkNumber = "-";
    f.invoiceDate = "12/11/26";
    f.startDate = "01/02/25";
    f.endDate = "11/30/26";
    f.imagePath = imagePath.toStdString();
    return f;
}

void BM_RenderInvoicePdf(benchmark::State& state) {
    QTemporaryDir dir;
    InvoiceBox box;
    showInvoiceSheetFields(invoiceFields(writeImage(dir)), box.outlets());
    const std::string path = dir.filePath(QStringLiteral("invoice.pdf")).toStdString();
    for (auto _ : state) {
        const PrintResult result = savePdfFile(box, path);
        if (!result.ok) state.SkipWithError(result.error.c_str());
    }
    state.counters["pages"] = box.pageCount();
    state.counters["pdf_bytes"] =
        static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
}

BENCHMARK(BM_RenderInvoicePdf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace billable::bench

int main(int argc, char** argv) {
    int qtArgc = 3;
    char name[] = "billable_render_bench", option[] = "-platform", platform[] = "offscreen";
    char* qtArgv[] = {name, option, platform, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
