#include "model/invoice.h"

#include "model/key_access.h"
#include "model/money.h"
#include "model/record_pool.h"

namespace billable {

namespace {

using keys::date;
using keys::setDate;
using keys::setText;
using keys::text;
using I = Invoice;

// An amount written by key, at single precision: a text is read straight into a float.
std::optional<float> singleFrom(const Value& v) {
    if (v.isText()) return floatValue(v.asText());
    if (auto n = keys::asNumber(v)) return toSingle(*n);
    return std::nullopt;
}

template <auto Get>
Value amount(const Invoice& inv) {
    return Value::number((inv.*Get)());
}

template <auto Set>
void setSingle(Invoice& inv, std::string_view key, const Value& v, Log& log) {
    if (auto n = singleFrom(v)) {
        (inv.*Set)(*n);
    } else {
        keys::logWrongKind(log, Invoice::kClassName, key, v);
    }
}

void setRate(Invoice& inv, std::string_view key, const Value& v, Log& log) {
    if (auto n = keys::asNumber(v)) {
        inv.setInvoiceRate(*n);
    } else {
        keys::logWrongKind(log, Invoice::kClassName, key, v);
    }
}

// The grand total has no setter that takes a value: it is always recomputed.
void recomputeGrandTotal(Invoice& inv, std::string_view, const Value&, Log&) {
    inv.setGrandTotal();
}

const keys::Field<Invoice> kFields[] = {
    {"invoiceNumber", text<I, &I::invoiceNumber>, setText<I, &I::setInvoiceNumber>},
    {"projectName", text<I, &I::projectName>, setText<I, &I::setProjectName>},
    {"clientName", text<I, &I::clientName>, setText<I, &I::setClientName>},
    {"startDate", date<I, &I::startDate>, setDate<I, &I::setStartDate>},
    {"endDate", date<I, &I::endDate>, setDate<I, &I::setEndDate>},
    {"invoiceDate", date<I, &I::invoiceDate>, setDate<I, &I::setInvoiceDate>},
    {"totalTime", text<I, &I::totalTime>, setText<I, &I::setTotalTime>},
    {"projectID", text<I, &I::projectID>, setText<I, &I::setProjectID>},
    {"clientID", text<I, &I::clientID>, setText<I, &I::setClientID>},
    {"checkNumber", text<I, &I::checkNumber>, setText<I, &I::setCheckNumber>},
    {"approvalName", text<I, &I::approvalName>, setText<I, &I::setApprovalName>},
    {"invoiceTerms", text<I, &I::invoiceTerms>, setText<I, &I::setInvoiceTerms>},
    {"invoiceNotes", text<I, &I::invoiceNotes>, setText<I, &I::setInvoiceNotes>},
    {"invoiceMaterials", text<I, &I::invoiceMaterials>, setText<I, &I::setInvoiceMaterials>},
    {"materialsTotal", amount<&I::materialsTotal>, setSingle<&I::setMaterialsTotal>},
    {"SmaterialsTotal", text<I, &I::SmaterialsTotal>, setText<I, &I::setSmaterialsTotal>},
    {"invoiceDeposit", amount<&I::invoiceDeposit>, setSingle<&I::setInvoiceDeposit>},
    {"SinvoiceDeposit", text<I, &I::SinvoiceDeposit>, setText<I, &I::setSinvoiceDeposit>},
    {"totalDue", amount<&I::totalDue>, setSingle<&I::setTotalDue>},
    {"StotalDue", text<I, &I::StotalDue>, setText<I, &I::setStotalDue>},
    {"invoiceRate", amount<&I::invoiceRate>, setRate},
    {"SinvoiceRate", text<I, &I::SinvoiceRate>, setText<I, &I::setSinvoiceRate>},
    {"grandTotal", amount<&I::grandTotal>, recomputeGrandTotal},
    {"SgrandTotal", text<I, &I::SgrandTotal>, setText<I, &I::setSgrandTotal>},
};

struct DurationParts {
    std::int32_t hours = 0, minutes = 0, seconds = 0;
};

// Hours before the first ":", seconds after the last, minutes everything between ("1:2:3:4" is
// 1 h, "2:3" read as 2 min, 4 s). Fewer than two ":" is no time at all: a project's total reads
// "0" until it is first computed.
DurationParts splitDuration(const OptString& text) {
    if (!text) return {};
    const std::string_view s = *text;
    const auto first = s.find(':');
    const auto last = s.rfind(':');
    if (first == std::string_view::npos || first == last) return {};
    return {intValue(s.substr(0, first)), intValue(s.substr(first + 1, last - first - 1)),
            intValue(s.substr(last + 1))};
}

// A stored amount ("12.35"): absent when the key is missing, 0 when it holds nothing readable.
std::optional<float> decodeAmount(KeyedUnarchiver& coder, std::string_view key) {
    if (!coder.containsKey(key)) return std::nullopt;
    const OptString text = coder.decodeString(key);
    return text ? floatValue(*text) : 0.0f;
}

}  // namespace

Invoice::Invoice(RecordContextPtr ctx) : ctx_(std::move(ctx)) {}

std::shared_ptr<Invoice> Invoice::create(RecordContextPtr ctx) {
    const Date now = ctx->now();
    auto inv = std::make_shared<Invoice>(std::move(ctx));
    inv->setInvoiceDate(now);
    inv->setInvoiceDeposit(0.0f);
    inv->setMaterialsTotal(0.0f);
    inv->setInvoiceMaterials("None");
    inv->setCheckNumber("-");
    inv->setInvoiceTerms("Net 15");
    return inv;
}

std::shared_ptr<Invoice> Invoice::initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx) {
    auto inv = makeRecord<Invoice>(std::move(ctx));
    coder.decodeString("invoiceNumber", inv->invoiceNumber_);
    coder.decodeString("projectName", inv->projectName_);
    coder.decodeString("clientName", inv->clientName_);
    inv->setStartDate(coder.decodeDate("startDate"));
    inv->setEndDate(coder.decodeDate("endDate"));
    inv->setInvoiceDate(coder.decodeDate("invoiceDate"));
    coder.decodeString("totalTime", inv->totalTime_);
    coder.decodeString("projectID", inv->projectID_);
    coder.decodeString("clientID", inv->clientID_);
    coder.decodeString("checkNumber", inv->checkNumber_);
    coder.decodeString("approvalName", inv->approvalName_);
    coder.decodeString("invoiceTerms", inv->invoiceTerms_);
    coder.decodeString("invoiceNotes", inv->invoiceNotes_);
    coder.decodeString("invoiceMaterials", inv->invoiceMaterials_);
    if (auto v = decodeAmount(coder, "materialsTotal")) inv->setMaterialsTotal(*v);
    if (auto v = decodeAmount(coder, "invoiceDeposit")) inv->setInvoiceDeposit(*v);
    if (auto v = decodeAmount(coder, "totalDue")) inv->setTotalDue(*v);
    if (auto v = decodeAmount(coder, "invoiceRate")) inv->setInvoiceRate(*v);
    return inv;
}

void Invoice::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeString("invoiceNumber", invoiceNumber_);
    coder.encodeString("projectName", projectName_);
    coder.encodeString("clientName", clientName_);
    coder.encodeDate("startDate", startDate_);
    coder.encodeDate("endDate", endDate_);
    coder.encodeDate("invoiceDate", invoiceDate_);
    coder.encodeString("totalTime", totalTime_);
    coder.encodeString("projectID", projectID_);
    coder.encodeString("clientID", clientID_);
    coder.encodeString("checkNumber", checkNumber_);
    coder.encodeString("approvalName", approvalName_);
    coder.encodeString("invoiceTerms", invoiceTerms_);
    coder.encodeString("invoiceNotes", invoiceNotes_);
    coder.encodeString("invoiceMaterials", invoiceMaterials_);
    coder.encodeString("materialsTotal", moneyText(materialsTotal_));
    coder.encodeString("invoiceDeposit", moneyText(invoiceDeposit_));
    coder.encodeString("totalDue", moneyText(totalDue_));
    coder.encodeString("invoiceRate", moneyText(invoiceRate_));
}

void Invoice::setStartDate(const OptDate& d) {
    startDate_ = ctx_->days().normalise(d);
}

void Invoice::setEndDate(const OptDate& d) {
    endDate_ = ctx_->days().normalise(d);
}

void Invoice::setInvoiceDate(const OptDate& d) {
    invoiceDate_ = ctx_->days().normalise(d);
}

void Invoice::setMaterialsTotal(float amount) {
    materialsTotal_ = amount;
    setSmaterialsTotal(moneyText(amount));
}

void Invoice::setInvoiceDeposit(float amount) {
    invoiceDeposit_ = amount;
    setSinvoiceDeposit(moneyText(amount));
}

void Invoice::setTotalDue(float amount) {
    totalDue_ = amount;
    setStotalDue(moneyText(amount));
    setGrandTotal();
}

void Invoice::setInvoiceRate(double rate) {
    invoiceRate_ = rate;
    computeTotalDue();
    setSinvoiceRate(moneyText(rate));
}

void Invoice::computeTotalDue() {
    const DurationParts d = splitDuration(totalTime_);
    const double r = invoiceRate_;
    // Each step in double precision, then rounded to single: the rounding is part of the result.
    float t = toSingle(r * d.hours);
    t = toSingle((r / 60.0) * d.minutes + t);
    t = toSingle((r / 3600.0) * d.seconds + t);
    setTotalDue(t);
}

void Invoice::setGrandTotal() {
    const float sum = totalDue_ + materialsTotal_;
    const float grand = sum - invoiceDeposit_;
    grandTotal_ = grand;
    setSgrandTotal(moneyText(grand));
}

Value Invoice::valueForKey(std::string_view key) const {
    return keys::read(*this, kFields, key, ctx_->log());
}

void Invoice::setValueForKey(std::string_view key, const Value& value) {
    keys::write(*this, kFields, key, value, ctx_->log());
}

}  // namespace billable
