#pragma once

#include "fake_server.h"

#include <functional>
#include <optional>
#include <string>

// A scripted site: the fake server answering the sign-on and broker procedures as a real
// site would, signing on the access code ACC with the verify code VER.
namespace tolvane::broker::testing {

// Answers a call with a whole reply frame, nullopt to leave it to the site, or an empty text
// to have the server go away without an answer.
using Override = std::function<std::optional<std::string>(const Message&)>;

// Parameter 0 of the message deciphered.
std::string Deciphered(const Message& m);
std::string DefaultAnswer(const Message& m);
FakeServer::Script Site(Override override = {});
// The site's answers to calls, for a server of the callback protocol (ServeCallbackCalls).
std::function<void(FakeConnection&, const Message&)> SiteCalls(Override override = {});

} // namespace tolvane::broker::testing
