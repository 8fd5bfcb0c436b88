#include "model/project.h"

#include "model/key_access.h"
#include "model/record_pool.h"

namespace billable {

namespace {

using keys::date;
using keys::setDate;
using keys::setText;
using keys::text;
using P = Project;

const keys::Field<Project> kFields[] = {
    {"projectName", text<P, &P::projectName>, setText<P, &P::setProjectName>},
    {"clientName", text<P, &P::clientName>, setText<P, &P::setClientName>},
    {"startDate", date<P, &P::startDate>, setDate<P, &P::setStartDate>},
    {"endDate", date<P, &P::endDate>, setDate<P, &P::setEndDate>},
    {"totalTime", text<P, &P::totalTime>, setText<P, &P::setTotalTime>},
    {"projectID", text<P, &P::projectID>, setText<P, &P::setProjectID>},
    {"clientID", text<P, &P::clientID>, setText<P, &P::setClientID>},
};

}  // namespace

Project::Project(RecordContextPtr ctx) : ctx_(std::move(ctx)) {}

std::shared_ptr<Project> Project::create(RecordContextPtr ctx) {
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
    coder.decodeString("projectName", p->projectName_);
    coder.decodeString("clientName", p->clientName_);
    p->setStartDate(coder.decodeDate("startDate"));
    p->setEndDate(coder.decodeDate("endDate"));
    coder.decodeString("totalTime", p->totalTime_);
    coder.decodeString("projectID", p->projectID_);
    coder.decodeString("clientID", p->clientID_);
    return p;
}

void Project::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeString("projectName", projectName_);
    coder.encodeString("clientName", clientName_);
    coder.encodeDate("startDate", startDate_);
    coder.encodeDate("endDate", endDate_);
    coder.encodeString("totalTime", totalTime_);
    coder.encodeString("projectID", projectID_);
    coder.encodeString("clientID", clientID_);
}

void Project::setStartDate(const OptDate& d) {
    startDate_ = ctx_->days().normalise(d);
}

void Project::setEndDate(const OptDate& d) {
    endDate_ = ctx_->days().normalise(d);
}

Value Project::valueForKey(std::string_view key) const {
    return keys::read(*this, kFields, key, ctx_->log());
}

void Project::setValueForKey(std::string_view key, const Value& value) {
    keys::write(*this, kFields, key, value, ctx_->log());
}

}  // namespace billable
