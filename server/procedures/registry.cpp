/*
 * Takes one remote call from its wire form to a framed reply and keeps the table of procedures
 * that can be called. A call is looked up by name, checked against the session's sign-on and
 * context, converted to UTF-8 and passed to its handler through a CallContext. The handler's
 * answer, or the type of exception it throws, decides the reply's form and the reported outcome.
 * The table is built on first use and is read-only afterwards. When a connection ends, the locks
 * the session put off releasing are dropped here too.
 */
#include "procedures/registry.h"

#include "net/log.h"
#include "procedures/fields.h"
#include "protocol/wire_text.h"

#include <charconv>

namespace tolvane::server {

namespace {

// Lives at namespace scope because list() returns a reference to it when the parameter was not
// sent.
const std::vector<std::pair<std::string, std::string>> kNoEntries;

// The limit counts bytes, not characters. Control bytes become '?', so a tab or line break in the
// client's text does not reach the reply.
std::string shorten(std::string_view text, std::size_t limit) {
    std::string out;
    for (const char c : text.substr(0, limit)) {
        // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as
        // negative, and so below 32, and turn them all into '?'.
        out.push_back(static_cast<unsigned char>(c) < 32 ? '?' : c);
    }
    return out;
}

std::vector<Param> paramsFromWire(const std::vector<Param>& params) {
    std::vector<Param> out;
    out.reserve(params.size());
    for (const Param& p : params) {
        Param q;
        q.type = p.type;
        q.value = fromWire(p.value);
        for (const auto& [subscript, value] : p.mult) {
            q.mult.emplace_back(fromWire(subscript), fromWire(value));
        }
        out.push_back(std::move(q));
    }
    return out;
}

} // namespace

const std::string& CallContext::literal(std::size_t index) const {
    static const std::string none;
    return index < m_params.size() ? m_params[index].value : none;
}

const std::vector<std::pair<std::string, std::string>>& CallContext::list(std::size_t index) const {
    return index < m_params.size() ? m_params[index].mult : kNoEntries;
}

// The first entry wins when a subscript occurs twice. A missing subscript and an entry with an
// empty value look the same to the caller.
std::string CallContext::listValue(std::size_t index, std::string_view subscript) const {
    for (const auto& [sub, value] : list(index)) {
        if (sub == subscript) {
            return value;
        }
    }
    return {};
}

// The Refusal thrown here ends the handler, and dispatchCall turns it into the reply's security
// segment.
std::int64_t CallContext::userId() const {
    if (!m_session.userId) {
        throw Refusal("You are not signed on.");
    }
    return *m_session.userId;
}

std::int64_t CallContext::patientNumber(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be one positive number. "12a" stops before the end, " 12" and an empty
    // text do not parse, "-5" parses but is not positive, and a number beyond 64 bits sets ec.
    if (ec != std::errc{} || end != text.data() + text.size() || id <= 0) {
        throw ProcedureFailure("\"" + shorten(text, 40) + "\" is not a patient number.");
    }
    auto stmt = m_db.query("SELECT 1 FROM patients WHERE id = ?", id);
    if (!stmt.step()) {
        throw ProcedureFailure("There is no patient with the number " + text + ".");
    }
    // Set after the lookup has succeeded, so a refused number leaves the session on the patient it
    // had before.
    m_session.patientId = id;
    return id;
}

// Opens no transaction of its own, so a caller can commit the entry together with the change it
// records, as endSession does. The user is passed as an optional rather than through userId(), so
// a missing sign-on does not throw here.
void CallContext::audit(std::string_view action, std::optional<std::int64_t> patientId,
                        std::string_view detail) {
    m_db.run("INSERT INTO audit(at, user_id, patient_id, action, detail) VALUES (?, ?, ?, ?, ?)",
             m_clock.stamp(), m_session.userId, patientId, action, detail);
}

void Registry::add(std::string name, Access access, Handler handler, std::string option) {
    // The name is copied into the procedure because the next line moves the original into the
    // map's key.
    Procedure proc{name, access, std::move(option), std::move(handler)};
    // A name registered twice keeps the later procedure.
    m_procedures.insert_or_assign(std::move(name), std::move(proc));
}

// The map's transparent comparison takes the string_view without building a string. The pointer
// stays valid while the entry exists, since map nodes do not move.
const Procedure* Registry::find(std::string_view name) const {
    const auto it = m_procedures.find(name);
    return it == m_procedures.end() ? nullptr : &it->second;
}

bool Registry::knowsOption(std::string_view option) const {
    for (const auto& [name, proc] : m_procedures) {
        // An option given to a procedure with another access level does not count, because
        // dispatchCall compares options for Context procedures alone.
        if (proc.access == Access::Context && proc.option == option) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    out.reserve(m_procedures.size());
    for (const auto& [name, proc] : m_procedures) {
        out.push_back(name);
    }
    return out;
}

const Registry& procedures() {
    // The language runs this initialiser once, even when several threads arrive together. The
    // result is const, so later lookups need no lock.
    static const Registry registry = [] {
        Registry r;
        registerBrokerProcedures(r);
        registerSignOnProcedures(r);
        registerPatientProcedures(r);
        registerRecordProcedures(r);
        registerDemographicsProcedures(r);
        registerFlowsheetProcedures(r);
        registerComplicationProcedures(r);
        registerOrderProcedures(r);
        registerEncounterProcedures(r);
        registerNoteProcedures(r);
        registerConsultProcedures(r);
        registerUtilityProcedures(r);
        registerVisitProcedures(r);
        registerNomogramProcedures(r);
        return r;
    }();
    return registry;
}

std::string_view outcomeName(CallOutcome outcome) {
    switch (outcome) {
    case CallOutcome::answered:
        return "answered";
    case CallOutcome::refused:
        return "refused";
    case CallOutcome::declined:
        return "declined";
    case CallOutcome::failed:
        return "failed";
    case CallOutcome::error:
        return "error";
    }
    // Reached when the value is none of the enumerators. Leaving out a default lets compilers warn
    // when a new outcome has no name here.
    return "error";
}

std::string dispatchCall(const Request& request, Session& session, Database& db,
                         const ServerSettings& settings, CallOutcome* outcome) {
    CallOutcome ignored = CallOutcome::answered;
    // Binding to a local when the caller passed null lets the code below set the outcome without
    // checking the pointer each time.
    CallOutcome& result = outcome != nullptr ? *outcome : ignored;
    // The preset covers the early returns below and the Refusal handler, none of which set an
    // outcome themselves.
    result = CallOutcome::refused;
    const std::string name = fromWire(request.name);
    const Procedure* proc = procedures().find(name);
    if (proc == nullptr) {
        return frameReply(
            "Remote procedure '" + shorten(name, 100) + "' doesn't exist on the server.", {}, {});
    }
    if (proc->access != Access::Anytime && !session.userId) {
        return frameReply("You must sign on before calling " + name + ".", {}, {});
    }
    // The open context must equal the procedure's option exactly. An empty context gets its own
    // message, so the user can tell "none opened" from "the wrong one".
    if (proc->access == Access::Context && session.context != proc->option) {
        if (session.context.empty()) {
            return frameReply("Application context has not been created!", {}, {});
        }
        return frameReply("Remote procedure " + name + " is not allowed in the context " +
                              session.context + ".",
                          {}, {});
    }
    // The parameters may hold codes: they are wiped when the call is over.
    struct WipedParams {
        std::vector<Param> params;
        ~WipedParams() { wipeParams(params); }
    } converted{paramsFromWire(request.params)};
    // CallContext keeps a reference to these parameters. They are declared before it and so
    // outlive it, and they are wiped on every way out, exceptions included.
    const std::vector<Param>& params = converted.params;
    CallContext ctx(db, session, settings, params);
    try {
        const Answer answer = proc->handler(ctx);
        // If converting or framing the answer throws after this, a handler below replaces the
        // outcome.
        result = CallOutcome::answered;
        return frameReply({}, {}, toWire(answerData(answer)));
    } catch (const FilingRefusal& refusal) {
        result = CallOutcome::declined;
        // To the client this is an ordinary data answer, not an error, so the error segments stay
        // empty.
        return frameReply({}, {}, toWire(answerData(Answer::list({"0^" + field(refusal.what())}))));
    } catch (const Refusal& refusal) {
        return frameReply(toWire(refusal.what()), {}, {});
    } catch (const ProcedureFailure& failure) {
        result = CallOutcome::failed;
        return frameServerError(toWire(failure.what()));
    } catch (const std::exception& e) {
        // Must stay the last handler, since the three types above derive from std::exception too.
        // The cause goes to the log and the client gets a general text.
        result = CallOutcome::error;
        logEvent({session.connection, session.userId}, "error in " + name + ": " + e.what());
        return frameServerError("The server could not complete " + name +
                                "; the error is in the server's log.");
    }
}

void endSession(Session& session, Database& db, const ServerSettings& settings) {
    if (!session.userId || session.unlockAtEnd.empty()) {
        return;
    }
    // Needs a name because the context keeps a reference to it.
    const std::vector<Param> none;
    CallContext ctx(db, session, settings, none);
    for (const std::int64_t patientId : session.unlockAtEnd) {
        try {
            // One transaction for each patient, so a failed release is logged and the remaining
            // ones still go ahead.
            Transaction tx(db);
            db.run("DELETE FROM record_locks WHERE patient_id = ? AND user_id = ?", patientId,
                   *session.userId);
            // Read before audit() runs its own INSERT, which would change the count. When no lock
            // was held, no entry is written.
            if (db.changes() > 0) {
                ctx.audit("unlock", patientId, "visit completed");
            }
            tx.commit();
        } catch (const std::exception& e) {
            logEvent({session.connection, session.userId}, "cannot release the lock on patient " +
                                                               std::to_string(patientId) + ": " +
                                                               e.what());
        }
    }
    // Emptied even after a failed release, so a second call returns at once.
    session.unlockAtEnd.clear();
}

} // namespace tolvane::server
