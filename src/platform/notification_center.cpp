/*
 * Keeps observers as token, name and callback entries, in the order they were added. post picks
 * the callbacks whose name matches and then calls each one before returning.
 */
#include "platform/notification_center.h"

#include <algorithm>
#include <cstdio>

namespace billable {

std::string Notification::description() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%p", sender);
    return "NSConcreteNotification {name = " + name + "; object = " + buf + "}";
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer) {
    entries_.push_back({next_, std::move(name), std::move(observer)});
    // Tokens count up from 1 and are not handed out again, so removing one token leaves later
    // observers alone.
    return next_++;
}

void NotificationCenter::removeObserver(Token token) {
    // An unknown or already removed token matches no entry and changes nothing.
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const std::string& name, const void* sender) {
    const Notification n{name, sender};
    // Copy first: an observer may add or remove observers while being notified.
    std::vector<Observer> targets;
    for (const Entry& e : entries_)
        if (e.name == name) targets.push_back(e.observer);
    for (const Observer& o : targets) o(n);
}

}  // namespace billable
