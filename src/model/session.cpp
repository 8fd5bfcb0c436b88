/*
 * Implements Session, whose archived fields go through the shared field table. The two button-cell
 * values and any unknown archive keys live in an Extras block made on first need. valueForKey and
 * setValueForKey intercept the two button keys before the table, so those values are kept but
 * never archived.
 */
#include "model/session.h"

#include "platform/record_pool.h"

namespace billable {

namespace {

constexpr std::string_view kStartClockKey = Session::kOtherKeys[0];
constexpr std::string_view kTextNotesKey = Session::kOtherKeys[1];

}  // namespace

Session::Session(RecordContextPtr ctx) : TrackedRecord(std::move(ctx)) {}

// The copy takes its own serial through TrackedRecord's copy constructor and gets a deep copy of
// Extras rather than sharing it.
Session::Session(const Session& other)
    : TrackedRecord(other.ctx_),
      projectName_(other.projectName_),
      clientName_(other.clientName_),
      sessionDate_(other.sessionDate_),
      startTime_(other.startTime_),
      endTime_(other.endTime_),
      txtNotes_(other.txtNotes_),
      projectIDref_(other.projectIDref_),
      sessionID_(other.sessionID_),
      extras_(other.extras_ ? std::make_unique<Extras>(*other.extras_) : nullptr) {}

Session& Session::operator=(const Session& other) {
    // Moving the temporary in uses TrackedRecord's copy assignment, as TrackedRecord has no move.
    // This record therefore keeps its serial, takes the context and is marked changed, while the
    // fields and Extras are moved over.
    if (this != &other) *this = Session(other);
    return *this;
}

Session::~Session() = default;

const Value& Session::startClock() const {
    // A shared empty Value lets a session without Extras return a reference without allocating.
    static const Value none;
    return extras_ ? extras_->startClock : none;
}

const Value& Session::textNotes() const {
    static const Value none;
    return extras_ ? extras_->textNotes : none;
}

const UnknownKeys* Session::unknownKeys() const noexcept {
    return extras_ ? extras_->unknownKeys.get() : nullptr;
}

void Session::keepUnknownKeys(std::unique_ptr<const UnknownKeys> keys) {
    // Extras is made only when there are keys to keep or it already exists, so clearing the keys
    // of a session without Extras allocates nothing.
    if (keys || extras_) extras().unknownKeys = KeptUnknownKeys(std::move(keys));
}

Session::Extras& Session::extras() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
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
    fields::decode(*s, coder);
    return s;
}

void Session::encodeWithCoder(KeyedArchiver& coder) const {
    fields::encode(*this, coder);
}

void Session::setSessionDate(const OptDate& d) {
    assign(sessionDate_, ctx_->calendar().normalise(d));
}

Value Session::valueForKey(std::string_view key) const {
    if (key == kStartClockKey) return startClock();
    if (key == kTextNotesKey) return textNotes();
    return fields::read(*this, key, ctx_->log());
}

void Session::setValueForKey(std::string_view key, const Value& value) {
    if (key == kStartClockKey) {
        extras().startClock = value;
    } else if (key == kTextNotesKey) {
        extras().textNotes = value;
    } else {
        fields::write(*this, key, value, ctx_->log());
    }
}

}  // namespace billable
