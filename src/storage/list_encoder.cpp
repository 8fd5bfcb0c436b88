/*
 * Compares a list encoding continued from its last point with the same list encoded whole; when
 * they differ, it names the list on standard error and aborts the process.
 */
#include "storage/list_encoder.h"

#include <cstdio>
#include <cstdlib>

namespace billable {

void ListEncoder::verifyContinued(std::string_view rootKey, const std::string& continued,
                                  const std::string& whole) {
    if (continued == whole) return;
    std::fprintf(stderr,
                 "billable: the list \"%.*s\" encoded from where its last encoding left off "
                 "differs from the list encoded whole: a change escaped the change marks\n",
                 static_cast<int>(rootKey.size()), rootKey.data());
    std::abort();
}

}  // namespace billable
