#pragma once

#include "procedures/session.h"
#include "protocol/reply.h"
#include "protocol/request.h"
#include "store/database.h"
#include "store/dates.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::server {

// A refusal: sent in the reply's security segment (the client reports it as "Error Returned").
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure the user should read: sent as a server error (byte 24 and the text).
class ProcedureFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A filing refused for a reason the user can act on: answered "0^" and the reason, the way
// every filing answers a refusal. Whatever the filing wrote before is rolled back with its
// transaction.
class FilingRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a handler sees of one call: its parameters (already UTF-8), the session and the store.
class CallContext {
public:
    CallContext(Database& db, Session& session, const ServerSettings& settings,
                const std::vector<Param>& params)
        : m_db(db), m_session(session), m_settings(settings), m_params(params),
          m_clock(settings.today) {}

    Database& db() { return m_db; }
    Session& session() { return m_session; }
    const ServerSettings& settings() const { return m_settings; }
    const Clock& clock() const { return m_clock; }
    Date today() const { return m_clock.today(); }

    std::size_t paramCount() const { return m_params.size(); }
    // The value of a literal parameter; empty when it was not sent.
    const std::string& literal(std::size_t index) const;
    // The entries of a list parameter; empty when it was not sent.
    const std::vector<std::pair<std::string, std::string>>& list(std::size_t index) const;
    // The entry of a list parameter under a subscript; empty when missing.
    std::string listValue(std::size_t index, std::string_view subscript) const;

    // The signed-on user (dispatch guarantees one for every non-sign-on procedure).
    std::int64_t userId() const;
    // A patient number parameter: refuses anything but a known patient.
    std::int64_t patientParam(std::size_t index) { return patientNumber(literal(index)); }
    // The same for a patient number that came as one value of a list.
    std::int64_t patientNumber(const std::string& text);

    void audit(std::string_view action, std::optional<std::int64_t> patientId,
               std::string_view detail = {});

private:
    Database& m_db;
    Session& m_session;
    const ServerSettings& m_settings;
    const std::vector<Param>& m_params;
    Clock m_clock;
};

enum class Access {
    Anytime,  // sign-on and broker procedures
    SignedOn, // after sign-on, in any context
    Context,  // after sign-on, inside the named option's context
};

using Handler = std::function<Answer(CallContext&)>;

struct Procedure {
    std::string name;
    Access access = Access::Context;
    std::string option;
    Handler handler;
};

// Remote procedures by name, each with the option that allows it.
class Registry {
public:
    void add(std::string name, Access access, Handler handler, std::string option = {});
    const Procedure* find(std::string_view name) const;
    bool knowsOption(std::string_view option) const;
    // Every name, in order (for tests that call each procedure).
    std::vector<std::string> names() const;

private:
    std::map<std::string, Procedure, std::less<>> m_procedures;
};

// Every procedure of mondrel-sim.
const Registry& procedures();

void registerBrokerProcedures(Registry& registry);
void registerSignOnProcedures(Registry& registry);
void registerPatientProcedures(Registry& registry);
void registerRecordProcedures(Registry& registry);
void registerDemographicsProcedures(Registry& registry);
void registerFlowsheetProcedures(Registry& registry);
void registerComplicationProcedures(Registry& registry);
void registerOrderProcedures(Registry& registry);
void registerEncounterProcedures(Registry& registry);
void registerNoteProcedures(Registry& registry);
void registerConsultProcedures(Registry& registry);
void registerUtilityProcedures(Registry& registry);
void registerVisitProcedures(Registry& registry);
void registerNomogramProcedures(Registry& registry);

// How a call ended, for the log: answered; refused (unknown procedure, not signed on, outside
// its context, or refused by its handler); declined (a filing answered "0^reason"); failed (a
// server error the user reads); error (a fault of the server, logged with its cause).
enum class CallOutcome { answered, refused, declined, failed, error };
std::string_view outcomeName(CallOutcome outcome);

// Runs one call: checks sign-on and context, converts the texts at the wire boundary, and
// frames the reply. Never throws for anything a client sends.
std::string dispatchCall(const Request& request, Session& session, Database& db,
                         const ServerSettings& settings, CallOutcome* outcome = nullptr);

// What the server does when a connection ends: releases the locks that a completed visit
// left to the end of the session. Never throws.
void endSession(Session& session, Database& db, const ServerSettings& settings);

} // namespace tolvane::server
