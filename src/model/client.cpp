/*
 * Builds, reads and writes client records. Decoding, encoding and key-value access all go through
 * the fields helpers, so the key names, their archive order and the setters used come from
 * Client::fieldTable alone.
 */
#include "model/client.h"

#include "platform/record_pool.h"

namespace billable {

Client::Client(RecordContextPtr ctx) : TrackedRecord(std::move(ctx)) {}

std::shared_ptr<Client> Client::create(RecordContextPtr ctx) {
    auto c = std::make_shared<Client>(std::move(ctx));
    // The placeholders are set through the setters, like any edit; clientID stays unset.
    c->setCompanyName("New Company");
    c->setContactName("name");
    c->setEmail("email");
    c->setStreet("street");
    c->setCity("city");
    c->setCountry("country");
    c->setState("state");
    c->setPostalCode("zip");
    c->setPhoneNumber("phone");
    return c;
}

std::shared_ptr<Client> Client::initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx) {
    auto c = makeRecord<Client>(std::move(ctx));
    fields::decode(*c, coder);
    return c;
}

void Client::encodeWithCoder(KeyedArchiver& coder) const {
    fields::encode(*this, coder);
}

Value Client::valueForKey(std::string_view key) const {
    return fields::read(*this, key, ctx_->log());
}

void Client::setValueForKey(std::string_view key, const Value& value) {
    fields::write(*this, key, value, ctx_->log());
}

}  // namespace billable
