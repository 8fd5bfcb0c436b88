#include "model/client.h"

#include "model/key_access.h"
#include "model/record_pool.h"

namespace billable {

namespace {

using keys::setText;
using keys::text;

const keys::Field<Client> kFields[] = {
    {"company", text<Client, &Client::company>, setText<Client, &Client::setCompanyName>},
    {"contactName", text<Client, &Client::contactName>, setText<Client, &Client::setContactName>},
    {"email", text<Client, &Client::email>, setText<Client, &Client::setEmail>},
    {"streetAddress", text<Client, &Client::streetAddress>, setText<Client, &Client::setStreet>},
    {"city", text<Client, &Client::city>, setText<Client, &Client::setCity>},
    {"country", text<Client, &Client::country>, setText<Client, &Client::setCountry>},
    {"state", text<Client, &Client::state>, setText<Client, &Client::setState>},
    {"postalCode", text<Client, &Client::postalCode>, setText<Client, &Client::setPostalCode>},
    {"phoneNumber", text<Client, &Client::phoneNumber>, setText<Client, &Client::setPhoneNumber>},
    {"clientID", text<Client, &Client::clientID>, setText<Client, &Client::setClientID>},
};

}  // namespace

Client::Client(RecordContextPtr ctx) : ctx_(std::move(ctx)) {}

std::shared_ptr<Client> Client::create(RecordContextPtr ctx) {
    auto c = std::make_shared<Client>(std::move(ctx));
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
    coder.decodeString("company", c->company_);
    coder.decodeString("contactName", c->contactName_);
    coder.decodeString("email", c->email_);
    coder.decodeString("streetAddress", c->streetAddress_);
    coder.decodeString("city", c->city_);
    coder.decodeString("country", c->country_);
    coder.decodeString("state", c->state_);
    coder.decodeString("postalCode", c->postalCode_);
    coder.decodeString("phoneNumber", c->phoneNumber_);
    coder.decodeString("clientID", c->clientID_);
    return c;
}

void Client::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeString("company", company_);
    coder.encodeString("contactName", contactName_);
    coder.encodeString("email", email_);
    coder.encodeString("streetAddress", streetAddress_);
    coder.encodeString("city", city_);
    coder.encodeString("country", country_);
    coder.encodeString("state", state_);
    coder.encodeString("postalCode", postalCode_);
    coder.encodeString("phoneNumber", phoneNumber_);
    coder.encodeString("clientID", clientID_);
}

Value Client::valueForKey(std::string_view key) const {
    return keys::read(*this, kFields, key, ctx_->log());
}

void Client::setValueForKey(std::string_view key, const Value& value) {
    keys::write(*this, kFields, key, value, ctx_->log());
}

}  // namespace billable
