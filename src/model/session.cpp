#include "model/session.h"

#include "model/key_access.h"

namespace billable {

namespace {

using keys::date;
using keys::setDate;
using keys::setText;
using keys::text;
using S = Session;

constexpr std::string_view kStartClockKey = "startClock";
constexpr std::string_view kTextNotesKey = "textNotes";

// The archived keys, in their order; the two button cells are handled by the record itself.
const keys::Field<Session> kFields[] = {
    {"projectName", text<S, &S::projectName>, setText<S, &S::setProjectName>},
    {"clientName", text<S, &S::clientName>, setText<S, &S::setClientName>},
    {"sessionDate", date<S, &S::sessionDate>, setDate<S, &S::setSessionDate>},
    {"startTime", date<S, &S::startTime>, setDate<S, &S::setStartTime>},
    {"endTime", date<S, &S::endTime>, setDate<S, &S::setEndTime>},
    {"txtNotes", text<S, &S::txtNotes>, setText<S, &S::setTxtNotes>},
    {"projectIDref", text<S, &S::projectIDref>, setText<S, &S::setProjectIDref>},
    {"sessionID", text<S, &S::sessionID>, setText<S, &S::setSessionID>},
};

}  // namespace

Session::Session(RecordContextPtr ctx) : ctx_(std::move(ctx)) {}

std::shared_ptr<Session> Session::create(RecordContextPtr ctx) {
    const Date now = ctx->now();
    auto s = std::make_shared<Session>(std::move(ctx));
    s->setProjectName("");
    s->setClientName("");
    s->setSessionDate(now);
    s->setTxtNotes("");
    return s;
}

std::shared_ptr<Session> Session::initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx) {
    auto s = std::make_shared<Session>(std::move(ctx));
    s->setProjectName(coder.decodeString("projectName"));
    s->setClientName(coder.decodeString("clientName"));
    s->setSessionDate(coder.decodeDate("sessionDate"));
    s->setStartTime(coder.decodeDate("startTime"));
    s->setEndTime(coder.decodeDate("endTime"));
    s->setTxtNotes(coder.decodeString("txtNotes"));
    s->setProjectIDref(coder.decodeString("projectIDref"));
    s->setSessionID(coder.decodeString("sessionID"));
    return s;
}

void Session::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeString("projectName", projectName_);
    coder.encodeString("clientName", clientName_);
    coder.encodeDate("sessionDate", sessionDate_);
    coder.encodeDate("startTime", startTime_);
    coder.encodeDate("endTime", endTime_);
    coder.encodeString("txtNotes", txtNotes_);
    coder.encodeString("projectIDref", projectIDref_);
    coder.encodeString("sessionID", sessionID_);
}

void Session::setSessionDate(const OptDate& d) {
    sessionDate_ = ctx_->days().normalise(d);
}

Value Session::valueForKey(std::string_view key) const {
    if (key == kStartClockKey) return startClock_;
    if (key == kTextNotesKey) return textNotes_;
    return keys::read(*this, kFields, key, ctx_->log());
}

void Session::setValueForKey(std::string_view key, const Value& value) {
    if (key == kStartClockKey) {
        startClock_ = value;
    } else if (key == kTextNotesKey) {
        textNotes_ = value;
    } else {
        keys::write(*this, kFields, key, value, ctx_->log());
    }
}

}  // namespace billable
