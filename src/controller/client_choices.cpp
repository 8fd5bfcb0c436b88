/*
 * Labels clients for a picker and resolves typed text back to a client. clientChoices starts each
 * label from the company name, adds contact and city where names are shared or empty, adds the
 * identifier where labels still collide, and finally adds the position. findClient rebuilds those
 * choices on every call and tries an exact label before case- and space-insensitive matches.
 */
#include "controller/client_choices.h"

#include <cctype>
#include <map>

namespace billable {

namespace {

std::string textOf(const OptText& text) {
    return text ? text->str() : std::string();
}

// Without surrounding spaces, in lower case (ASCII letters), for a lenient comparison.
std::string folded(std::string_view text) {
    // Characters go to isspace and tolower as unsigned char, since negative char values are
    // outside their domain.
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        // Empty parts are skipped, so a client without a contact reads "Acme (Galway)", not "Acme
        // (, Galway)".
        if (part.empty()) continue;
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

// "Acme (Ana Berg, Galway)"; a client without a company name goes by its details alone.
std::string labelOf(const std::string& name, const std::vector<std::string>& parts) {
    const std::string details = joined(parts);
    if (name.empty())
        return "(" + (details.empty() ? std::string("no company name") : details) + ")";
    return details.empty() ? name : name + " (" + details + ")";
}

}  // namespace

std::vector<ClientChoice> clientChoices(const ClientList& clients) {
    std::vector<ClientChoice> choices;
    std::map<std::string, int> sharing;  // company name: how many clients carry it
    for (const ClientPtr& client : clients)
        if (client) ++sharing[textOf(client->company())];

    // First the name, with contact and city where the name is shared or empty.
    for (const ClientPtr& client : clients) {
        // Null clients get no choice, so every choice's client is non-null, which the dereference
        // in the identifier pass relies on.
        if (!client) continue;
        const std::string name = textOf(client->company());
        const bool plain = !name.empty() && sharing[name] == 1;
        choices.push_back(
            {plain ? name : labelOf(name, {textOf(client->contactName()), textOf(client->city())}),
             client});
    }
    // Labels still alike take the identifier too, and, should even that repeat, the row.
    const auto countLabels = [&choices] {
        std::map<std::string, int> count;
        for (const ClientChoice& choice : choices) ++count[choice.label];
        return count;
    };
    std::map<std::string, int> count = countLabels();
    for (ClientChoice& choice : choices) {
        // Example: two "Acme" clients, both with Ana Berg in Galway, both read "Acme (Ana Berg,
        // Galway)" here, and each gains its identifier, such as ", ID 7".
        if (count[choice.label] < 2) continue;
        const Client& c = *choice.client;
        choice.label = labelOf(textOf(c.company()),
                               {textOf(c.contactName()), textOf(c.city()),
                                c.clientID() ? "ID " + c.clientID()->str() : std::string()});
    }
    count = countLabels();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The suffix counts positions from one among the non-null clients: equal labels in the
        // first and third choices end in " #1" and " #3".
        if (count[choices[i].label] > 1) choices[i].label += " #" + std::to_string(i + 1);
    }
    return choices;
}

ClientMatch findClient(const ClientList& clients, std::string_view typed) {
    const std::string wanted = folded(typed);
    if (wanted.empty()) return {};
    const std::vector<ClientChoice> choices = clientChoices(clients);
    for (const ClientChoice& choice : choices)
        if (choice.label == typed) return {ClientMatch::Kind::Found, choice.client};

    std::vector<ClientPtr> byName, byLabel;
    for (const ClientChoice& choice : choices) {
        if (folded(textOf(choice.client->company())) == wanted) byName.push_back(choice.client);
        if (folded(choice.label) == wanted) byLabel.push_back(choice.client);
    }
    // Name matches come first: with two clients named "Acme", "acme" gives SeveralNamed, and
    // labels that differ only in case can also fill byLabel with several.
    for (const std::vector<ClientPtr>* found : {&byName, &byLabel}) {
        if (found->size() == 1) return {ClientMatch::Kind::Found, found->front()};
        if (found->size() > 1) return {ClientMatch::Kind::SeveralNamed, nullptr};
    }
    return {};
}

}  // namespace billable
