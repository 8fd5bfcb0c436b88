#pragma once

#include <memory>
#include <string>
#include <utility>

#include "model/record_context.h"
#include "platform/log.h"
#include "storage/day_normaliser.h"
#include "storage/settings.h"
#include "support/manual_clock.h"
#include "support/test_support.h"

namespace billable::test {

// What records need in a test, made as the application makes it: a settings file in a folder of
// the test's own, a clock standing at `now`, the day normalisation over the two, a log that keeps
// its lines and the record context. A fixture derives from it to use the members by name.
struct RecordSetUp {
    explicit RecordSetUp(Date now, std::string folder = makeTempDirForCurrentTest())
        : dir(std::move(folder)), clock(now) {}
    RecordSetUp(const RecordSetUp&) = delete;
    RecordSetUp& operator=(const RecordSetUp&) = delete;

    std::string dir;
    MemoryLog log;
    SettingsFile settings{dir + "/hvSettings.plist", log};
    ManualClock clock;
    DayNormaliser days{settings, clock, log};
    RecordContextPtr ctx = std::make_shared<RecordContext>(log, days);
};

}  // namespace billable::test
