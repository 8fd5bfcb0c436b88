#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "format/keyed_archive.h"
#include "model/field_table.h"
#include "model/record_context.h"
#include "model/tracked.h"
#include "platform/value.h"

namespace billable {

// The bill for one project: texts copied from the project at creation and five amounts, each
// with a money-text mirror kept in step by the amount's setter.
class Invoice : public TrackedRecord<RecordClass::Invoice>, public HoldsUnknownKeys {
public:
    static constexpr std::string_view kClassName = "Invoice";

    explicit Invoice(RecordContextPtr ctx);
    // A new invoice dated today: materials "None", check number "-", terms "Net 15", materials
    // and deposit 0 with mirrors "0.00"; no total due, rate or grand total texts yet.
    static std::shared_ptr<Invoice> create(RecordContextPtr ctx);
    // Reads the record the unarchiver is positioned on. The amounts come back through their
    // setters, the rate last, so the total due and grand total are recomputed.
    static std::shared_ptr<Invoice> initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx);
    // Writes the fourteen texts and dates, then the four amounts as money texts; the caller wraps
    // it in beginRecord / endRecord.
    void encodeWithCoder(KeyedArchiver& coder) const;

    const OptText& invoiceNumber() const { return invoiceNumber_.get(); }
    void setInvoiceNumber(OptText v) { assign(invoiceNumber_, std::move(v)); }
    const OptText& projectName() const { return projectName_.get(); }
    void setProjectName(OptText v) { assign(projectName_, std::move(v)); }
    const OptText& clientName() const { return clientName_.get(); }
    void setClientName(OptText v) { assign(clientName_, std::move(v)); }
    const OptDate& startDate() const { return startDate_.get(); }
    void setStartDate(const OptDate& d);  // day-normalised
    const OptDate& endDate() const { return endDate_.get(); }
    void setEndDate(const OptDate& d);  // day-normalised
    const OptDate& invoiceDate() const { return invoiceDate_.get(); }
    void setInvoiceDate(const OptDate& d);  // day-normalised
    const OptText& totalTime() const { return totalTime_.get(); }
    void setTotalTime(OptText v) { assign(totalTime_, std::move(v)); }
    const OptText& projectID() const { return projectID_.get(); }
    void setProjectID(OptText v) { assign(projectID_, std::move(v)); }
    const OptText& clientID() const { return clientID_.get(); }
    void setClientID(OptText v) { assign(clientID_, std::move(v)); }
    const OptText& checkNumber() const { return checkNumber_.get(); }
    void setCheckNumber(OptText v) { assign(checkNumber_, std::move(v)); }
    const OptText& approvalName() const { return approvalName_.get(); }
    void setApprovalName(OptText v) { assign(approvalName_, std::move(v)); }
    const OptText& invoiceTerms() const { return invoiceTerms_.get(); }
    void setInvoiceTerms(OptText v) { assign(invoiceTerms_, std::move(v)); }
    const OptText& invoiceNotes() const { return invoiceNotes_.get(); }
    void setInvoiceNotes(OptText v) { assign(invoiceNotes_, std::move(v)); }
    const OptText& invoiceMaterials() const { return invoiceMaterials_.get(); }
    void setInvoiceMaterials(OptText v) { assign(invoiceMaterials_, std::move(v)); }

    float materialsTotal() const { return materialsTotal_.get(); }
    void setMaterialsTotal(float amount);  // and its mirror; the grand total waits
    const OptText& SmaterialsTotal() const { return SmaterialsTotal_.get(); }
    void setSmaterialsTotal(OptText v) { assign(SmaterialsTotal_, std::move(v)); }
    float invoiceDeposit() const { return invoiceDeposit_.get(); }
    void setInvoiceDeposit(float amount);  // and its mirror; the grand total waits
    const OptText& SinvoiceDeposit() const { return SinvoiceDeposit_.get(); }
    void setSinvoiceDeposit(OptText v) { assign(SinvoiceDeposit_, std::move(v)); }
    float totalDue() const { return totalDue_.get(); }
    void setTotalDue(float amount);  // and its mirror, then setGrandTotal()
    const OptText& StotalDue() const { return StotalDue_.get(); }
    void setStotalDue(OptText v) { assign(StotalDue_, std::move(v)); }
    double invoiceRate() const { return invoiceRate_.get(); }
    void setInvoiceRate(double rate);  // computeTotalDue(), then the rate's mirror
    const OptText& SinvoiceRate() const { return SinvoiceRate_.get(); }
    void setSinvoiceRate(OptText v) { assign(SinvoiceRate_, std::move(v)); }
    float grandTotal() const { return static_cast<float>(grandTotal_.get()); }
    const OptText& SgrandTotal() const { return SgrandTotal_.get(); }
    void setSgrandTotal(OptText v) { assign(SgrandTotal_, std::move(v)); }

    // Rate times the duration text "h:m:s", in single-precision steps, into setTotalDue. A text
    // with fewer than two ":" (or none at all) counts as no time.
    void computeTotalDue();
    // grandTotal = totalDue + materialsTotal - invoiceDeposit in single precision, and its mirror.
    void setGrandTotal();

    // Keys are the field names, mirrors included. A number written by key (a Value number or a
    // text such as "12.5") goes through the amount's setter at the amount's precision.
    Value valueForKey(std::string_view key) const;
    void setValueForKey(std::string_view key, const Value& value);

    // Every field, in archive order (see model/field_table.h): the texts and dates, then the
    // amounts (the rate last, so that reading works the totals out from the others), then the
    // money texts that mirror them, which are not archived.
    static constexpr auto fieldTable();

private:
    Tracked<OptText> invoiceNumber_, projectName_, clientName_;
    Tracked<OptDate> startDate_, endDate_, invoiceDate_;
    Tracked<OptText> totalTime_, projectID_, clientID_, checkNumber_, approvalName_, invoiceTerms_,
        invoiceNotes_, invoiceMaterials_;
    Tracked<float> materialsTotal_;
    Tracked<OptText> SmaterialsTotal_;
    Tracked<float> invoiceDeposit_;
    Tracked<OptText> SinvoiceDeposit_;
    Tracked<float> totalDue_;
    Tracked<OptText> StotalDue_;
    Tracked<double> invoiceRate_;
    Tracked<OptText> SinvoiceRate_;
    Tracked<double> grandTotal_;
    Tracked<OptText> SgrandTotal_;
};
constexpr auto Invoice::fieldTable() {
    using I = Invoice;
    return std::tuple{
        fields::text("invoiceNumber", &I::invoiceNumber_, &I::setInvoiceNumber),
        fields::text("projectName", &I::projectName_, &I::setProjectName),
        fields::text("clientName", &I::clientName_, &I::setClientName),
        fields::date("startDate", &I::startDate_, &I::setStartDate),
        fields::date("endDate", &I::endDate_, &I::setEndDate),
        fields::date("invoiceDate", &I::invoiceDate_, &I::setInvoiceDate),
        fields::text("totalTime", &I::totalTime_, &I::setTotalTime),
        fields::text("projectID", &I::projectID_, &I::setProjectID),
        fields::text("clientID", &I::clientID_, &I::setClientID),
        fields::text("checkNumber", &I::checkNumber_, &I::setCheckNumber),
        fields::text("approvalName", &I::approvalName_, &I::setApprovalName),
        fields::text("invoiceTerms", &I::invoiceTerms_, &I::setInvoiceTerms),
        fields::text("invoiceNotes", &I::invoiceNotes_, &I::setInvoiceNotes),
        fields::text("invoiceMaterials", &I::invoiceMaterials_, &I::setInvoiceMaterials),
        fields::money("materialsTotal", &I::materialsTotal, &I::setMaterialsTotal),
        fields::money("invoiceDeposit", &I::invoiceDeposit, &I::setInvoiceDeposit),
        fields::money("totalDue", &I::totalDue, &I::setTotalDue),
        fields::doubleMoney("invoiceRate", &I::invoiceRate, &I::setInvoiceRate),
        fields::derivedMoney("grandTotal", &I::grandTotal, &I::setGrandTotal),
        fields::mirrorText("SmaterialsTotal", &I::SmaterialsTotal_, &I::setSmaterialsTotal),
        fields::mirrorText("SinvoiceDeposit", &I::SinvoiceDeposit_, &I::setSinvoiceDeposit),
        fields::mirrorText("StotalDue", &I::StotalDue_, &I::setStotalDue),
        fields::mirrorText("SinvoiceRate", &I::SinvoiceRate_, &I::setSinvoiceRate),
        fields::mirrorText("SgrandTotal", &I::SgrandTotal_, &I::setSgrandTotal),
    };
}

using InvoicePtr = std::shared_ptr<Invoice>;
using InvoiceList = std::vector<InvoicePtr>;

}  // namespace billable
