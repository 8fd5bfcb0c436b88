#pragma once

#include <map>
#include <string>

#include "platform/platform.h"

namespace billable {

// A sheet is a window-modal dialog on its parent window, opened with open() so the event loop
// goes on. endSheet runs the sheet's end callback before it returns.
class QtSheets : public Sheets {
public:
    void beginSheet(Window& sheet, Window& parent, EndCallback onEnd) override;
    void endSheet(Window& sheet, int returnCode) override;
    void orderOut(Window& window) override;

    bool isOpen(const Window& sheet) const { return open_.count(&sheet) > 0; }

private:
    std::map<const Window*, EndCallback> open_;
};

}  // namespace billable
