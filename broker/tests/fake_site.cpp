/*
 * Turns a decoded call into the reply frame a site would send. The function from SiteCalls asks
 * the override first and falls back to DefaultAnswer when there is none or it returns nullopt.
 * Site hands that function to ServeCalls, which makes it a whole server script.
 */
#include "fake_site.h"

#include "broker/encipher.h"

namespace tolvane::broker::testing {

std::string Deciphered(const Message& m) {
    return m.params.empty() ? std::string() : DecipherCode(m.params[0].value);
}

std::string DefaultAnswer(const Message& m) {
    if (m.name == "ZRS SIGNON SETUP") {
        return Frame(Lines({"SIMSERVER", "VOL", "UCI", "9200", "5", "0"}));
    }
    if (m.name == "ZRS AV CODE") {
        return Deciphered(m) == "ACC;VER"
                   ? Frame(Lines({"42", "0", "0", "", "", "0"}))
                   : Frame(Lines({"0", "0", "0", "Not a valid ACCESS CODE/VERIFY CODE pair."}));
    }
    if (m.name == "ZRS DIVISION GET") {
        return Frame(Lines({"0"}));
    }
    if (m.name == "ZRS GET USER INFO") {
        return Frame(Lines({"42", "POOL,JANE", "Jane Pool", "500^MAIN", "NURSE", "", "", "", "7"}));
    }
    if (m.name == "QZK GET BROKER INFO") {
        return Frame(Lines({"300"}));
    }
    if (m.name == "QZK CREATE CONTEXT") {
        const std::string option = Deciphered(m);
        // A call without parameters gives an empty option, which is accepted too. A refusal
        // travels in the security segment and leaves the data empty.
        return (option.empty() || option == "TOLV ANTICOAGULATION CONTEXT")
                   ? Frame("1")
                   : Frame("", "The user does not have access to option " + option);
    }
    if (m.name == "QZK IM HERE") {
        return Frame("1");
    }
    // Procedure X with parameters a and b is echoed as X|a|b, followed by a second line. Entries
    // of a list parameter are left out, only its value is shown.
    std::string echo = m.name;
    for (const auto& p : m.params) {
        echo += "|" + p.value;
    }
    return Frame(echo + "\r\nsecond line");
}

FakeServer::Script Site(Override override) {
    return ServeCalls(SiteCalls(std::move(override)));
}

std::function<void(FakeConnection&, const Message&)> SiteCalls(Override override) {
    return [override](FakeConnection& c, const Message& call) {
        std::optional<std::string> answer;
        if (override) {
            answer = override(call);
        }
        if (answer && answer->empty()) {
            c.close(); // the server goes away without an answer
            return;
        }
        c.send(answer ? *answer : DefaultAnswer(call));
    };
}

} // namespace tolvane::broker::testing
