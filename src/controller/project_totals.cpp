/*
 * Sums session durations per project into the "h:m:s" texts stored on each project.
 * projectTotalSeconds gives each distinct projectID a slot in an IdentifierSlots hash table. It
 * then walks the sessions once, adding each session's whole seconds to its project's slot with
 * saturating addition, and finally copies the slot totals back to the projects in list order.
 * computeProjectTotals formats those totals and writes them into the projects.
 */
#include "controller/project_totals.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/prefetch.h"

namespace billable {

namespace {

// Far beyond any real session, small enough that 200,000 of them cannot overflow the sum.
constexpr double kLargestSessionSeconds = 4.0e12;

// Identifiers to slot numbers in an open-addressed table: the lookup runs once per stored
// session, so it hashes inline and stays within a few cache lines.
class IdentifierSlots {
public:
    // Marks an empty entry and a key not found; no real slot number reaches it.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The capacity is a power of two, at least 16 and at least twice `expected`: 10 expected gives
    // 32. The probe loops end only at an empty entry or a match, so inserting no more keys than
    // expected keeps the table at most half full and the loops finite.
    explicit IdentifierSlots(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        entries_.resize(capacity);
        // Because the capacity is a power of two, `& mask_` takes the place of a modulo.
        mask_ = capacity - 1;
    }

    // The slot of `key`, a new one when it is not there yet.
    std::size_t insert(std::string_view key) {
        const std::uint64_t hash = hashOf(key);
        // Linear probing, wrapping from the last entry back to the first.
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Entry& e = entries_[i];
            if (e.slot == kNone) {
                // Slots are numbered 0, 1, 2… in the order keys first arrive, so they index a
                // vector of size() totals directly.
                e = {hash, key, size_++};
                return e.slot;
            }
            // The stored hash is compared first, so most mismatches skip the string comparison.
            if (e.hash == hash && e.key == key) return e.slot;
        }
    }

    std::size_t find(std::string_view key) const {
        const std::uint64_t hash = hashOf(key);
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Entry& e = entries_[i];
            // With no removals, a stored key would sit before the first empty entry on its probe
            // path, so reaching one means the key is absent.
            if (e.slot == kNone) return kNone;
            if (e.hash == hash && e.key == key) return e.slot;
        }
    }

    std::size_t size() const { return size_; }

private:
    struct Entry {
        std::uint64_t hash = 0;
        std::string_view key;
        std::size_t slot = kNone;
    };

    // FNV-1a.
    static std::uint64_t hashOf(std::string_view key) {
        std::uint64_t h = 14695981039346656037ULL;
        for (const unsigned char ch : key) h = (h ^ ch) * 1099511628211ULL;
        return h;
    }

    std::vector<Entry> entries_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

}  // namespace

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // The builtin returns true on overflow; only when b > 0 can the sum run past the maximum, so
    // the sign of b picks the limit.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

std::int64_t wholeSecondsOf(const Session& session) {
    const OptDate& start = session.startTime();
    const OptDate& end = session.endTime();
    if (!start || !end) return 0;
    // trunc cuts toward zero: 90.7 becomes 90 and -90.7 becomes -90. An end before the start gives
    // a negative count.
    const double seconds = std::trunc(*end - *start);
    if (!std::isfinite(seconds)) return 0;
    // The clamp comes before the cast, because converting a double outside the 64-bit range to an
    // integer is undefined.
    return static_cast<std::int64_t>(
        std::clamp(seconds, -kLargestSessionSeconds, kLargestSessionSeconds));
}

std::string durationText(std::int64_t total) {
    // Integer division truncates toward zero: 3725 gives 1, 2 and 5, printed "1:2:5" without zero
    // padding.
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = (total - 3600 * hours) / 60;
    const std::int64_t seconds = total - 3600 * hours - 60 * minutes;
    // 80 bytes hold three signed 19-digit numbers and two colons.
    char buf[80];
    std::snprintf(buf, sizeof buf, "%" PRId64 ":%" PRId64 ":%" PRId64, hours, minutes, seconds);
    return buf;
}

std::vector<std::int64_t> projectTotalSeconds(const ProjectList& projects,
                                              const SessionList& sessions) {
    // One slot per distinct projectID; projects sharing an identifier share its total, as the
    // project-by-session walk gives them.
    IdentifierSlots slots(projects.size());
    // Null projects and projects without an identifier keep kNone and end with 0.
    std::vector<std::size_t> slotOfProject(projects.size(), IdentifierSlots::kNone);
    for (std::size_t p = 0; p < projects.size(); ++p)
        if (projects[p] && projects[p]->projectID())
            slotOfProject[p] = slots.insert(*projects[p]->projectID());

    std::vector<std::int64_t> totals(slots.size(), 0);
    // With no identifiers no session can match, so the walk over the sessions is skipped.
    if (!totals.empty()) {
        visitPrefetched(
            sessions,
            [&](const Session& session) {
                // Sessions without a project reference, or with one that no project has, add
                // nothing.
                if (!session.projectIDref()) return;
                const std::size_t slot = slots.find(*session.projectIDref());
                if (slot == IdentifierSlots::kNone) return;
                // Each term is already clamped, and saturation stops even an extreme sum from
                // wrapping to the other sign.
                totals[slot] = saturatingAdd(totals[slot], wholeSecondsOf(session));
            },
            &Session::projectIDref, &Session::startTime);
    }

    std::vector<std::int64_t> byProject(projects.size(), 0);
    for (std::size_t p = 0; p < projects.size(); ++p)
        if (slotOfProject[p] != IdentifierSlots::kNone) byProject[p] = totals[slotOfProject[p]];
    return byProject;
}

void computeProjectTotals(const ProjectList& projects, const SessionList& sessions) {
    const std::vector<std::int64_t> seconds = projectTotalSeconds(projects, sessions);
    // seconds has one entry per project in the same order, so the indices line up; null entries
    // are skipped.
    for (std::size_t p = 0; p < projects.size(); ++p)
        if (projects[p]) projects[p]->setTotalTime(durationText(seconds[p]));
}

}  // namespace billable
