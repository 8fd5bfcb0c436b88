#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "format/keyed_archive.h"
#include "model/field_table.h"
#include "model/record_context.h"
#include "model/tracked.h"
#include "platform/value.h"

namespace billable {

// One timed piece of work recorded against a project.
class Session : public TrackedRecord<RecordClass::Session> {
public:
    static constexpr std::string_view kClassName = "Session";
    // The two button cells' keys: the record's own, never archived.
    static constexpr std::array<std::string_view, 2> kOtherKeys{"startClock", "textNotes"};

    explicit Session(RecordContextPtr ctx);
    Session(const Session& other);
    Session& operator=(const Session& other);
    Session(Session&&) noexcept = default;
    Session& operator=(Session&&) noexcept = default;
    ~Session();
    // A new session: empty names and notes, today as its day, no times, no identifiers.
    static std::shared_ptr<Session> create(RecordContextPtr ctx);
    // Reads the record the unarchiver is positioned on; missing keys leave their fields absent and
    // the session date is normalised again under the setting in force now.
    static std::shared_ptr<Session> initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx);
    // Writes the fields of this record (never the two button cells); the caller wraps it in
    // beginRecord / endRecord.
    void encodeWithCoder(KeyedArchiver& coder) const;

    const OptText& projectName() const { return projectName_.get(); }
    void setProjectName(OptText v) { assign(projectName_, std::move(v)); }
    const OptText& clientName() const { return clientName_.get(); }
    void setClientName(OptText v) { assign(clientName_, std::move(v)); }
    const OptDate& sessionDate() const { return sessionDate_.get(); }
    void setSessionDate(const OptDate& d);  // day-normalised
    const OptDate& startTime() const { return startTime_.get(); }
    void setStartTime(const OptDate& d) { assign(startTime_, d); }
    const OptDate& endTime() const { return endTime_.get(); }
    void setEndTime(const OptDate& d) { assign(endTime_, d); }
    // What the table stored under "startClock" / "textNotes" (a button cell), kept as given and
    // never archived. Set only through setValueForKey.
    const Value& startClock() const;
    const Value& textNotes() const;
    const OptText& txtNotes() const { return txtNotes_.get(); }
    void setTxtNotes(OptText v) { assign(txtNotes_, std::move(v)); }
    const OptText& projectIDref() const { return projectIDref_.get(); }
    void setProjectIDref(OptText v) { assign(projectIDref_, std::move(v)); }
    const OptText& sessionID() const { return sessionID_.get(); }
    void setSessionID(OptText v) { assign(sessionID_, std::move(v)); }

    Value valueForKey(std::string_view key) const;
    void setValueForKey(std::string_view key, const Value& value);

    // What the archive held under keys this version does not know (see HoldsUnknownKeys).
    const UnknownKeys* unknownKeys() const noexcept;
    void keepUnknownKeys(std::unique_ptr<const UnknownKeys> keys);

    // The archived fields, in archive order (see model/field_table.h); the two button cells are
    // handled by the record itself.
    static constexpr auto fieldTable();

private:
    // What few sessions hold, kept apart so that it does not make every session larger: the two
    // button cells, seldom set, and the keys of a newer version.
    struct Extras {
        Value startClock, textNotes;
        KeptUnknownKeys unknownKeys;
    };
    Extras& extras();

    Tracked<OptText> projectName_, clientName_;
    Tracked<OptDate> sessionDate_, startTime_, endTime_;
    Tracked<OptText> txtNotes_, projectIDref_, sessionID_;
    std::unique_ptr<Extras> extras_;
};
constexpr auto Session::fieldTable() {
    using S = Session;
    return std::tuple{
        fields::text("projectName", &S::projectName_, &S::setProjectName),
        fields::text("clientName", &S::clientName_, &S::setClientName),
        fields::date("sessionDate", &S::sessionDate_, &S::setSessionDate),
        fields::date("startTime", &S::startTime_, &S::setStartTime),
        fields::date("endTime", &S::endTime_, &S::setEndTime),
        fields::text("txtNotes", &S::txtNotes_, &S::setTxtNotes),
        fields::text("projectIDref", &S::projectIDref_, &S::setProjectIDref),
        fields::text("sessionID", &S::sessionID_, &S::setSessionID),
    };
}

using SessionPtr = std::shared_ptr<Session>;
using SessionList = std::vector<SessionPtr>;

}  // namespace billable
