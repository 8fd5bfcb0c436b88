#pragma once

#include <cstddef>

// The most heap memory a piece of code held at once, above what was in use when it began:
// the bound that hostile inputs must never push a reader past.
namespace billable::test {

class AllocationMeter {
public:
    // Whether this build can measure (AddressSanitizer's allocator hooks, or the replaced
    // operator new of a build without it).
    static bool available();
    // Starts a measurement; one at a time.
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    // The peak so far, in bytes above the use at the start.
    std::size_t peakBytes() const;
};

}  // namespace billable::test
