#pragma once

#include <string_view>

#include "controller/import_reading.h"

// Reading Timewarrior's export ("timew export"): a JSON array of intervals such as
// {"id":1,"start":"20240301T090000Z","end":"20240301T103000Z","tags":["Website","Acme"],
//  "annotation":"Fixed the menu"}.
namespace billable {

// Whether the file is JSON rather than CSV: its first character, after a byte-order mark and
// white space, opens an array.
bool looksLikeJsonArray(std::string_view bytes);

// Each interval becomes a session: the first tag is its project, the annotation its notes, the
// local day of its start its day. An interval without an end (still running), without tags or
// with a time that cannot be read is listed with its line; a file that is not a JSON array of
// objects stops the reading where it goes wrong, with its line.
ImportReading readTimewarriorExport(std::string_view bytes);

}  // namespace billable
