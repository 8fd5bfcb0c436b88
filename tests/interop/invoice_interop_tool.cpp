// Test helper for the invoice checks of plistlib_interop_test.py:
//   invoice_interop_tool add-invoice ROOT ROW...
// starts the controller over ROOT/data/Deziriri_RIR (settings in ROOT/config/Deziriri_RIR), adds
// one invoice for each projects-table ROW in turn, then quits, which saves every data file. The
// clock stands at 2026-12-11 10:00:00 UTC.

#include <iostream>
#include <string>

#include "support/headless/headless_app.h"

int main(int argc, char** argv) {
    if (argc < 4 || std::string(argv[1]) != "add-invoice") {
        std::cerr << "usage: invoice_interop_tool add-invoice ROOT ROW...\n";
        return 2;
    }
    billable::HeadlessApp app(argv[2]);
    billable::appController& controller = app.start();
    for (int i = 3; i < argc; ++i) {
        app.projectsView.selectRow(std::stoi(argv[i]));
        controller.addInvoice();
    }
    for (const billable::AlertRecord& alert : app.alerts.shown())
        std::cerr << "alert: " << alert.title << ": " << alert.message << "\n";
    app.terminate();
    return app.alerts.shown().empty() ? 0 : 1;
}
