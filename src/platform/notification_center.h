#pragma once

#include <functional>
#include <string>
#include <vector>

namespace billable {

inline constexpr const char* kDataAddedNotification = "BNRDataAdded";
inline constexpr const char* kApplicationWillTerminateNotification =
    "NSApplicationWillTerminateNotification";

struct Notification {
    std::string name;
    const void* sender = nullptr;
    // How the notification describes itself in log lines.
    std::string description() const;
};

// Delivers every post synchronously, before post() returns, to the observers of that name in the
// order they were added.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;
    using Token = int;

    Token addObserver(std::string name, Observer observer);
    void removeObserver(Token token);
    void post(const std::string& name, const void* sender);

private:
    struct Entry {
        Token token;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> entries_;
    Token next_ = 1;
};

}  // namespace billable
