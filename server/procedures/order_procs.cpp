// Local lab orders for the next draw date.
#include "procedures/fields.h"
#include "procedures/registry.h"
#include "store/users.h"

#include <cctype>

namespace tolvane::server {

namespace {

// Keys that let a user be the ordering provider of a lab test.
constexpr std::string_view kOrderingKeys[] = {"PROVIDER", "QLES"};

// The last hour of the clinic's draw times: a time sent without AM or PM and an hour from 1 to
// this one is in the afternoon (the client offers 7:00 to 17:59 and writes the hour in the
// 12-hour form without its marker).
constexpr int kLastAfternoonHour = 5;

Answer refused(const std::string& why) {
    return Answer::list({"0^" + field(why) + " The order was not placed."});
}

bool hasMarker(std::string_view time) {
    for (const char c : time) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == 'A' || u == 'P') {
            return true;
        }
    }
    return false;
}

// The due date and time as the client writes them: the short date, optionally "@h:mm".
std::optional<DateTime> readDue(std::string_view text, Date today) {
    auto due = parseClientDateTime(text, today);
    if (!due || !due->minutes) {
        return due;
    }
    const std::size_t at = text.find('@');
    const int hour = *due->minutes / 60;
    if (!hasMarker(text.substr(at + 1)) && hour >= 1 && hour <= kLastAfternoonHour) {
        due->minutes = *due->minutes + 12 * 60;
    }
    return due;
}

bool mayOrder(Database& db, std::int64_t userId) {
    for (const std::string_view key : kOrderingKeys) {
        if (userHasKey(db, userId, key)) {
            return true;
        }
    }
    return false;
}

// The name of the row with the id the text holds; nothing when there is none.
std::optional<std::string> nameOf(Database& db, std::string_view sql, const std::string& idText) {
    const auto id = wholeNumber(idText);
    if (!id) {
        return std::nullopt;
    }
    auto row = db.query(sql, *id);
    if (!row.step()) {
        return std::nullopt;
    }
    return row.text(0);
}

Answer placeOrder(CallContext& ctx) {
    Transaction tx(ctx.db());
    Database& db = ctx.db();
    const std::int64_t patient = ctx.patientParam(0);
    requireRecordLockHeld(ctx, patient);

    const std::string providerText = ctx.literal(1);
    const auto providerName =
        nameOf(db, "SELECT name FROM users WHERE id = ? AND disabled = 0", providerText);
    if (!providerName) {
        return refused("There is no active user with the number " +
                       quoted(providerText.substr(0, 20)) + " to order for.");
    }
    const std::int64_t provider = *wholeNumber(providerText);
    if (!mayOrder(db, provider)) {
        return refused(*providerName + " may not order lab tests.");
    }
    const std::string locationText = ctx.literal(2);
    if (!nameOf(db, "SELECT name FROM locations WHERE id = ?", locationText)) {
        return refused("The clinic " + quoted(locationText.substr(0, 20)) +
                       " is not a hospital location.");
    }
    const std::string itemText = ctx.literal(3);
    const auto test = nameOf(db, "SELECT name FROM orderables WHERE id = ?", itemText);
    if (!test) {
        return refused("The orderable item " + quoted(itemText.substr(0, 20)) + " is not known.");
    }

    const std::string dueText = ctx.literal(4);
    const auto due = readDue(dueText, ctx.today());
    if (!due) {
        return refused("The draw date " + quoted(dueText.substr(0, 30)) + " cannot be read.");
    }
    if (due->date < ctx.today()) {
        return refused("The draw date " + answerDate(due->date) + " lies in the past.");
    }

    db.run("INSERT INTO orders(patient_id, orderable_id, provider_id, entered_by, location_id, "
           "due, status, created_at) VALUES (?, ?, ?, ?, ?, ?, 'unsigned', ?)",
           patient, *wholeNumber(itemText), provider, ctx.userId(), *wholeNumber(locationText),
           isoDateTime(*due),
           ctx.clock().stamp());
    ctx.audit("order placed", patient,
              *test + " due " + quoted(answerDateTime(*due)) + " for provider " + *providerName +
                  " at location " + locationText);
    tx.commit();
    return Answer::list({"1"});
}

} // namespace

void registerOrderProcedures(Registry& registry) {
    // "TOLV ORDER" places one lab order, still to be signed in the clinical record program, and
    // answers "1". Literals: patient, ordering provider's user number, hospital location (the
    // encounter clinic), orderable item, draw date MM/DD/YYYY with an optional "@h:mm".
    // - A time without AM or PM from 1:00 to 5:59 is read as afternoon (see readDue).
    // - Answers "0^reason", nothing stored: an unknown or disabled provider, a provider without
    //   the PROVIDER or QLES key, an unknown location or orderable item, a date that cannot be
    //   read or lies before today. Like every filing, refused unless the caller holds the
    //   record's lock (a patient not yet in the file: unless another user holds one).
    // - The audit trail gets the test, the due date and time, the provider and the location.
    registry.add("TOLV ORDER", Access::Context, placeOrder, std::string(kAnticoagulationOption));
}

} // namespace tolvane::server
