#pragma once

#include <functional>
#include <memory>

#include "model/record_context.h"

namespace billable {

// What the main window's controller knows of the preferences window's controller: that it shows
// its window. The preferences controller itself lives above the controllers (preferences/).
class PreferenceWindowController {
public:
    virtual ~PreferenceWindowController() = default;
    // Loads the window the first time, then brings it to the front.
    virtual void showWindow() = 0;
};

// Makes the preferences controller on first use; its profiles carry `records`.
using PreferenceControllerFactory =
    std::function<std::unique_ptr<PreferenceWindowController>(const RecordContextPtr& records)>;

}  // namespace billable
