/*
 * Builds Profile records three ways. create fills every field with empty text through the setters.
 * initWithCoder reads the fields from an archive through the shared field table. valueForKey and
 * setValueForKey reach a field by name through that same table, with the record context's log
 * passed along.
 */
#include "model/profile.h"

#include "platform/record_pool.h"

namespace billable {

Profile::Profile(RecordContextPtr ctx) : TrackedRecord(std::move(ctx)) {}

std::shared_ptr<Profile> Profile::create(RecordContextPtr ctx) {
    auto p = std::make_shared<Profile>(std::move(ctx));
    p->setProfileName("");
    p->setProfileAddress("");
    p->setProfileCity("");
    p->setProfileState("");
    p->setProfileZip("");
    p->setProfilePhone("");
    p->setProfileEmail("");
    p->setProfileContact("");
    return p;
}

std::shared_ptr<Profile> Profile::initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx) {
    auto p = makeRecord<Profile>(std::move(ctx));
    fields::decode(*p, coder);
    return p;
}

void Profile::encodeWithCoder(KeyedArchiver& coder) const {
    fields::encode(*this, coder);
}

Value Profile::valueForKey(std::string_view key) const {
    return fields::read(*this, key, ctx_->log());
}

void Profile::setValueForKey(std::string_view key, const Value& value) {
    fields::write(*this, key, value, ctx_->log());
}

}  // namespace billable
