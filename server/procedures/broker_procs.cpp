// The broker's own procedures: application context, server time-out, keep-alive.
#include "procedures/registry.h"
#include "protocol/cipher.h"
#include "store/users.h"

namespace tolvane::server {

namespace {

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text.substr(0, 80)) {
        out.push_back(static_cast<unsigned char>(c) < 32 ? '?' : c);
    }
    return out;
}

// "1" opens the context; the refusal text is what the client looks for to answer False.
Answer createContext(CallContext& ctx) {
    const auto option = decipherCode(ctx.literal(0));
    ctx.session().context.clear();
    if (option && option->empty()) {
        return Answer::value("1"); // the broker opens an empty context after sign-on
    }
    const std::string name = option ? *option : std::string();
    if (option && procedures().knowsOption(name) && userHasOption(ctx.db(), ctx.userId(), name)) {
        ctx.session().context = name;
        return Answer::value("1");
    }
    throw Refusal("User does not have access to option " + printable(name) + ".");
}

} // namespace

void registerBrokerProcedures(Registry& registry) {
    registry.add("QZK CREATE CONTEXT", Access::SignedOn, createContext);
    registry.add("QZK GET BROKER INFO", Access::Anytime, [](CallContext& ctx) {
        return Answer::list({std::to_string(ctx.settings().serverTimeout)});
    });
    registry.add("QZK IM HERE", Access::Anytime, [](CallContext&) { return Answer::value("1"); });
}

} // namespace tolvane::server
