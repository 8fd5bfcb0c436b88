#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/client.h"

namespace billable {

// A client as a project's Client cell offers it: under its company name, or, where several
// clients share that name, under the name with what tells them apart (contact and city, and the
// client's identifier or its row where even those are the same): "Acme (Ana Berg, Galway)".
// No two choices share a label.
struct ClientChoice {
    std::string label;
    ClientPtr client;
};

// The clients of `clients` in their order, each under its label; clients that are null are left
// out.
std::vector<ClientChoice> clientChoices(const ClientList& clients);

struct ClientMatch {
    enum class Kind { Found, NoneNamed, SeveralNamed };
    Kind kind = Kind::NoneNamed;
    ClientPtr client;  // when Found
};

// The client that `typed` names: the one whose label it is; else, letter case and surrounding
// spaces aside, the one whose label or company name it is. A company name several clients share
// names none of them (SeveralNamed).
ClientMatch findClient(const ClientList& clients, std::string_view typed);

}  // namespace billable
