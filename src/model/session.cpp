#include "model/session.h"

#include "model/key_access.h"
#include "model/record_pool.h"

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

Session::Session(const Session& other)
    : ctx_(other.ctx_),
      projectName_(other.projectName_),
      clientName_(other.clientName_),
      sessionDate_(other.sessionDate_),
      startTime_(other.startTime_),
      endTime_(other.endTime_),
      txtNotes_(other.txtNotes_),
      projectIDref_(other.projectIDref_),
      sessionID_(other.sessionID_),
      buttons_(other.buttons_ ? std::make_unique<ButtonCells>(*other.buttons_) : nullptr) {}

Session& Session::operator=(const Session& other) {
    if (this != &other) *this = Session(other);
    return *this;
}

Session::~Session() = default;

const Value& Session::startClock() const {
    static const Value none;
    return buttons_ ? buttons_->startClock : none;
}

const Value& Session::textNotes() const {
    static const Value none;
    return buttons_ ? buttons_->textNotes : none;
}

Session::ButtonCells& Session::buttonCells() {
    if (!buttons_) buttons_ = std::make_unique<ButtonCells>();
    return *buttons_;
}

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
    auto s = makeRecord<Session>(std::move(ctx));
    // The texts go straight into place; the session date still goes through its setter.
    coder.decodeString("projectName", s->projectName_);
    coder.decodeString("clientName", s->clientName_);
    s->setSessionDate(coder.decodeDate("sessionDate"));
    s->startTime_ = coder.decodeDate("startTime");
    s->endTime_ = coder.decodeDate("endTime");
    coder.decodeString("txtNotes", s->txtNotes_);
    coder.decodeString("projectIDref", s->projectIDref_);
    coder.decodeString("sessionID", s->sessionID_);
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

void Session::prefetchTexts() const {
    for (const OptString* text : {&projectName_, &clientName_, &txtNotes_}) {
        if (*text) __builtin_prefetch(text->value().data());
    }
}

void Session::setSessionDate(const OptDate& d) {
    sessionDate_ = ctx_->days().normalise(d);
}

Value Session::valueForKey(std::string_view key) const {
    if (key == kStartClockKey) return startClock();
    if (key == kTextNotesKey) return textNotes();
    return keys::read(*this, kFields, key, ctx_->log());
}

void Session::setValueForKey(std::string_view key, const Value& value) {
    if (key == kStartClockKey) {
        buttonCells().startClock = value;
    } else if (key == kTextNotesKey) {
        buttonCells().textNotes = value;
    } else {
        keys::write(*this, kFields, key, value, ctx_->log());
    }
}

}  // namespace billable
