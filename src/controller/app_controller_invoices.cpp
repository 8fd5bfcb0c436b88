#include "controller/app_controller.h"
#include "controller/row_removal.h"

namespace billable {

std::optional<std::string> appController::createInvoiceNumber() const {
    return billing_.createInvoiceNumber();
}

void appController::addInvoice(Sender) {
    const int row = selectedRowOf(outlets_.tableView);
    if (row < 0 || static_cast<std::size_t>(row) >= arrProjects_.size() || !arrProjects_[row]) {
        showOneButtonAlert("selProject", "selProjInvoice");
        return;
    }
    std::optional<std::string> number = billing_.createInvoiceNumber();
    if (!number) {
        showOneButtonAlert("invoiceNumbersUsedUp", "invoiceNumbersUsedUpMsg");
        return;
    }
    arrInvoices_.push_back(billing_.invoiceForProject(*arrProjects_[row], std::move(*number)));

    reload(outlets_.invoicesView);
    selectTab(Tab::Invoices);
    // The new invoice is selected, ready to be opened, with the keyboard on its rate: everything
    // else came from the project, and typing a figure starts the rate's editor.
    showNewRow(outlets_.invoicesView, arrInvoices_.size(), "invoiceRate");
}

void appController::deleteInvoice(Sender) {
    const auto rows = confirmedRows({"delInvoice", "delInvoiceConfirm", Tab::Invoices,
                                     outlets_.invoicesView, "selProject", "selProjInvoice"});
    if (!rows) return;
    removeRowsDescending(arrInvoices_, *rows);
    reload(outlets_.invoicesView);
}

}  // namespace billable
