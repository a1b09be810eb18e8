/*
 * Plays a clinician's filings against a running server and then checks the database against what
 * the client was told. runFilings signs on, sends the filings in the order of scenarioFilings and
 * notes how each one ended; several carry a text tagged with the cycle number. storeProblems later
 * looks for those tags in the data and in the audit table, compares the growth of both since
 * takeBaseline, and returns one message for each mismatch. The baseline has to be taken before the
 * first run, and runs on one store need different cycle numbers, because a tag is expected exactly
 * once.
 */
#include "support/filing_scenario.h"

#include "procedures/fields.h"
#include "protocol/cipher.h"
#include "store/database.h"
#include "support/in_process.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

namespace tolvane::server::testing {

namespace {

// The wording is a contract: TagCounts and the LIKE patterns in the SQL below spell out " of cycle
// " themselves, so a change here must be made there too.
std::string tag(const char* what, int cycle) {
    return std::string(what) + " of cycle " + std::to_string(cycle);
}

Answered answerOf(const Reply& reply) {
    // A security text or a server error decides the matter before any data is looked at.
    if (!reply.security.empty() || reply.serverError()) {
        return Answered::refused;
    }
    const std::vector<std::string> lines = reply.lines();
    const std::string first = lines.empty() ? std::string() : lines[0];
    // "0^reason" has "0" as its first piece and counts as refused, as does a line that starts with
    // a minus sign. Other answers, such as "1" or a note number, count as filed.
    return piece(first, 1) == "0" || first.starts_with("-") ? Answered::refused : Answered::filed;
}

// Gives the first column of the first row, or 0 when the query has no row, so a caller can't tell
// a missing row from a stored 0.
long number(Database& db, const std::string& sql) {
    auto stmt = db.prepare(sql);
    return stmt.step() ? stmt.integer(0) : 0;
}

// The same for text. storeProblems takes an empty result from the audit table to mean that there
// is no such row, and skips the comparison.
std::string textOf(Database& db, const std::string& sql) {
    auto stmt = db.prepare(sql);
    return stmt.step() ? stmt.text(0) : std::string();
}

// Adds the quotes that an audit detail has round a value. It escapes nothing inside the text.
std::string quotedText(const std::string& text) {
    return "\"" + text + "\"";
}

// How many rows of a query hold each cycle's tag ("Visit of cycle 12"), read in one pass: the
// checks ask for every run of a long load, and a scan of the table per run made the check
// outlast the load. A row counts once for each cycle whose tag it holds with before just ahead
// and after just behind; with atEnd nothing may follow, with whole nothing may come ahead
// either (the LIKE '%tag', LIKE '%tag"' and = 'tag' of a query by cycle).
class TagCounts {
public:
    enum class Anchor { anywhere, atEnd, whole };

    TagCounts(Database& db, const std::string& sql, const std::string& before, const char* what,
              const std::string& after, Anchor anchor) {
        const std::string lead = before + what + " of cycle ";
        auto rows = db.prepare(sql);
        while (rows.step()) {
            const std::string text = rows.text(0);
            // A set, so that a row that repeats a cycle's tag adds only one to that cycle.
            std::set<std::string> cycles;
            // The search goes on one character after each hit, so a tag that fails the tests below
            // doesn't hide a later one in the same text.
            for (size_t at = text.find(lead); at != std::string::npos;
                 at = text.find(lead, at + 1)) {
                // Hits come from left to right. Once one lies past position 0, no later one can
                // start the text, so the row is done.
                if (anchor == Anchor::whole && at != 0) {
                    break;
                }
                const size_t from = at + lead.size();
                size_t to = from;
                // Takes all the digits there are, so "Visit of cycle 12" counts for cycle 12 and
                // never for cycle 1.
                while (to < text.size() && text[to] >= '0' && text[to] <= '9') {
                    ++to;
                }
                // Rejects a lead without digits, a wrong ending, or trailing text where none is
                // allowed. Take a detail that ends in Complication of cycle 7" with a quote as
                // after: to stops at the quote, to + 1 is the length of the text, and the row
                // counts for "7". If the text ends too early, compare sees a shorter piece and
                // reports a difference.
                if (to == from || text.compare(to, after.size(), after) != 0 ||
                    (anchor != Anchor::anywhere && to + after.size() != text.size())) {
                    continue;
                }
                cycles.insert(text.substr(from, to - from));
            }
            for (const std::string& cycle : cycles) {
                ++m_counts[cycle];
            }
        }
    }

    // Keys are the digits as found in the text, so a number written with leading zeros would not
    // be found here. A cycle that no row mentions gives 0.
    long of(int cycle) const {
        const auto it = m_counts.find(std::to_string(cycle));
        return it == m_counts.end() ? 0 : it->second;
    }

private:
    std::map<std::string, long> m_counts;
};

// The correction of one entry: its values as the history shows them, one comment of the cycle.
std::vector<WireParam> correction(const std::string& historyLine, int cycle, const Clinician& who) {
    const std::string head = piece(historyLine, 1);
    // The head has the form "comments,complications|date". Without a bar, npos + 1 wraps round to
    // 0 and the whole head is taken.
    const std::string date = head.substr(head.find('|') + 1);
    // Apart from the flag and the tagged comment, the values come from the history line and the
    // clinician, so the entry is sent back with the values it was shown with.
    ListParam list{{{"0", who.patient},
                    {"1", piece(historyLine, 2)},
                    {"2", date},
                    {"3", piece(historyLine, 3)},
                    {"4", piece(historyLine, 8)},
                    {"5", piece(historyLine, 6)},
                    {"6", who.user},
                    {"7", "1"},
                    {"8", tag("Corrected", cycle)}}};
    return {list, ""};
}

// The oldest entry of the history that can be corrected (one with an INR), so that every run
// corrects the same one.
std::string oldestEntry(const std::vector<std::string>& history) {
    std::string chosen;
    long chosenId = -1;
    // The loop has no step of its own, because how far to move depends on the line read.
    for (size_t i = 0; i < history.size();) {
        const std::string& line = history[i];
        const size_t comma = line.find(',');
        const size_t bar = line.find('|');
        // An entry's header has a comma and then a bar. Lines of another shape are stepped over
        // one at a time.
        if (comma == std::string::npos || bar == std::string::npos || bar < comma) {
            ++i;
            continue;
        }
        // strtol stops at the first character that isn't a digit, here the comma, and for the
        // second count the bar.
        const long comments = std::strtol(line.c_str(), nullptr, 10);
        const long complications = std::strtol(line.c_str() + comma + 1, nullptr, 10);
        const long id = std::strtol(piece(line, 2).c_str(), nullptr, 10);
        // The lowest id is taken as the oldest entry. Entries with an empty third piece, the INR,
        // are passed over.
        if (!piece(line, 3).empty() && (chosenId < 0 || id < chosenId)) {
            chosen = line;
            chosenId = id;
        }
        // Jumps over the comment and complication lines that follow a header, so their free text
        // is never read as one. A header "2,1|..." moves on by 1 + 2 + 1 = 4 lines. Negative
        // counts are raised to 0, so the loop always advances.
        i += 1 + static_cast<size_t>(std::max(0L, comments) + std::max(0L, complications));
    }
    return chosen;
}

} // namespace

// A name's position here is also its index in FilingRun::answers and FilingRun::replies. Adding or
// moving a filing means changing runFilings in the same way.
const std::vector<std::string>& scenarioFilings() {
    // In the order runFilings makes them.
    static const std::vector<std::string> names = {
        "TOLV1 LOCK",        "TOLV1 LOG",       "TOLV2 REMIND",   "TOLV3 COMPENT",
        "TOLVX HARLOSET",    "TOLV1 ADDTOP",    "TOLV1 COMPTEST", "TOLV ORDER",
        "DNX CREATE RECORD", "DNX SIGN RECORD", "TOLV1 UNLOCK"};
    return names;
}

// A refusal counts as finished, since the server did answer. A run without any answers would also
// pass, but runFilings fills the list before it does anything else.
bool FilingRun::finished() const {
    for (const Answered a : answers) {
        if (a == Answered::notSent || a == Answered::noAnswer) {
            return false;
        }
    }
    return true;
}

FilingRun runFilings(int port, int cycle, const Clinician& who) {
    FilingRun run;
    run.cycle = cycle;
    run.patient = who.patient;
    // Every filing starts as not sent, so a return on a failed sign-on still hands back lists of
    // full length for storeProblems to index.
    run.answers.assign(scenarioFilings().size(), Answered::notSent);
    run.replies.assign(scenarioFilings().size(), {});
    const std::string& patientNumber = who.patient;
    // Points into who.patient, which has to stay alive and unchanged during the run. A defaulted
    // who lives until the call is over.
    const char* const kPatient = patientNumber.c_str();
    const std::string& kUser = who.user;
    try {
        WireClient c(port, who.address.empty() ? nullptr : who.address.c_str());
        // The context is requested only after a successful sign-on, because || stops at the first
        // failure.
        if (!c.signOn(who.access, who.verify) ||
            c.call("QZK CREATE CONTEXT", {encipher("TOLV ANTICOAGULATION CONTEXT")}).data != "1") {
            return run;
        }
        // These two reads supply values for later filings: the visit for the encounter and the
        // note, and the history for the correction. They aren't filings, so they leave no answer
        // in the run.
        const std::vector<std::string> patient = c.call("TOLV PATIENT", {kPatient}).lines();
        const std::string visit = patient.empty() ? std::string() : piece(patient[0], 10);
        const std::vector<std::string> history = c.call("TOLV1 FLOWTT", {kPatient}).lines();
        std::string note;
        size_t i = 0;
        auto file = [&](const std::string& name, const std::vector<WireParam>& params) {
            // A logic_error is not a runtime_error, so the catch below lets it through. A script
            // out of step with the list thus fails loudly and isn't taken for a broken connection.
            if (i >= scenarioFilings().size() || scenarioFilings()[i] != name) {
                throw std::logic_error(name + " is not the next filing of scenarioFilings()");
            }
            // Set before the call, so that if the call throws, this filing stays marked as sent
            // but unanswered and those after it as not sent.
            run.answers[i] = Answered::noAnswer;
            const Reply reply = c.call(name, params);
            // Keeps any security text and the first line only. Without a carriage return find
            // gives npos, and substr takes the whole data.
            run.replies[i] = reply.security + reply.data.substr(0, reply.data.find('\r'));
            // The index moves on only once the answer is stored.
            run.answers[i++] = answerOf(reply);
            return reply;
        };
        file("TOLV1 LOCK", {std::string(kPatient) + "^1"});
        file("TOLV1 LOG", correction(oldestEntry(history), cycle, who));
        file("TOLV2 REMIND", {kPatient, "03/20/2026", tag("Reminder", cycle)});
        // The tag comes last in the complication's text, because storeProblems looks for it at the
        // end of the stored line.
        file("TOLV3 COMPENT",
             {kPatient, kUser, "10", "Minor Bleed^" + tag("Complication", cycle), "03/10/2026"});

        file("TOLVX HARLOSET",
             {kPatient, kUser + "|EV|99212|427.31|^SC~1^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~", "1",
              visit, "A", "Atrial fibrillation", "^"});
        // The completion: the record with instructions of the cycle, then the visit.
        file("TOLV1 ADDTOP", {ListParam{{{"0", kPatient},
                                         {"1", joinPieces({kPatient,
                                                           "2.0-3.0",
                                                           "Atrial fibrillation=427.31",
                                                           "03/24/2026@8:30 AM",
                                                           "01/05/2025",
                                                           "",
                                                           "365",
                                                           "Y",
                                                           "01/04/2025",
                                                           "0",
                                                           "1",
                                                           "0",
                                                           "",
                                                           "0",
                                                           "",
                                                           kUser,
                                                           "",
                                                           "",
                                                           "0",
                                                           "0"})},
                                         {"2", tag("Instructions", cycle)},
                                         {"3", ""},
                                         {"4", ""},
                                         {"5", ""},
                                         {"6", "0"},
                                         {"7", ""}}}});
        // The comment is the bare tag. storeProblems counts visits by comments that equal it, and
        // takeBaseline by comments that begin with it.
        file("TOLV1 COMPTEST",
             {ListParam{{{"0", kPatient},
                         {"1", joinPieces({"03/10/2026", "", "2.4", "NerithMC", "5", "32.5",
                                           "5|5|5|5|5|5|2.5", "In clinic", "", kUser,
                                           "Atrial fibrillation", "2.0-3.0", "1"})},
                         {"2", "SAVE"},
                         {"3", "^1^^"},
                         {"4", ""},
                         {"5", "1"},
                         {"6", tag("Visit", cycle)},
                         {"7", "0"},
                         {"8", ""}}}});
        // An order carries no tag, so it can't be traced to its cycle. storeProblems can only
        // compare totals for it.
        file("TOLV ORDER", {kPatient, kUser, "1", "1", "03/24/2026"});
        // The quotes round TEXT are part of the subscript that is sent.
        ListParam text{{{"\"TEXT\",1,0", tag("Note", cycle)}}};
        note =
            file("DNX CREATE RECORD", {kPatient, "2", "", "", "", text, "1;" + visit + ";A"}).data;
        // Signing needs the note number from the answer just before, so the two filings can't
        // change places.
        file("DNX SIGN RECORD", {piece(note, 1), encipherCode(who.signature, 3, 11)});
        // Gives back the lock taken by the first filing. A run that breaks off earlier may leave
        // it held, which storeProblems accepts as long as the audit trail agrees.
        file("TOLV1 UNLOCK", {kPatient});
        c.send(byeMessage());
    } catch (const std::runtime_error&) {
        // The connection broke: the filing under way stays without an answer.
    }
    return run;
}

StoreBaseline takeBaseline(Database& db) {
    // Each count of data is paired with the count of audit rows that should grow along with it.
    // Only the differences between two snapshots matter, so rows that were there before the test
    // do no harm.
    StoreBaseline b;
    b.orders = number(db, "SELECT count(*) FROM orders");
    b.ordersAudited = number(db, "SELECT count(*) FROM audit WHERE action = 'order placed'");
    b.encounters = number(db, "SELECT count(*) FROM encounters");
    b.encountersAudited = number(db, "SELECT count(*) FROM audit WHERE action = 'encounter filed'");
    b.notes = number(db, "SELECT count(*) FROM notes");
    b.notesAudited = number(db, "SELECT count(*) FROM audit WHERE action = 'note created'");
    b.signedNotes = number(db, "SELECT count(*) FROM notes WHERE status = 'signed'");
    b.signaturesAudited = number(db, "SELECT count(*) FROM audit WHERE action = 'note signed'");
    // Only tagged comments count as visits here, while the audit count below takes in every visit
    // filed. The two grow together only while all visits come from runFilings.
    b.visits = number(db, "SELECT count(*) FROM flowsheet_lines WHERE kind = 'comment' AND text "
                          "LIKE 'Visit of cycle %'");
    b.visitsAudited = number(db, "SELECT count(*) FROM audit WHERE action = 'visit filed'");
    return b;
}

std::vector<std::string> storeProblems(Database& db, const StoreBaseline& b,
                                       const std::vector<FilingRun>& runs) {
    std::vector<std::string> problems;
    // SQLite answers with the single row "ok" when it finds nothing. Otherwise only the first row
    // of its report goes into the message.
    if (const std::string check = textOf(db, "PRAGMA integrity_check"); check != "ok") {
        problems.push_back("integrity check: " + check);
    }
    // Both numbers are growth since the baseline. If orders went from 3 to 5 but their audit rows
    // from 1 to 2, the message says 2 in the store, 1 audited.
    auto same = [&](const char* what, long data, long audited) {
        if (data != audited) {
            problems.push_back(std::string(what) + ": " + std::to_string(data) + " in the store, " +
                               std::to_string(audited) + " audited");
        }
    };
    const StoreBaseline now = takeBaseline(db);
    same("orders", now.orders - b.orders, now.ordersAudited - b.ordersAudited);
    same("encounters", now.encounters - b.encounters, now.encountersAudited - b.encountersAudited);
    same("notes", now.notes - b.notes, now.notesAudited - b.notesAudited);
    same("signed notes", now.signedNotes - b.signedNotes,
         now.signaturesAudited - b.signaturesAudited);
    same("visits", now.visits - b.visits, now.visitsAudited - b.visitsAudited);

    using Anchor = TagCounts::Anchor;
    const TagCounts complicationLines(
        db, "SELECT text FROM flowsheet_lines WHERE kind = 'complication'", "", "Complication", "",
        Anchor::atEnd);
    // The audit detail closes the text with a quote, so the tag is expected just before that last
    // quote.
    const TagCounts complicationAudits(
        db, "SELECT detail FROM audit WHERE action = 'complication filed'", "", "Complication",
        "\"", Anchor::atEnd);
    // Audit rows that tell that a value became the cycle's text.
    const auto auditedAs = [&](const char* action, const char* what) {
        // The arrow ties the match to the new value, as in -> ["Corrected of cycle 12"]. A row
        // that names the tag only as the old value, left of the arrow, isn't counted.
        return TagCounts(db, std::string("SELECT detail FROM audit WHERE action = '") + action + "'",
                         "-> [\"", what, "\"]", Anchor::anywhere);
    };
    const TagCounts corrections = auditedAs("entry corrected", "Corrected");
    const TagCounts reminders = auditedAs("reminder set", "Reminder");
    const TagCounts records = auditedAs("record filed", "Instructions");
    const TagCounts visitComments(db, "SELECT text FROM flowsheet_lines WHERE kind = 'comment'", "",
                                  "Visit", "", Anchor::whole);

    // Many runs can share a patient. The set makes the checks on a patient's present state run
    // once for each.
    std::set<std::string> patients;
    long filedOrders = 0, filedEncounters = 0, filedNotes = 0, filedSignatures = 0;
    for (const FilingRun& run : runs) {
        patients.insert(run.patient);
        // Finds an answer by name. A name that isn't in the list gives notSent, which silently
        // turns off the check that uses it, so the spelling must match scenarioFilings.
        const auto answer = [&](const char* name) {
            for (size_t i = 0; i < scenarioFilings().size(); ++i) {
                if (scenarioFilings()[i] == name) {
                    return run.answers[i];
                }
            }
            return Answered::notSent;
        };
        // A complication line and its audit row come together or not at all.
        const long lines = complicationLines.of(run.cycle);
        const long audits = complicationAudits.of(run.cycle);
        // Equal counts aren't enough: two lines with two audit rows agree, yet mean that one
        // filing was stored twice.
        if (lines != audits || lines > 1) {
            problems.push_back(tag("Complication", run.cycle) + ": " + std::to_string(lines) +
                               " lines, " + std::to_string(audits) + " audit rows");
        }
        // Only a clear answer is held against the store. After a broken connection the filing may
        // or may not have been stored, so noAnswer demands nothing here.
        const auto mustBeThere = [&](const char* name, bool there) {
            if (answer(name) == Answered::filed && !there) {
                problems.push_back(std::string(name) + " of cycle " + std::to_string(run.cycle) +
                                   " was answered as filed and is not in the store");
            }
            if (answer(name) == Answered::refused && there) {
                problems.push_back(std::string(name) + " of cycle " + std::to_string(run.cycle) +
                                   " was refused and is in the store");
            }
        };
        // Here and below, "there" means exactly one match, so two runs with the same cycle number
        // would be reported.
        mustBeThere("TOLV3 COMPENT", lines == 1);
        mustBeThere("TOLV1 LOG", corrections.of(run.cycle) == 1);
        mustBeThere("TOLV2 REMIND", reminders.of(run.cycle) == 1);
        mustBeThere("TOLV1 ADDTOP", records.of(run.cycle) == 1);
        mustBeThere("TOLV1 COMPTEST", visitComments.of(run.cycle) == 1);
        filedOrders += answer("TOLV ORDER") == Answered::filed;
        filedEncounters += answer("TOLVX HARLOSET") == Answered::filed;
        filedNotes += answer("DNX CREATE RECORD") == Answered::filed;
        filedSignatures += answer("DNX SIGN RECORD") == Answered::filed;
    }
    // More stored than answered is allowed, because the server may have stored a filing whose
    // answer never arrived. With 5 answered as filed, 6 stored passes and 4 is reported.
    const auto atLeast = [&](const char* what, long filed, long stored) {
        if (stored < filed) {
            problems.push_back(std::string(what) + ": " + std::to_string(filed) +
                               " answered as filed, " + std::to_string(stored) + " stored");
        }
    };
    atLeast("orders", filedOrders, now.orders - b.orders);
    atLeast("encounters", filedEncounters, now.encounters - b.encounters);
    atLeast("notes", filedNotes, now.notes - b.notes);
    atLeast("signatures", filedSignatures, now.signedNotes - b.signedNotes);

    // The patient goes into the SQL below as a bare number without quotes, so FilingRun::patient
    // has to be numeric.
    for (const std::string& p : patients) {
        // The reminder and the corrected comments are what their latest audit row says.
        const std::string reminder =
            textOf(db, "SELECT text FROM reminders WHERE patient_id = " + p);
        // The highest id is the latest row. Clearing is included, since after it an older
        // "reminder set" row no longer describes the store.
        const std::string reminderAudit =
            textOf(db, "SELECT detail FROM audit WHERE action IN ('reminder set', 'reminder "
                       "cleared') AND patient_id = " +
                           p + " ORDER BY id DESC LIMIT 1");
        if (!reminderAudit.empty() &&
            !reminderAudit.ends_with("-> [" + quotedText(reminder) + "]")) {
            problems.push_back("reminder \"" + reminder + "\" of patient " + p +
                               " is not the last audited one");
        }
        const std::string correctionAudit = textOf(
            db, "SELECT detail FROM audit WHERE action = 'entry corrected' AND patient_id = " + p +
                    " ORDER BY id DESC LIMIT 1");
        if (!correctionAudit.empty()) {
            // Joins all corrected comments the patient still has, with a line feed between them. A
            // comment left over from an earlier cycle therefore changes the joined text and shows
            // up in the comparison.
            const std::string current = textOf(
                db, "SELECT group_concat(text, char(10)) FROM (SELECT l.text FROM flowsheet_lines "
                    "l JOIN flowsheet_entries e ON e.id = l.entry_id WHERE e.patient_id = " +
                        p + " AND l.kind = 'comment' AND l.text LIKE 'Corrected of cycle %')");
            const size_t at = correctionAudit.find("-> [\"Corrected of cycle ");
            // The arrow, space, bracket and quote are 5 characters, so after begins with the new
            // text itself.
            const std::string after =
                at == std::string::npos ? std::string() : correctionAudit.substr(at + 5);
            // Including the closing quote and bracket keeps cycle 1 from matching an audited cycle
            // 12.
            if (current.empty() || !after.starts_with(current + "\"]")) {
                problems.push_back("corrected comments \"" + current + "\" of patient " + p +
                                   " are not the last audited ones");
            }
        }
        // The instructions are those of the last record filed with instructions.
        const std::string instructions = textOf(
            db, "SELECT text FROM record_lines WHERE kind = 'instructions' AND patient_id = " + p +
                    " ORDER BY seq LIMIT 1");
        const std::string recordAudit = textOf(
            db, "SELECT detail FROM audit WHERE action = 'record filed' AND patient_id = " + p +
                    " AND detail LIKE '%-> [\"Instructions of cycle %' ORDER BY id DESC "
                    "LIMIT 1");
        // Searched for anywhere in the detail, not just at its end as for the reminder, so the
        // detail may go on after the instructions.
        if (!recordAudit.empty() &&
            recordAudit.find("-> [" + quotedText(instructions) + "]") == std::string::npos) {
            problems.push_back("instructions \"" + instructions + "\" of patient " + p +
                               " are not the last audited ones");
        }
        // The lock is held exactly when the last lock or unlock audited says so.
        const std::string lastLock =
            textOf(db, "SELECT action FROM audit WHERE action IN ('lock', 'unlock') AND "
                       "patient_id = " +
                           p + " ORDER BY id DESC LIMIT 1");
        const bool locked =
            number(db, "SELECT count(*) FROM record_locks WHERE patient_id = " + p) == 1;
        // With "unlock" as the last action, a lock row still present is a mismatch, and so is
        // "lock" without a row. A patient with no such audit row isn't judged.
        if (!lastLock.empty() && locked != (lastLock == "lock")) {
            problems.push_back("the lock on patient " + p + " is " + (locked ? "held" : "free") +
                               " but the last audit row says " + lastLock);
        }
    }
    return problems;
}

// Only lists the calls and sends nothing. The caller has to replace each parameter that is exactly
// "P" with a patient number before sending.
const std::vector<std::pair<std::string, std::vector<std::string>>>& loadCalls() {
    // What the program reads at start-up, with "P" standing for the patient.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> calls = {
        {"TOLV PATIENT", {"P"}},
        {"TOLV PROVIDER", {}},
        {"TOLV1 PTCHECK", {"P"}},
        {"QLWU HASKEY", {"ZRPROGMODE"}},
        {"TOLVSET GETCLINS", {}},
        {"TOLVSET GET", {"1;Main Anticoagulation Clinic"}},
        {"TOLVSET INDICS", {}},
        {"TOLV HCT", {"P"}},
        {"TOLV INR", {"P"}},
        {"TOLV3 PTADR", {"P"}},
        {"TOLV3 PTFONE", {"P"}},
        {"TOLV1 ACDATA", {"P"}},
        {"TOLV1 FLOWTT", {"P"}},
        {"TOLV1 OUTINR", {"^"}},
        {"TOLV1 PCGOAL", {"P", "1"}},
        {"TOLV2 SHOWRATE", {"P"}},
        {"TOLV APPTMTCH", {"P", "1;Main Anticoagulation Clinic"}}};
    return calls;
}

} // namespace tolvane::server::testing
