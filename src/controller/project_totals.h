#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/project.h"
#include "model/session.h"

namespace billable {

// Whole seconds from a session's start to its end, cut toward zero; 0 when either is absent
// (a session not started, or started and never stopped) or the difference is not finite.
// Absurd differences are held to about 127,000 years, so no sum of them overflows.
std::int64_t wholeSecondsOf(const Session& session);

// a + b, held at the limits of the 64-bit range instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);

// A total as "%d:%d:%d" (hours, minutes, seconds) with divisions that cut toward zero, so a
// negative total of 3725 seconds reads "-1:-2:-5".
std::string durationText(std::int64_t totalSeconds);

// Each project's total in whole seconds, in the order of `projects` (0 for a project without an
// identifier or without sessions).
std::vector<std::int64_t> projectTotalSeconds(const ProjectList& projects,
                                              const SessionList& sessions);

// Sets every project's totalTime to the duration text of the sessions whose projectIDref equals
// its projectID. One pass over the sessions, whatever the number of projects.
void computeProjectTotals(const ProjectList& projects, const SessionList& sessions);

}  // namespace billable
