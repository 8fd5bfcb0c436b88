/*
 * Keeps one spare RecentValues per thread. take() hands out that spare with every text and date
 * slot reset, or a new set when there is none. giveBack() stores a set as the spare, replacing any
 * set already held.
 */
#include "format/keyed_archive_value_cache.h"

#include <algorithm>

namespace billable::keyed_archive_detail {

namespace {

std::unique_ptr<RecentValues>& spare() {
    thread_local std::unique_ptr<RecentValues> values;
    return values;
}

}  // namespace

std::unique_ptr<RecentValues> RecentValues::take() {
    std::unique_ptr<RecentValues> values = std::move(spare());
    if (!values) return std::make_unique<RecentValues>();
    std::fill(values->texts.begin(), values->texts.end(), TextSlot{});
    std::fill(values->dates.begin(), values->dates.end(), DateSlot{});
    return values;
}

void RecentValues::giveBack(std::unique_ptr<RecentValues> values) {
    spare() = std::move(values);
}

}  // namespace billable::keyed_archive_detail
