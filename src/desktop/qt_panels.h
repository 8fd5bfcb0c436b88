#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace billable {

// Opens web addresses (the installed help pages) in the user's browser.
class QtWorkspace : public Workspace {
public:
    bool openURL(const std::string& address) override;
};

// File panels, with the next answers settable for tests.
class QtPanels : public Panels {
public:
    std::optional<std::string> runOpenPanel(const std::string& startFolder) override;
    std::optional<std::string> runSavePanel() override;

    // The next panel answers `path` (nothing for a cancelled panel) without showing a window.
    void setNextPath(std::optional<std::string> path) {
        next_ = std::move(path);
        hasNext_ = true;
    }

private:
    std::optional<std::string> takeNext();
    std::optional<std::string> next_;
    bool hasNext_ = false;
};

}  // namespace billable
