#pragma once

#include <functional>
#include <optional>
#include <string>

namespace billable {

// A question answered with a typed time of day, or declined: a message, one time field and two or
// three buttons. The platform keeps the question open while the typed text has a problem, showing
// what `problemWith` says about it.
struct TimeQuestion {
    std::string title;
    std::string message;
    std::string fieldLabel;    // what the field asks for ("Stopped at")
    std::string prefill;       // the field's text when the question opens (may be empty)
    std::string acceptTitle;   // the button that takes the typed time; Enter presses it
    std::string declineTitle;  // the button that declines; Escape presses it
    // A third button that declines this question and every later one of the same run; none: no
    // such button.
    std::optional<std::string> declineAllTitle;
    // What is wrong with a typed text, as a sentence; empty when the text is accepted.
    std::function<std::string(const std::string& typed)> problemWith;
};

struct TimeAnswer {
    enum class Kind { Accepted, Declined, DeclinedAll };
    Kind kind = Kind::Declined;
    std::string typed;  // Accepted: the text, which `problemWith` accepted
};

class TimePrompt {
public:
    virtual ~TimePrompt() = default;
    virtual TimeAnswer askTime(const TimeQuestion& question) = 0;
};

}  // namespace billable
