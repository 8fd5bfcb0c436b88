#include "model/profile.h"

#include "model/key_access.h"
#include "model/record_pool.h"

namespace billable {

namespace {

using keys::setText;
using keys::text;
using P = Profile;

const keys::Field<Profile> kFields[] = {
    {"profileName", text<P, &P::profileName>, setText<P, &P::setProfileName>},
    {"profileAddress", text<P, &P::profileAddress>, setText<P, &P::setProfileAddress>},
    {"profileCity", text<P, &P::profileCity>, setText<P, &P::setProfileCity>},
    {"profileState", text<P, &P::profileState>, setText<P, &P::setProfileState>},
    {"profileZip", text<P, &P::profileZip>, setText<P, &P::setProfileZip>},
    {"profilePhone", text<P, &P::profilePhone>, setText<P, &P::setProfilePhone>},
    {"profileEmail", text<P, &P::profileEmail>, setText<P, &P::setProfileEmail>},
    {"profileContact", text<P, &P::profileContact>, setText<P, &P::setProfileContact>},
};

}  // namespace

Profile::Profile(RecordContextPtr ctx) : ctx_(std::move(ctx)) {}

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
    coder.decodeString("profileName", p->profileName_);
    coder.decodeString("profileAddress", p->profileAddress_);
    coder.decodeString("profileCity", p->profileCity_);
    coder.decodeString("profileState", p->profileState_);
    coder.decodeString("profileZip", p->profileZip_);
    coder.decodeString("profilePhone", p->profilePhone_);
    coder.decodeString("profileEmail", p->profileEmail_);
    coder.decodeString("profileContact", p->profileContact_);
    return p;
}

void Profile::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeString("profileName", profileName_);
    coder.encodeString("profileAddress", profileAddress_);
    coder.encodeString("profileCity", profileCity_);
    coder.encodeString("profileState", profileState_);
    coder.encodeString("profileZip", profileZip_);
    coder.encodeString("profilePhone", profilePhone_);
    coder.encodeString("profileEmail", profileEmail_);
    coder.encodeString("profileContact", profileContact_);
}

Value Profile::valueForKey(std::string_view key) const {
    return keys::read(*this, kFields, key, ctx_->log());
}

void Profile::setValueForKey(std::string_view key, const Value& value) {
    keys::write(*this, kFields, key, value, ctx_->log());
}

}  // namespace billable
