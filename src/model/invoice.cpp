/*
 * Creates invoices with their defaults, archives them and answers access by key, all through the
 * field table, with setters that keep each amount's money-text mirror and the derived totals in
 * step. Changes flow one way: a rate change recomputes the total due from the duration text, and a
 * total due change recomputes the grand total. Materials and deposit changes wait for the next of
 * those.
 */
#include "model/invoice.h"

#include "model/money.h"
#include "platform/record_pool.h"

namespace billable {

namespace {

struct DurationParts {
    std::int32_t hours = 0, minutes = 0, seconds = 0;
};

// Hours before the first ":", seconds after the last, minutes everything between ("1:2:3:4" is
// 1 h, "2:3" read as 2 min, 4 s). Fewer than two ":" is no time at all: a project's total reads
// "0" until it is first computed.
DurationParts splitDuration(const OptText& text) {
    if (!text) return {};
    const std::string_view s = *text;
    const auto first = s.find(':');
    const auto last = s.rfind(':');
    // A single ":" makes first equal last, so "2:30" also counts as no time, not as 2 h 30 min.
    if (first == std::string_view::npos || first == last) return {};
    return {intValue(s.substr(0, first)), intValue(s.substr(first + 1, last - first - 1)),
            intValue(s.substr(last + 1))};
}

}  // namespace

Invoice::Invoice(RecordContextPtr ctx) : TrackedRecord(std::move(ctx)) {}

std::shared_ptr<Invoice> Invoice::create(RecordContextPtr ctx) {
    // The date is read before ctx is moved into the new record.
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
    // Each archived amount comes back through its setter. When the archive holds invoiceRate, its
    // setter recomputes the total due from totalTime and the rate, which replaces the archived
    // totalDue and the grand total with it. Without that key, the archived totalDue stands.
    fields::decode(*inv, coder);
    return inv;
}

void Invoice::encodeWithCoder(KeyedArchiver& coder) const {
    fields::encode(*this, coder);
}

void Invoice::setStartDate(const OptDate& d) {
    assign(startDate_, ctx_->calendar().normalise(d));
}

void Invoice::setEndDate(const OptDate& d) {
    assign(endDate_, ctx_->calendar().normalise(d));
}

void Invoice::setInvoiceDate(const OptDate& d) {
    assign(invoiceDate_, ctx_->calendar().normalise(d));
}

void Invoice::setMaterialsTotal(float amount) {
    assign(materialsTotal_, amount);
    setSmaterialsTotal(moneyText(amount));
}

void Invoice::setInvoiceDeposit(float amount) {
    assign(invoiceDeposit_, amount);
    setSinvoiceDeposit(moneyText(amount));
}

void Invoice::setTotalDue(float amount) {
    assign(totalDue_, amount);
    setStotalDue(moneyText(amount));
    setGrandTotal();
}

void Invoice::setInvoiceRate(double rate) {
    assign(invoiceRate_, rate);
    computeTotalDue();
    setSinvoiceRate(moneyText(rate));
}

void Invoice::computeTotalDue() {
    // For "2:30:0" at rate 40: 40 * 2 = 80, then 40/60 * 30 + 80 = 100, then 0 + 100 = 100.
    // setTotalDue(100) writes "100.00" and the grand total.
    const DurationParts d = splitDuration(totalTime_.get());
    const double r = invoiceRate_.get();
    // Each step in double precision, then rounded to single: the rounding is part of the result.
    float t = toSingle(r * d.hours);
    t = toSingle((r / 60.0) * d.minutes + t);
    t = toSingle((r / 3600.0) * d.seconds + t);
    setTotalDue(t);
}

void Invoice::setGrandTotal() {
    // Worked in float, though stored in a double member: a total due of 100, materials 20 and
    // deposit 30 gives 120 - 30 = 90, with mirror "90.00".
    const float sum = totalDue_.get() + materialsTotal_.get();
    const float grand = sum - invoiceDeposit_.get();
    assign(grandTotal_, grand);
    setSgrandTotal(moneyText(grand));
}

Value Invoice::valueForKey(std::string_view key) const {
    return fields::read(*this, key, ctx_->log());
}

void Invoice::setValueForKey(std::string_view key, const Value& value) {
    // A write to grandTotal only recomputes it, whatever the value. A wrong kind or an unknown key
    // is logged and changes nothing.
    fields::write(*this, key, value, ctx_->log());
}

}  // namespace billable
