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

// One piece of work done for one client.
class Project : public TrackedRecord<RecordClass::Project>, public HoldsUnknownKeys {
public:
    static constexpr std::string_view kClassName = "Project";

    explicit Project(RecordContextPtr ctx);
    // A new project: "New Project" for "The Client", starting and ending today, total "0".
    static std::shared_ptr<Project> create(RecordContextPtr ctx);
    // Reads the record the unarchiver is positioned on; missing keys leave their fields absent and
    // the two dates are normalised again under the setting in force now.
    static std::shared_ptr<Project> initWithCoder(KeyedUnarchiver& coder, RecordContextPtr ctx);
    // Writes the fields of this record; the caller wraps it in beginRecord / endRecord.
    void encodeWithCoder(KeyedArchiver& coder) const;

    const OptText& projectName() const { return projectName_.get(); }
    void setProjectName(OptText v) { assign(projectName_, std::move(v)); }
    const OptText& clientName() const { return clientName_.get(); }
    void setClientName(OptText v) { assign(clientName_, std::move(v)); }
    const OptDate& startDate() const { return startDate_.get(); }
    void setStartDate(const OptDate& d);  // day-normalised
    const OptDate& endDate() const { return endDate_.get(); }
    void setEndDate(const OptDate& d);  // day-normalised
    const OptText& totalTime() const { return totalTime_.get(); }
    void setTotalTime(OptText v) { assign(totalTime_, std::move(v)); }
    const OptText& projectID() const { return projectID_.get(); }
    void setProjectID(OptText v) { assign(projectID_, std::move(v)); }
    const OptText& clientID() const { return clientID_.get(); }
    void setClientID(OptText v) { assign(clientID_, std::move(v)); }

    Value valueForKey(std::string_view key) const;
    void setValueForKey(std::string_view key, const Value& value);

    // Every field, in archive order (see model/field_table.h).
    static constexpr auto fieldTable();

private:
    Tracked<OptText> projectName_, clientName_;
    Tracked<OptDate> startDate_, endDate_;
    Tracked<OptText> totalTime_, projectID_, clientID_;
};
constexpr auto Project::fieldTable() {
    using P = Project;
    return std::tuple{
        fields::text("projectName", &P::projectName_, &P::setProjectName),
        fields::text("clientName", &P::clientName_, &P::setClientName),
        fields::date("startDate", &P::startDate_, &P::setStartDate),
        fields::date("endDate", &P::endDate_, &P::setEndDate),
        fields::text("totalTime", &P::totalTime_, &P::setTotalTime),
        fields::text("projectID", &P::projectID_, &P::setProjectID),
        fields::text("clientID", &P::clientID_, &P::setClientID),
    };
}

using ProjectPtr = std::shared_ptr<Project>;
using ProjectList = std::vector<ProjectPtr>;

}  // namespace billable
