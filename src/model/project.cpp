/*
 * Builds Project records with defaults, from an archive or by key. Both date setters go through
 * the context's calendar, so the start and end are always held day-normalised.
 */
#include "model/project.h"

#include "platform/record_pool.h"

namespace billable {

Project::Project(RecordContextPtr ctx) : TrackedRecord(std::move(ctx)) {}

std::shared_ptr<Project> Project::create(RecordContextPtr ctx) {
    // Read before ctx is moved into the record. Both dates then take this one moment, so a new
    // project starts and ends on the same day.
    const Date now = ctx->now();
    auto p = std::make_shared<Project>(std::move(ctx));
    p->setProjectName("New Project");
    p->setClientName("The Client");
    p->setStartDate(now);
    p->setEndDate(now);
    p->setTotalTime("0");
    return p;
}

std::shared_ptr<Project> Project::initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx) {
    auto p = makeRecord<Project>(std::move(ctx));
    fields::decode(*p, coder);
    return p;
}

void Project::encodeWithCoder(KeyedArchiver& coder) const {
    fields::encode(*this, coder);
}

void Project::setStartDate(const OptDate& d) {
    assign(startDate_, ctx_->calendar().normalise(d));
}

void Project::setEndDate(const OptDate& d) {
    assign(endDate_, ctx_->calendar().normalise(d));
}

Value Project::valueForKey(std::string_view key) const {
    return fields::read(*this, key, ctx_->log());
}

void Project::setValueForKey(std::string_view key, const Value& value) {
    fields::write(*this, key, value, ctx_->log());
}

}  // namespace billable
