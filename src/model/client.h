#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "format/keyed_archive.h"
#include "model/field_table.h"
#include "model/record_context.h"
#include "model/tracked.h"
#include "platform/value.h"

namespace billable {

// One customer: a company with a contact person, an address and a phone number.
class Client : public TrackedRecord<RecordClass::Client>, public HoldsUnknownKeys {
public:
    static constexpr std::string_view kClassName = "Client";

    explicit Client(RecordContextPtr ctx);
    // A new client with the placeholder texts the user overwrites; no identifier yet.
    static std::shared_ptr<Client> create(RecordContextPtr ctx);
    // Reads the record the unarchiver is positioned on (after its beginRecord). Missing keys leave
    // their fields absent; throws ArchiveError when a key holds something that is not a text.
    static std::shared_ptr<Client> initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx);
    // Writes the fields of this record; the caller wraps it in beginRecord / endRecord.
    void encodeWithCoder(KeyedArchiver& coder) const;

    const OptText& company() const { return company_.get(); }
    void setCompanyName(OptText v) { assign(company_, std::move(v)); }
    const OptText& contactName() const { return contactName_.get(); }
    void setContactName(OptText v) { assign(contactName_, std::move(v)); }
    const OptText& email() const { return email_.get(); }
    void setEmail(OptText v) { assign(email_, std::move(v)); }
    const OptText& streetAddress() const { return streetAddress_.get(); }
    void setStreet(OptText v) { assign(streetAddress_, std::move(v)); }
    const OptText& city() const { return city_.get(); }
    void setCity(OptText v) { assign(city_, std::move(v)); }
    const OptText& country() const { return country_.get(); }
    void setCountry(OptText v) { assign(country_, std::move(v)); }
    const OptText& state() const { return state_.get(); }
    void setState(OptText v) { assign(state_, std::move(v)); }
    const OptText& postalCode() const { return postalCode_.get(); }
    void setPostalCode(OptText v) { assign(postalCode_, std::move(v)); }
    const OptText& phoneNumber() const { return phoneNumber_.get(); }
    void setPhoneNumber(OptText v) { assign(phoneNumber_, std::move(v)); }
    const OptText& clientID() const { return clientID_.get(); }
    void setClientID(OptText v) { assign(clientID_, std::move(v)); }

    // The ten field names are the keys. An unknown key reads as nothing and ignores writes, with
    // one log line.
    Value valueForKey(std::string_view key) const;
    void setValueForKey(std::string_view key, const Value& value);

    // Every field, in archive order (see model/field_table.h).
    static constexpr auto fieldTable();

private:
    Tracked<OptText> company_, contactName_, email_, streetAddress_, city_, country_, state_,
        postalCode_, phoneNumber_, clientID_;
};
constexpr auto Client::fieldTable() {
    using C = Client;
    return std::tuple{
        fields::text("company", &C::company_, &C::setCompanyName),
        fields::text("contactName", &C::contactName_, &C::setContactName),
        fields::text("email", &C::email_, &C::setEmail),
        fields::text("streetAddress", &C::streetAddress_, &C::setStreet),
        fields::text("city", &C::city_, &C::setCity),
        fields::text("country", &C::country_, &C::setCountry),
        fields::text("state", &C::state_, &C::setState),
        fields::text("postalCode", &C::postalCode_, &C::setPostalCode),
        fields::text("phoneNumber", &C::phoneNumber_, &C::setPhoneNumber),
        fields::text("clientID", &C::clientID_, &C::setClientID),
    };
}

using ClientPtr = std::shared_ptr<Client>;
using ClientList = std::vector<ClientPtr>;

}  // namespace billable
