#pragma once

#include <functional>
#include <memory>

#include "controller/edit_history.h"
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

// Makes the preferences controller on first use; its profiles carry `records`, and its saves
// are steps of `history`.
using PreferenceControllerFactory = std::function<std::unique_ptr<PreferenceWindowController>(
    const RecordContextPtr& records, EditHistory& history)>;

}  // namespace billable
