// Sign-on: setup, introduction text, access and verify codes, divisions and the user's data.
#include "procedures/fields.h"
#include "procedures/registry.h"
#include "procedures/signon_guard.h"
#include "protocol/cipher.h"
#include "protocol/secret.h"
#include "store/credentials.h"
#include "store/users.h"

#include <cstdio>
#include <ctime>

namespace tolvane::server {

namespace {

// The one message for every failed pair: text that cannot be deciphered, a missing semicolon, an
// unknown access code or a wrong verify code.
constexpr const char* kBadCodes = "Not a valid ACCESS CODE/VERIFY CODE pair.";

constexpr const char* kDefaultIntro =
    "                 MONDREL-SIM  --  Tolvane training and test server\n"
    "\n"
    "This server holds invented patients only. It is used to train clinic staff,\n"
    "to demonstrate Tolvane and to test it. Do not enter real patient information.\n"
    "\n"
    "Use of this system is limited to authorised users. Activity is recorded.\n"
    "\n"
    "Anticoagulation clinic procedures and warfarin dosing guidance:\n"
    "    https://intranet.example.org/anticoagulation/\n"
    "Help desk: extension 4357 (HELP), Monday to Friday 7:00 AM to 6:00 PM.";

// Answer of "ZRS AV CODE": user, refused, verify expired, message, (unused), message count
// and the message lines.
Answer avAnswer(std::string user, bool refused, bool expired, std::string message,
                const std::vector<std::string>& lines = {}) {
    // The count is taken from the lines themselves, so it cannot disagree with them. The lines
    // start at the seventh item: two lines make an answer of eight.
    std::vector<std::string> out = {std::move(user),
                                    refused ? "1" : "0",
                                    expired ? "1" : "0",
                                    std::move(message),
                                    "0",
                                    std::to_string(lines.size())};
    out.insert(out.end(), lines.begin(), lines.end());
    return Answer::list(std::move(out));
}

// An empty result means the stamp could not be parsed; avCode then leaves the line out.
std::string describeStamp(const std::string& stamp, Date today) {
    const auto when = parseIsoDateTime(stamp);
    if (!when) {
        return {};
    }
    std::string day = when->date == today ? "today" : "on " + answerDate(when->date);
    // substr(11) skips the date at the front of the formatted stamp, since the day has already
    // been worded.
    return "You last signed on " + day +
           (when->minutes ? " at " + answerDateTime(*when).substr(11) : "");
}

// The single place where a session becomes signed on, reached from avCode and, for an expired
// code, from changeVerifyCode. Callers must have verified the user first, as nothing is checked
// here.
void completeSignOn(CallContext& ctx, const User& user) {
    Session& s = ctx.session();
    s.userId = user.id;
    s.pendingUserId.reset();
    s.context.clear();
    s.failedSignOns = 0;
    s.divisionId.reset();
    // The first division is a fallback that a default one replaces. With 3, 5 (default) and 7, the
    // session takes 3, then 5, and keeps 5. A user without divisions leaves it unset.
    for (const Division& d : userDivisions(ctx.db(), user.id)) {
        if (d.isDefault || !s.divisionId) {
            s.divisionId = d.id;
        }
    }
    ctx.db().run("UPDATE users SET last_signon = ?, failed_signons = 0 WHERE id = ?",
                 ctx.clock().stamp(), user.id);
    ctx.audit("sign-on", std::nullopt, "from " + s.peerAddress);
}

// A deciphered code, held only as long as the check needs it.
std::optional<SecretText> decipherSecret(std::string_view text) {
    auto plain = decipherCode(text);
    if (!plain) {
        return std::nullopt;
    }
    SecretText out(std::move(*plain));
    // Moving from a string does not promise to clear it, so the source is wiped as well.
    wipe(*plain);
    return out;
}

// "h:mm AM" of a time given in milliseconds since 1970, in the server's local time.
std::string timeOfDay(std::int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    // Hours 0 and 12 both show as 12: 0:05 becomes "12:05 AM" and 13:30 becomes "1:30 PM".
    std::snprintf(text, sizeof text, "%d:%02d %s", local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12,
                  local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    return text;
}

Answer lockedAnswer(const GuardKey& key, std::int64_t until) {
    return avAnswer("0", true, false,
                    std::string(key.isAddress ? "Sign-on from this workstation"
                                              : "Sign-on with these codes") +
                        " is locked after too many invalid attempts. Try again after " +
                        timeOfDay(until) + ", or ask your site manager to lift the lock.");
}

// The checks run from the connection to the address, the account, the codes and then the state of
// the user. Keep that order: each answer gives away only what the checks before it have already
// established.
Answer avCode(CallContext& ctx) {
    Session& s = ctx.session();
    if (s.failedSignOns >= kMaxSignOnAttempts) {
        return avAnswer("0", true, false,
                        "Too many invalid sign-on attempts on this connection.");
    }
    // The attempt is entered with the address first and the account second; enter() yields the end
    // of a lock when the key is locked. The outcome is then reported through failed() or
    // succeeded().
    SignOnGuard::Attempt attempt(*ctx.settings().signOnGuard, ctx.db(), ctx.settings().limits);
    const std::string from = "from " + s.peerAddress;
    // Every lock a failure sets is audited with the key it locked.
    auto fail = [&] {
        ++s.failedSignOns;
        for (const GuardKey& key : attempt.failed()) {
            // A key that is not stored is audited under a fixed phrase instead of its name.
            ctx.audit("sign-on locked", std::nullopt,
                      (key.stored ? key.name : std::string("an unknown access code")) + " " +
                          from);
        }
    };
    // An address that is locked is turned away before any code is hashed.
    const GuardKey address = addressKey(s.peerAddress);
    if (const auto until = attempt.enter(address)) {
        // This counts against the connection only; fail() is not called, so no lock is audited
        // here.
        ++s.failedSignOns;
        return lockedAnswer(address, *until);
    }

    const auto codes = decipherSecret(ctx.literal(0));
    // The text is split at its first semicolon: "AB12;cd;34" gives the access code "AB12" and the
    // verify code "cd;34". Without a semicolon both stay empty and the attempt carries on to the
    // ordinary refusal instead of returning early.
    const std::size_t semicolon = codes ? codes->text().find(';') : std::string::npos;
    const SecretText access(semicolon != std::string::npos
                                ? std::string_view(codes->text()).substr(0, semicolon)
                                : std::string_view());
    const SecretText verify(semicolon != std::string::npos
                                ? std::string_view(codes->text()).substr(semicolon + 1)
                                : std::string_view());
    std::optional<User> user;
    if (semicolon != std::string::npos) {
        user = findUserByAccessCode(ctx.db(), access.view());
    }
    // An unknown access code gets a guard key of its own, so guesses at it pass through the same
    // lock check as those at a real account.
    const GuardKey account =
        user ? userKey(user->id) : ctx.settings().signOnGuard->unknownCodeKey(access.view());
    if (const auto until = attempt.enter(account)) {
        fail();
        return lockedAnswer(account, *until);
    }
    // Both codes are checked the same way whether or not the access code was known, so
    // neither the answer nor its timing tells which one was wrong.
    const bool verified =
        user ? verifySecret(user->verifyHash, verify.view())
             : (verifySecret(siteSetting(ctx.db(), "decoy_hash", ""), verify.view()), false);
    if (!verified) {
        if (user) {
            ctx.db().run("UPDATE users SET failed_signons = failed_signons + 1 WHERE id = ?",
                         user->id);
        }
        // The audit trail names the user when the access code was known, which the answer to the
        // client does not reveal.
        ctx.audit("sign-on refused", std::nullopt,
                  (user ? "user " + std::to_string(user->id) + " " : std::string()) + from);
        fail();
        return avAnswer("0", false, false, kBadCodes);
    }
    // From here on user holds a value, because verified can be true only with a user found.
    // Correct codes count as a success for the guard even if the sign-on is turned down below.
    attempt.succeeded();
    // Tested only after both codes proved right, so someone with a wrong code does not learn that
    // the account is disabled.
    if (user->disabled) {
        ctx.audit("sign-on refused", std::nullopt, "disabled user " + std::to_string(user->id));
        return avAnswer("0", true, false,
                        "Your sign-on has been disabled. Please contact your site manager.");
    }
    if (verifyCodeExpired(ctx.db(), *user, ctx.today())) {
        // Only the pending user is set, not userId. changeVerifyCode accepts that user and
        // completes the sign-on once a new code is stored.
        s.pendingUserId = user->id;
        return avAnswer("0", false, true, "Your verify code has expired or needs changing.");
    }
    std::vector<std::string> lines;
    const std::string last = describeStamp(user->lastSignOn, ctx.today());
    if (!last.empty()) {
        lines.push_back(last + ".");
    }
    // The count comes from the user as loaded above, before completeSignOn sets the stored one to
    // zero. One failure reads "There was 1 unsuccessful sign-on attempt", three read "There were 3
    // unsuccessful sign-on attempts".
    if (user->failedSignOns > 0) {
        lines.push_back("There " + std::string(user->failedSignOns == 1 ? "was " : "were ") +
                        std::to_string(user->failedSignOns) + " unsuccessful sign-on attempt" +
                        (user->failedSignOns == 1 ? "" : "s") + " since you last signed on.");
    }
    for (const std::string& line : splitLines(siteSetting(ctx.db(), "signon_message", ""))) {
        lines.push_back(line);
    }
    completeSignOn(ctx, *user);
    return avAnswer(std::to_string(user->id), false, false, "", lines);
}

// Takes "old^new^confirmation", each part enciphered separately, and answers "0" when changed or
// "1" with a reason. It serves a signed-on user as well as one left pending by avCode.
Answer changeVerifyCode(CallContext& ctx) {
    Session& s = ctx.session();
    const auto who = s.userId ? s.userId : s.pendingUserId;
    if (!who) {
        throw Refusal("Sign on before changing the verify code.");
    }
    const std::string& param = ctx.literal(0);
    const std::size_t first = param.find('^');
    // Without a first caret, second becomes npos too, so the one test below covers both missing
    // carets.
    const std::size_t second = first == std::string::npos ? first : param.find('^', first + 1);
    if (second == std::string::npos) {
        return Answer::list({"1", "The request to change the verify code was incomplete."});
    }
    const auto oldCode = decipherSecret(std::string_view(param).substr(0, first));
    // In "aa^bbb^cc" the carets stand at 2 and 6, so the new code is the 3 characters from
    // position 3.
    const auto newCode =
        decipherSecret(std::string_view(param).substr(first + 1, second - first - 1));
    const auto confirm = decipherSecret(std::string_view(param).substr(second + 1));
    auto user = findUser(ctx.db(), *who);
    if (!oldCode || !newCode || !confirm || !user) {
        return Answer::list({"1", "The request to change the verify code was incomplete."});
    }
    if (!verifySecret(user->verifyHash, oldCode->view())) {
        return Answer::list({"1", "The current verify code is not correct."});
    }
    // Comparisons use the normalized form, so codes that differ only in what normalizeCode evens
    // out count as the same. The later checks and setVerifyCode receive the code as deciphered.
    const SecretText fresh = normalizeCode(newCode->view());
    if (fresh.text() != normalizeCode(confirm->view()).text()) {
        return Answer::list({"1", "The new code and its confirmation do not match."});
    }
    if (fresh.text() == normalizeCode(oldCode->view()).text()) {
        return Answer::list({"1", "The new code must differ from the current one."});
    }
    if (const std::string problem = verifyCodeProblem(newCode->view()); !problem.empty()) {
        return Answer::list({"1", problem});
    }
    // A verify code may not equal any user's access code, the caller's own included. The message
    // does not say that this is the reason.
    if (findUserByAccessCode(ctx.db(), newCode->view())) {
        return Answer::list({"1", "That code cannot be used; please choose another."});
    }
    setVerifyCode(ctx.db(), user->id, newCode->view(), ctx.today(), false);
    // A pending user is signed on only after the new code has been stored, so a failure while
    // storing it leaves the session without a user.
    if (!s.userId) {
        completeSignOn(ctx, *user);
    }
    ctx.audit("verify code changed", std::nullopt);
    return Answer::list({"0"});
}

Answer divisionGet(CallContext& ctx) {
    const auto divisions = userDivisions(ctx.db(), ctx.userId());
    // With one division or none there is nothing to choose.
    if (divisions.size() <= 1) {
        return Answer::list({"0"});
    }
    std::vector<std::string> lines = {std::to_string(divisions.size())};
    for (const Division& d : divisions) {
        // The fourth piece is "1" for a default division and empty otherwise.
        lines.push_back(std::to_string(d.id) + "^" + d.name + "^" + d.number + "^" +
                        (d.isDefault ? "1" : ""));
    }
    return Answer::list(std::move(lines));
}

// The match is on the division's number, not its id, and only among the user's own divisions. With
// no match the session keeps the division it had.
Answer divisionSet(CallContext& ctx) {
    const std::string number = ctx.literal(0);
    for (const Division& d : userDivisions(ctx.db(), ctx.userId())) {
        if (d.number == number) {
            ctx.session().divisionId = d.id;
            return Answer::list({"1"});
        }
    }
    return Answer::list({"0"});
}

Answer userInfo(CallContext& ctx) {
    const auto user = findUser(ctx.db(), ctx.userId());
    if (!user) {
        throw ProcedureFailure("The signed-on user is no longer in the file.");
    }
    std::string division;
    for (const Division& d : userDivisions(ctx.db(), user->id)) {
        // The division stays empty when the session has none, or when its division is no longer
        // one of the user's.
        if (ctx.session().divisionId == d.id) {
            division = std::to_string(d.id) + "^" + d.name + "^" + d.number;
        }
    }
    return Answer::list(
        {std::to_string(user->id), user->name, user->fullName, division, user->title, user->service,
         "", std::to_string(ctx.settings().serverTimeout), std::to_string(1000000 + user->id)});
}

// The sixth item tells whether this connection is already signed on; a user still pending counts
// as "0". The fifth is the same limit that avCode enforces.
Answer signOnSetup(CallContext& ctx) {
    return Answer::list({siteSetting(ctx.db(), "site_name", "MONDREL-SIM"), "TLV", "TLV",
                         std::to_string(ctx.settings().listenerPort),
                         std::to_string(kMaxSignOnAttempts), ctx.session().userId ? "1" : "0",
                         "0"});
}

} // namespace

void registerSignOnProcedures(Registry& registry) {
    registry.add("ZRS SIGNON SETUP", Access::Anytime, signOnSetup);
    registry.add("ZRS INTRO MSG", Access::Anytime, [](CallContext& ctx) {
        return Answer::list(splitLines(siteSetting(ctx.db(), "intro_text", kDefaultIntro)));
    });
    registry.add("ZRS AV CODE", Access::Anytime, avCode);
    // Open before sign-on because a user with an expired code has no userId yet; the procedure
    // itself refuses a caller who is neither signed on nor pending.
    registry.add("ZRS CVC", Access::Anytime, changeVerifyCode);
    // This text is separate from the check in verifyCodeProblem, so a change to the rules there
    // has to be repeated here.
    registry.add("ZRS AV HELP", Access::Anytime, [](CallContext&) {
        return Answer::list(
            {"A verify code has 8 to 20 characters: letters and at least one number or "
             "punctuation mark, without \"^\" or \";\". It must differ from your current code "
             "and from your access code."});
    });
    // These three rely on ctx.userId(), hence the signed-on access.
    registry.add("ZRS DIVISION GET", Access::SignedOn, divisionGet);
    registry.add("ZRS DIVISION SET", Access::SignedOn, divisionSet);
    registry.add("ZRS GET USER INFO", Access::SignedOn, userInfo);
}

} // namespace tolvane::server
