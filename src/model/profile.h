/*
 * Declares the Profile record: eight optional text fields, each a Tracked value written only
 * through assign, so every real change is marked in the context's change marks. fieldTable lists
 * each field's archive key, member and setter in archive order. The archive and key-based paths go
 * through that table, so a new field needs an entry there as well as a member and accessors.
 */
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

// The user's own business details, printed at the head of every invoice.
class Profile : public TrackedRecord<RecordClass::Profile>, public HoldsUnknownKeys {
public:
    static constexpr std::string_view kClassName = "Profile";

    // Public so that make_shared can call it; with a context, the new record draws a fresh serial
    // from the context's marks (see TrackedRecord).
    explicit Profile(RecordContextPtr ctx);
    // A new profile: every field the empty text.
    static std::shared_ptr<Profile> create(RecordContextPtr ctx);
    // Reads the record the unarchiver is positioned on; missing keys leave their fields absent.
    static std::shared_ptr<Profile> initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx);
    // Writes the fields of this record; the caller wraps it in beginRecord / endRecord.
    void encodeWithCoder(KeyedArchiver& coder) const;

    const OptText& profileName() const { return profileName_.get(); }
    // Each setter goes through assign. Storing the text already held marks nothing; a different
    // text marks this record as changed, by kind and serial.
    void setProfileName(OptText v) { assign(profileName_, std::move(v)); }
    const OptText& profileAddress() const { return profileAddress_.get(); }
    void setProfileAddress(OptText v) { assign(profileAddress_, std::move(v)); }
    const OptText& profileCity() const { return profileCity_.get(); }
    void setProfileCity(OptText v) { assign(profileCity_, std::move(v)); }
    const OptText& profileState() const { return profileState_.get(); }
    void setProfileState(OptText v) { assign(profileState_, std::move(v)); }
    const OptText& profileZip() const { return profileZip_.get(); }
    void setProfileZip(OptText v) { assign(profileZip_, std::move(v)); }
    const OptText& profilePhone() const { return profilePhone_.get(); }
    void setProfilePhone(OptText v) { assign(profilePhone_, std::move(v)); }
    const OptText& profileEmail() const { return profileEmail_.get(); }
    void setProfileEmail(OptText v) { assign(profileEmail_, std::move(v)); }
    const OptText& profileContact() const { return profileContact_.get(); }
    void setProfileContact(OptText v) { assign(profileContact_, std::move(v)); }

    Value valueForKey(std::string_view key) const;
    void setValueForKey(std::string_view key, const Value& value);

    // Every field, in archive order (see model/field_table.h).
    static constexpr auto fieldTable();

private:
    // Anyone can read these, but only TrackedRecord::assign writes them; fieldTable, not this
    // declaration order, fixes the archive order.
    Tracked<OptText> profileName_, profileAddress_, profileCity_, profileState_, profileZip_,
        profilePhone_, profileEmail_, profileContact_;
};
// Defined after the class so it can name member pointers to the private fields. The tuple order is
// the order of the keys in the archive.
constexpr auto Profile::fieldTable() {
    using P = Profile;
    return std::tuple{
        fields::text("profileName", &P::profileName_, &P::setProfileName),
        fields::text("profileAddress", &P::profileAddress_, &P::setProfileAddress),
        fields::text("profileCity", &P::profileCity_, &P::setProfileCity),
        fields::text("profileState", &P::profileState_, &P::setProfileState),
        fields::text("profileZip", &P::profileZip_, &P::setProfileZip),
        fields::text("profilePhone", &P::profilePhone_, &P::setProfilePhone),
        fields::text("profileEmail", &P::profileEmail_, &P::setProfileEmail),
        fields::text("profileContact", &P::profileContact_, &P::setProfileContact),
    };
}

using ProfilePtr = std::shared_ptr<Profile>;
using ProfileList = std::vector<ProfilePtr>;

}  // namespace billable
