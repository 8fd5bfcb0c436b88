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
    std::optional<std::string> runOpenPanel(const PanelOptions& options) override;
    std::optional<std::string> runSavePanel(const PanelOptions& options) override;
    // What the last panel was asked to show (tests look at it).
    const PanelOptions& lastOptions() const { return last_; }

    // The next panel answers `path` (nothing for a cancelled panel) without showing a window.
    void setNextPath(std::optional<std::string> path) {
        next_ = std::move(path);
        hasNext_ = true;
    }

private:
    std::optional<std::string> takeNext();
    std::optional<std::string> next_;
    bool hasNext_ = false;
    PanelOptions last_;
};

}  // namespace billable
