/*
 * Fills a store with an invented clinic site and returns a printable summary of its users and
 * patients. seedDemo() runs the seeding steps in one transaction through a Seeder, which carries
 * the connection, the day taken as today and one time stamp. Dates are counted from that day, so
 * the cases stay overdue, due or recent whenever the site is seeded. Rows refer to each other by
 * fixed numbers, so the site comes first, then the patients, then the steps that update rows
 * already written. Long histories are generated by Seeder::series(), short special cases are
 * written out by hand.
 */
#include "store/demo_seed.h"

#include "store/nomogram.h"
#include "store/users.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

namespace tolvane::server {

namespace {

using std::chrono::days;

// Users marked for anticoagulation are given this option. The call example at the end of
// seedDemo() spells the same text out again, so the two must change together.
constexpr const char* kOption = "TOLV ANTICOAGULATION CONTEXT";

// One sign-on user. The id is used as a plain number by the patient histories, locks and
// current-patient settings, so renumbering a user means changing those too. The codes are kept as
// text because the summary prints them, and shows is printed beside them. The list below fills the
// fields by position.
struct DemoUser {
    std::int64_t id;
    const char* name;
    const char* fullName;
    const char* title;
    const char* access;
    const char* verify;
    const char* signature;
    std::vector<std::string> keys;
    bool anticoagulation;
    bool verifyExpired;
    const char* shows;
};

// Codes in capitals, as the sign-on window sends them.
const std::vector<DemoUser> kUsers = {
    {1,
     "NOVAK,ALICE",
     "Alice Novak",
     "Clinical Pharmacist",
     "NOVAK1234",
     "ANTICOAG#1",
     "NOVAKSIGN1",
     {"PROVIDER", "QLES", "ZRPROGMODE"},
     true,
     false,
     "pharmacist who may order alone; programmer key"},
    {2,
     "BRANDT,MARCUS",
     "Marcus Brandt",
     "Registered Nurse",
     "BRANDT1234",
     "NURSING#1",
     "BRANDTSIGN1",
     {"QLELSE"},
     true,
     false,
     "nurse without the ordering keys (orders need a provider); one division"},
    {3,
     "OKAFOR,GRACE",
     "Grace Okafor",
     "Staff Physician",
     "OKAFOR1234",
     "PROVIDER#1",
     "OKAFORSIGN1",
     {"PROVIDER", "QLES"},
     true,
     false,
     "provider with no patient selected (\"TOLV PATIENT\" answers 0); two divisions"},
    {4,
     "LINDQVIST,ERIK",
     "Erik Lindqvist",
     "Registered Nurse",
     "LINDQVIST1",
     "EXPIRED#1",
     "LINDQSIGN1",
     {},
     true,
     true,
     "verify code expired: must change it at sign-on"},
    {5,
     "PARK,JUNE",
     "June Park",
     "Dietitian",
     "PARK123456",
     "NOCONTEXT#1",
     "PARKSIGN1",
     {},
     false,
     false,
     "lacks the anticoagulation option: the context is refused"},
    {6,
     "HOLT,SIMON",
     "Simon Holt",
     "Clinical Pharmacist",
     "HOLT123456",
     "LOCKED#1",
     "HOLTSIGN1",
     {"PROVIDER", "QLES"},
     true,
     false,
     "holds the lock on FISCHER,LENA's record"},
};

// %g drops trailing zeros, so 35.0 gives "35" and 37.5 stays "37.5". Where a fixed decimal is
// wanted, as in a goal or an INR, the caller must see to it.
std::string mg(double value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

// Half tablets spread over the week, the extra halves on Monday, Wednesday, Friday first.
std::string dailyMg(double weekly, double strength) {
    // Counts the week in half tablets. For 32.5 mg with 2.5 mg tablets that is 26 halves: 3 a day
    // and 5 left over, which go to Monday, Wednesday, Friday, Tuesday and Thursday.
    const int halves = static_cast<int>(std::lround(weekly / strength * 2));
    static constexpr int kExtraOrder[7] = {1, 3, 5, 2, 4, 6, 0};
    std::vector<int> perDay(7, halves / 7);
    for (int i = 0; i < halves % 7; ++i) {
        ++perDay[static_cast<std::size_t>(kExtraOrder[i])];
    }
    std::string out;
    for (std::size_t d = 0; d < 7; ++d) {
        // Days run from Sunday, index 0, to Saturday and are joined by bars. The 32.5 mg week
        // gives 3.75|5|5|5|5|5|3.75, which adds up to the weekly dose again.
        out += (d ? "|" : "") + mg(perDay[d] * strength / 2);
    }
    return out;
}

// Rounds a weekly dose to whole half tablets, by the same sum as dailyMg(), so that the filed
// weekly dose equals the total of its days. 38.5 mg with 5 mg tablets is 15.4 halves, taken as 15,
// which gives 37.5 mg.
double weeklyFromDaily(double weekly, double strength) {
    return std::lround(weekly / strength * 2) * strength / 2;
}

// What a series shows beyond its INRs.
struct Shape {
    std::optional<double> lastInr; // the latest result, to show a colouring case
    int endsDaysAgo = 4;           // the last draw, counted back from today
    // This and the two positions below count visits from 0, oldest first. The default of -1
    // matches no visit, and a position past the end of a shorter series has no effect.
    int editedAt = -1;             // this visit was corrected afterwards
    int deletedAt = -1;            // this entry was filed on the wrong record and deleted
    int complicationAt = -1;       // a minor bleed was filed with this visit
};

// Holds a reference to the connection, so it must not outlive the database. Its methods only
// insert or read rows; the transaction belongs to seedDemo().
struct Seeder {
    Database& db;
    Date today;
    std::string stamp;

    // Files one flowsheet entry with its comment and complication lines and returns the new row's
    // id. The INR and the doses are text, because an entry may hold ">8.0", "---" or nothing at
    // all.
    std::int64_t entry(std::int64_t patient, Date date, const std::string& inr,
                       const std::string& location, const std::string& strength,
                       const std::string& weekly, const std::string& daily,
                       const std::string& notice, std::int64_t user, const std::string& indication,
                       const std::string& goal, int visitCode, bool complex,
                       const std::vector<std::string>& comments,
                       const std::vector<std::string>& complications = {},
                       const char* status = "complete", std::int64_t clinic = 1,
                       const std::string& phone = "", const std::string& fax = "") {
        // Values are bound by position. The phone and fax stand beside the location in the column
        // list although they are the last parameters, so a new column must be placed in both lists
        // with care.
        db.run("INSERT INTO flowsheet_entries(patient_id, inr_date, inr, lab_location, lab_phone, "
               "lab_fax, pill_strength, weekly_dose, daily_mg, notice, entered_by, indication, "
               "goal, visit_code, complex, status, clinic_id, filed_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               patient, isoDate(date), inr, location, phone, fax, strength, weekly, daily, notice,
               user, indication, goal, visitCode, complex ? 1 : 0, status, clinic,
               isoDate(date) + "T10:00");
        // Read before the lines below are inserted, since each further insert changes the last id
        // of the connection.
        const std::int64_t id = db.lastInsertId();
        int seq = 0;
        for (const std::string& line : comments) {
            db.run("INSERT INTO flowsheet_lines(entry_id, kind, seq, text) VALUES (?, 'comment', "
                   "?, ?)",
                   id, ++seq, line);
        }
        // Complications are numbered from 1 again, apart from the comments, because the kind
        // separates the two lists.
        seq = 0;
        for (const std::string& line : complications) {
            db.run("INSERT INTO flowsheet_lines(entry_id, kind, seq, text) VALUES (?, "
                   "'complication', ?, ?)",
                   id, ++seq, line);
        }
        return id;
    }

    // The value is text so that a result beyond the measuring range, such as ">10.0", can be
    // stored. The minutes count from midnight: 555 is stored as T09:15.
    void lab(std::int64_t patient, const char* test, const char* name, const std::string& value,
             Date date, int minutes) {
        db.run("INSERT INTO lab_results(patient_id, test, test_name, value, collected) "
               "VALUES (?, ?, ?, ?, ?)",
               patient, test, name, value, isoDateTime({date, minutes}));
    }

    void appointment(std::int64_t patient, std::int64_t clinic, DateTime at, const char* status) {
        db.run("INSERT INTO appointments(patient_id, clinic_id, at, status) VALUES (?, ?, ?, ?)",
               patient, clinic, isoDateTime(at), status);
    }

    // min() works on the stored text because ISO dates sort as dates. The aggregate yields one row
    // even for a patient without entries, and today stands in when that row holds no readable
    // date.
    Date firstEntryDate(std::int64_t patient) {
        auto first =
            db.query("SELECT min(inr_date) FROM flowsheet_entries WHERE patient_id = ?", patient);
        first.step();
        return parseIsoDate(first.text(0)).value_or(today);
    }

    // Stores one kind of record line, numbered from 1 in the order given. The numbering starts
    // over with each call, so a kind should be written in a single call for a patient.
    void lines(std::int64_t patient, const char* kind, const std::vector<std::string>& texts) {
        int seq = 0;
        for (const std::string& text : texts) {
            db.run("INSERT INTO record_lines(patient_id, kind, seq, text) VALUES (?, ?, ?, ?)",
                   patient, kind, ++seq, text);
        }
    }

    // A realistic INR series: dose changes follow results out of range, the interval grows
    // while the patient stays in range and shrinks after a result out of range.
    struct Series {
        // Besides naming the rows' owner, the patient number seeds the random generator, so it
        // also decides the course of the history.
        std::int64_t patient;
        int count;
        double low;
        double high;
        // The dose at the first visit; later doses follow from the results. The strength below
        // sets the half-tablet step to which filed doses are rounded.
        double weekly;
        double strength;
        std::string indication;
        std::int64_t user;
        std::int64_t clinic = 1;
        bool complexAtTimes = false;
        // With 23, visits 22, 45, 68 and so on, counted from 0, are missed. Zero turns this off.
        int missedEvery = 0; // every n-th visit was a missed appointment
    };

    // A very long series (a benchmark site's) keeps to the years a patient can have been
    // treated: its intervals shrink alike, to a day at the least.
    static void fitIntoLongestSeries(std::vector<int>& intervals) {
        constexpr int kLongestSeriesDays = 30 * 365;
        long long span = 0;
        // The last interval is left out of the sum because it leads to the next draw, which lies
        // after the final entry.
        for (std::size_t i = 0; i + 1 < intervals.size(); ++i) {
            span += intervals[i];
        }
        if (span <= kLongestSeriesDays) {
            return;
        }
        // A span of 21900 days is twice the limit of 10950, so the factor is 0.5: an interval of
        // 28 days becomes 14 and one of 7 becomes 4 after rounding.
        const double shrink = double(kLongestSeriesDays) / double(span);
        for (int& interval : intervals) {
            // At least one day apart, so that no two entries share a date. With more than about
            // 11,000 entries this floor wins over the limit on the span.
            interval = std::max(1, static_cast<int>(std::lround(interval * shrink)));
        }
    }

    // Returns the next draw date after the last entry.
    Date series(const Series& s, const Shape& shape = Shape()) {
        // A seed taken from the patient number gives the same history on each run with the same
        // library. Another standard library may give other numbers, because the distributions,
        // unlike the generator, are not fixed by the language standard.
        std::mt19937 rng(static_cast<unsigned>(s.patient * 7919));
        std::normal_distribution<double> noise(0.0, 0.42);
        std::uniform_int_distribution<int> minute(7 * 60 + 30, 10 * 60 + 45);
        // mg() writes 2.0 as "2", so the decimal is put back for whole numbers: the goals read
        // "2.0-3.0" and "2.5-3.5".
        const std::string goal = mg(s.low) + (std::fmod(s.low, 1.0) == 0 ? ".0" : "") + "-" +
                                 mg(s.high) + (std::fmod(s.high, 1.0) == 0 ? ".0" : "");
        const double target = (s.low + s.high) / 2;
        // Work out the intervals first so the series ends a few days before today.
        std::vector<int> intervals;
        std::vector<double> inrs;
        double weekly = s.weekly;
        double sensitivity = 0;
        int inRange = 0;
        std::vector<double> weeklies;
        for (int i = 0; i < s.count; ++i) {
            // The result varies around the middle of the goal, shifted by what earlier dose
            // changes have left in sensitivity. The clamp keeps it between 0.9 and 6.8 however far
            // the noise reaches.
            double inr = std::clamp(target + sensitivity + noise(rng), 0.9, 6.8);
            // Replaces only the final result. It does so before the rules below, so the interval
            // to the next draw follows from the given INR as well.
            if (i == s.count - 1 && shape.lastInr) {
                inr = *shape.lastInr;
            }
            inrs.push_back(std::round(inr * 10) / 10);
            // Only the filed dose is rounded. The running dose keeps its exact value, so a small
            // change is not lost to rounding before the next one builds on it.
            weeklies.push_back(weeklyFromDaily(weekly, s.strength));
            int interval = 7;
            // The dose changes only when the result is more than 0.2 outside the goal: for
            // 2.0-3.0, 1.9 is left alone and 1.7 raises the dose. This visit's dose is already
            // stored, so the change appears from the next visit on. The higher sensitivity lifts
            // the following results in turn.
            if (inr < s.low - 0.2) {
                weekly *= 1.1;
                sensitivity += 0.25;
                inRange = 0;
            } else if (inr > s.high + 0.2) {
                weekly *= 0.9;
                sensitivity -= 0.3;
                inRange = 0;
            } else {
                // Half of the shift fades with each visit in range. The interval grows to 14, 21
                // and then 28 days, where it stays; a result out of range puts it back to 7.
                ++inRange;
                sensitivity *= 0.5;
                interval = std::min(7 * (1 + inRange), 28);
            }
            intervals.push_back(interval);
        }
        // Must come before the dates are worked out, because they are laid out from these
        // intervals.
        fitIntoLongestSeries(intervals);
        // Walks back from the last draw, so that the end of the series is fixed and its start
        // falls where the intervals put it. The interval at i - 1 is the gap between visits i - 1
        // and i.
        Date date = today - days(shape.endsDaysAgo);
        std::vector<Date> dates(static_cast<std::size_t>(s.count));
        for (int i = s.count - 1; i >= 0; --i) {
            dates[static_cast<std::size_t>(i)] = date;
            if (i > 0) {
                date -= days(intervals[static_cast<std::size_t>(i - 1)]);
            }
        }
        static const char* kNotices[] = {"Phone: spoke with patient",        "In clinic",
                                         "Phone: spoke with spouse",         "In clinic",
                                         "Phone: left message to call back", "Letter mailed"};
        // The user must be one of kUsers, since the name found here is written into the comments.
        // The providers added by seedNotes() are not in that list.
        const auto user = std::find_if(kUsers.begin(), kUsers.end(),
                                       [&](const DemoUser& u) { return u.id == s.user; });
        const std::string by = user->name;
        for (int i = 0; i < s.count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double inr = inrs[k];
            const Date d = dates[k];
            const Date next = d + days(intervals[k]);
            const bool missed = s.missedEvery > 0 && i % s.missedEvery == s.missedEvery - 1;
            // Two neighbouring visits in nine are complex: 4 and 5, then 13 and 14, and so on,
            // counted from 0.
            const bool complex = s.complexAtTimes && (i % 9 == 4 || i % 9 == 5);
            std::vector<std::string> comments;
            std::string assessment;
            if (missed) {
                comments.push_back(
                    "Patient did not come for the scheduled draw; reached by phone.");
                // The line with the next date and the user's name closes the comments in both
                // branches. The edit line further down counts on it being the last.
                comments.push_back("Missed Appt; return: " + answerDate(next) + " -" + by);
            } else {
                // The new dose is the one filed with the next visit. The last visit has none after
                // it and names its own dose.
                if (inr < s.low - 0.2) {
                    assessment = "INR below goal; weekly dose increased to " +
                                 mg(k + 1 < weeklies.size() ? weeklies[k + 1] : weeklies[k]) +
                                 " mg.";
                } else if (inr > s.high + 0.2) {
                    assessment = "INR above goal; no bleeding reported; weekly dose reduced to " +
                                 mg(k + 1 < weeklies.size() ? weeklies[k + 1] : weeklies[k]) +
                                 " mg.";
                } else {
                    assessment = "INR in goal range; continue the same dose.";
                }
                comments.push_back(assessment);
                if (i % 11 == 3) {
                    comments.push_back("Diet reviewed: steady vitamin K intake.");
                }
                if (complex) {
                    comments.push_back("COMPLEX PATIENT");
                }
                comments.push_back("Next draw: " + answerDate(next) + " -" + by);
            }
            // The insertion point is one before the end, which exists because a closing line has
            // been added by now. A missed visit is not marked as edited, since no result was filed
            // with it.
            if (i == shape.editedAt && !missed) {
                // Corrected on the Flowsheet tab the next day: the edit line before the trailer.
                comments.insert(comments.end() - 1, "Edited by: " + by + " - " +
                                                        answerDate(d + days(1)) + " 10:12:45 AM");
            }
            std::vector<std::string> complications;
            if (i == shape.complicationAt) {
                // The bleed is dated two days before the visit at which it is reported.
                complications.push_back("10|" + answerDate(d - days(2)) +
                                        "^Minor Bleed^C:nosebleed lasting 20 minutes, stopped "
                                        "with pressure^");
            }
            const std::string daily = dailyMg(weeklies[k], s.strength);
            if (i == shape.deletedAt) {
                // What a deletion leaves: no INR, notice or weekly dose, the deletion line.
                entry(s.patient, d, "", "NerithMC", mg(s.strength), "", daily, "", s.user,
                      s.indication, goal, 0, complex,
                      {"Entry deleted by: " + by + " on " + answerDate(d + days(1))}, {}, "deleted",
                      s.clinic);
                // A deleted entry gets no appointment and no lab result, but it keeps its place in
                // the series, so the dates around it do not move.
                continue;
            }
            char inrBuf[16];
            // Always one decimal, so that 2.0 is filed as "2.0"; mg() would shorten it to "2".
            std::snprintf(inrBuf, sizeof inrBuf, "%.1f", inr);
            const std::string inrText = missed ? "" : inrBuf;
            // A missed visit has no INR but still carries the dose the patient is on. Its visit
            // code of 3 goes before the rule that gives every fifth visit a 1 and the others a 0.
            entry(s.patient, d, inrText, "NerithMC", mg(s.strength), mg(weeklies[k]), daily,
                  missed ? "Phone: missed appointment" : kNotices[i % 6], s.user, s.indication,
                  goal, missed ? 3 : (i % 5 == 0 ? 1 : 0), complex, comments, complications,
                  "complete", s.clinic);
            // Drawn for missed visits too, although they file no result, so that marking a visit
            // as missed does not shift the lab times of the later ones.
            const int m = minute(rng);
            // Appointments cycle through 8:00, 8:30, 9:00 and 9:30.
            appointment(s.patient, s.clinic, {d, 8 * 60 + (i % 4) * 30},
                        missed ? "no-show" : "kept");
            if (!missed) {
                lab(s.patient, "INR", "PROTIME-INR", inrText, d, m);
                // Every sixth visit also has a hematocrit, unless it was missed. The value moves
                // between 38 and 41.6 in steps of 0.6: visit 12 gives 38 + 5 * 0.6 = 41.
                if (i % 6 == 0) {
                    lab(s.patient, "HCT", "HEMATOCRIT", mg(38 + (i % 7) * 0.6), d, m);
                }
            }
        }
        // The series needs at least one visit, because both lists are read at their last element.
        // A last draw four days ago with an interval of 14 days gives a date ten days from today.
        return dates.back() + days(intervals.back());
    }

    // Writes a patient's anticoagulation record. The next appointment is stored in ISO form, with
    // a time only if one is given, while the start, stop and orientation dates come as ready text.
    // That is why the stop date can also read "Indefinite" or "Inactive".
    void record(std::int64_t patient, std::int64_t user, const std::string& goal,
                const std::string& indication, const std::string& code,
                std::optional<DateTime> next, const std::string& start, const std::string& stop,
                const std::string& duration, const char* agreement, const std::string& orientation,
                int complexity, int messages, int morning, const char* status, int fee,
                const std::string& noDraw = "", bool bridging = false) {
        // No next appointment is stored as NULL. A fee basis above 0 expires 180 days from today
        // and 0 has no expiry; the standing order runs for 120 days in either case.
        db.run("INSERT INTO ac_records(patient_id, goal, indication_text, indication_code, "
               "next_appointment, start_date, stop_date, duration, signed_agreement, "
               "orientation_date, complexity, message_permission, morning_meds, status, "
               "fee_basis, fee_basis_expires, standing_order_expires, no_draw_days, "
               "bridging_eligible, entered_at, updated_at, updated_by) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               patient, goal, indication, code,
               next ? std::optional<std::string>(isoDateTime(*next)) : std::nullopt, start, stop,
               duration, agreement, orientation, complexity, messages, morning, status, fee,
               fee > 0 ? std::optional<std::string>(isoDate(today + days(180))) : std::nullopt,
               isoDate(today + days(120)), noDraw, bridging ? 1 : 0, stamp, stamp, user);
    }

    // Inserts the patient with default encounter questions, the first applying and the other seven
    // not. seedEncounterQuestions() replaces them for some patients, so it has to run later.
    void patient(std::int64_t id, const char* name, const char* sex, Date born, const char* ssn,
                 std::optional<std::int64_t> clinic, const char* street1, const char* street2,
                 const char* city, const char* state, const char* zip, const char* home,
                 const char* work) {
        db.run("INSERT INTO patients(id, name, sex, birth_date, ssn, clinic_id, street1, street2, "
               "city, state, zip, home_phone, work_phone, encounter_questions, "
               "service_connection) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               id, name, sex, isoDate(born), ssn, clinic, street1, street2, city, state, zip, home,
               work, "1^;0^;0^;0^;0^;0^;0^;0^",
               "Service connected: 30%\nNo rated disabilities "
               "related to anticoagulation.");
    }
};

// Writes what the other steps refer to by number: divisions, locations, note titles, orderables,
// clinics and users. Ids are given outright because the clinic rows below name titles, locations
// and orderables by them.
void seedSite(Seeder& s, const DemoOptions& options) {
    Database& db = s.db;
    setSiteSetting(db, "site_name", "MONDREL-SIM");
    setSiteSetting(db, "idle_timeout", "900");
    setSiteSetting(
        db, "signon_message",
        "Demo site: the data are invented and are seeded afresh with mondrel-sim seed-demo "
        "--replace (./run demo --reset in a checkout).");
    db.exec("INSERT INTO divisions(id, name, number) VALUES "
            "(1, 'NERITH MEDICAL CENTER', '612'), (2, 'NERITH EAST CLINIC', '612GA')");
    db.exec("INSERT INTO locations(id, name) VALUES (1, 'ANTICOAG CLINIC'), "
            "(2, 'ANTICOAG TELEPHONE'), (3, 'ANTICOAG NO ENCOUNTER'), (4, 'EAST ANTICOAG'), "
            "(5, 'EAST ANTICOAG TELEPHONE'), (6, 'EAST NO ENCOUNTER')");
    // Titles 1 to 3 serve the clinics below as initial, interim and discharge note. Title 4 is the
    // one here that asks for a cosignature.
    db.exec("INSERT INTO note_titles(id, name, requires_cosignature) VALUES "
            "(1, 'ANTICOAGULATION INITIAL NOTE', 0), (2, 'ANTICOAGULATION INTERIM NOTE', 0), "
            "(3, 'ANTICOAGULATION DISCHARGE NOTE', 0), (4, 'ANTICOAGULATION TRAINEE NOTE', 1)");
    db.exec("INSERT INTO orderables(id, name) VALUES (1, 'PROTIME-INR'), (2, 'CBC')");
    db.exec("INSERT INTO indications(text, code, sort) VALUES "
            "('Atrial fibrillation', '427.31', 1), ('Deep vein thrombosis', '453.40', 2), "
            "('Pulmonary embolism', '415.19', 3), ('Mechanical heart valve', 'V43.3', 4), "
            "('Long-term anticoagulant use', 'V58.61', 5), "
            "('Stroke or TIA prevention', '434.91', 6), "
            "('Left ventricular thrombus', '429.79', 7)");
    // The clinic with full settings: 5 mg tablets, locations 1 to 3 and both orderables. Only the
    // report folder is bound, because it comes from the options.
    db.run("INSERT INTO clinics(id, name, start_title_id, interim_title_id, discharge_title_id, "
           "visit_simple_phone, visit_subsequent_office, visit_complex_phone, visit_orientation, "
           "visit_initial_office, visit_letter, consult_setting, encounter_filing, address1, "
           "address2, address3, signer_name, signer_title, letter_clinic_name, phone, fax, "
           "letter_heading, pill_strength, appointment_times, toll_free, location_in_person, "
           "location_telephone, location_no_encounter, order_inr, order_cbc, encounter_value, "
           "consult_service, report_folder) VALUES (1, 'Main Anticoagulation Clinic', 1, 2, 3, "
           "'99441', '99212', '99442', '99078', '99203', '99499', 1, 1, '1200 Harbor Road', "
           "'Building 4, Room 210', 'Nerith, OR 97301', 'Alice Novak, PharmD', "
           "'Anticoagulation Clinic Coordinator', 'Nerith Anticoagulation Clinic', "
           "'(503) 555-0190', '(503) 555-0191', 'NERITH MEDICAL CENTER', '5', 0, "
           "'1-800-555-0199', 1, 2, 3, 1, 2, '0', 'ANTICOAGULATION CONSULT', ?)",
           options.reportFolder);
    // Differs from the first clinic where the demo needs it to: 2.5 mg tablets, appointment times
    // switched on, locations 4 to 6, no CBC to order, and an indication filled in automatically.
    db.run("INSERT INTO clinics(id, name, start_title_id, interim_title_id, discharge_title_id, "
           "visit_simple_phone, visit_subsequent_office, visit_complex_phone, visit_orientation, "
           "visit_initial_office, visit_letter, consult_setting, encounter_filing, address1, "
           "address2, address3, signer_name, signer_title, letter_clinic_name, phone, fax, "
           "letter_heading, pill_strength, appointment_times, toll_free, location_in_person, "
           "location_telephone, location_no_encounter, order_inr, order_cbc, encounter_value, "
           "consult_service, report_folder, auto_indication_code, auto_indication_text) "
           "VALUES (2, 'East Anticoagulation Clinic', 1, 2, 3, '99441', '99212', '99442', "
           "'99078', '99203', '99499', 0, 1, '80 Orchard Street', '', 'East Nerith, OR 97306', "
           "'Simon Holt, PharmD', 'Clinical Pharmacist', 'East Nerith Anticoagulation Clinic', "
           "'(503) 555-0290', '(503) 555-0291', 'NERITH EAST CLINIC', '2.5', 1, "
           "'1-800-555-0199', 4, 5, 6, 1, NULL, '0', '', ?, 'V58.61', "
           "'Long-term (current) use of anticoagulants')",
           options.reportFolder);
    // Marked as having no parameters. The columns not named here are left to the table's defaults.
    db.exec("INSERT INTO clinics(id, name, has_parameters, location_in_person) "
            "VALUES (3, 'Cardiology Warfarin Clinic', 0, 1)");

    // The user's row goes in first, since the calls after it attach codes, keys, options and
    // divisions to that id.
    for (const DemoUser& u : kUsers) {
        db.run("INSERT INTO users(id, name, full_name, title, service) VALUES (?, ?, ?, ?, ?)",
               u.id, u.name, u.fullName, u.title, "Pharmacy and Anticoagulation");
        setAccessCode(db, u.id, u.access);
        // The date on which the verify code counts as set: 200 days back for the user whose code
        // is to be expired, ten days back for the others.
        setVerifyCode(db, u.id, u.verify,
                      u.verifyExpired ? s.today - days(200) : s.today - days(10), false);
        setSignatureCode(db, u.id, u.signature);
        setUserKeys(db, u.id, u.keys);
        // A user without the anticoagulation option gets an unrelated one instead of none, so the
        // refusal concerns the context asked for and not an empty list.
        setUserOptions(db, u.id,
                       u.anticoagulation ? std::vector<std::string>{kOption}
                                         : std::vector<std::string>{"ZR DIETETICS"});
        // User 3 belongs to both divisions, user 6 to the second only and the others to the first
        // only.
        if (u.id == 3) {
            setUserDivisions(db, u.id, {1, 2}, 1);
        } else {
            setUserDivisions(db, u.id, {u.id == 6 ? 2 : 1}, u.id == 6 ? 2 : 1);
        }
    }
}

// Used only for the printed list. The rows themselves are inserted by the seeding functions, so a
// change to a case there must be carried over to its text here.
struct DemoPatient {
    std::int64_t id;
    const char* name;
    const char* shows;
};

// seedDemo() searches the text of patient 101 for the words "160 entries over six years" and
// replaces them when another length is asked for, so the wording must stay the same in both
// places.
const std::vector<DemoPatient> kPatients = {
    {101, "ANDERSEN,KARL",
     "standard patient, 160 entries over six years (one corrected, one deleted, a complication); "
     "last INR in goal (green); encounter questions SC and CV; Alice's current patient"},
    {102, "BELL,MARGARET",
     "everything filled: complex, mechanical valve, no-draw days Tue/Thu, bridging comments, "
     "an outside INR, reminder due today; last INR below goal (red); all eight encounter "
     "questions; Marcus's current patient"},
    {103, "CHAVEZ,ROSA", "last entry from an outside lab, outside INRs on file, fee basis"},
    {104, "DUBOIS,HENRI",
     "a visit saved unfinished (TEMPSAVE) resumes at load; INR above goal (red)"},
    {105, "EVANS,TOM", "not yet in the anticoagulation file: the new-patient path"},
    {106, "FISCHER,LENA",
     "record locked by HOLT,SIMON: \"Chart Unavailable\"; Simon's current patient"},
    {107, "GARCIA,LUIS", "inactive (discharged five months ago)"},
    {108, "HUGHES,NORA",
     "East clinic: appointment times, automatic primary indication; bad address flag, temporary "
     "address; reminder due tomorrow; last INR on the lower bound (green)"},
    {109, "IBRAHIM,SAMIR", "followed by a clinic whose parameters are not set"},
    {110, "JONES,PETER",
     "short history of three entries with a complication; Hgb, not HCT; no encounter questions"},
    {111, "KAPOOR,MEERA", "in the file without flowsheet entries or INRs (colours unchanged)"},
    {112, "LARSEN,OLE",
     "outside INRs above 7 (the chart's axis rises); the newest reads \">8.0\" (red by its sign)"},
    {113, "MORENO,ISABEL",
     "the lab's newest INR is \">10.0\": the header shows 10.0, red by the goal; a short history "
     "with an entry corrected, an entry deleted and a complication"},
    {114, "NOLAN,CLAIRE",
     "missed her last draw and has not come since: overdue and lost to follow-up on the "
     "Utilities tab"},
    {115, "OLSEN,ASTRID",
     "last entry without daily milligrams (an INR filed at 2.5 mg tablets): the dosing is "
     "suggested as one tablet a day"},
};

// The initial dosing cases beyond a last entry with milligrams (ANDERSEN) and a new patient
// (EVANS): a last entry that filed an INR and a pill strength but no daily milligrams.
void seedDosingCases(Seeder& s) {
    const Date t = s.today;
    using std::chrono::years;
    // Gives someone who turned 66 45 days ago. Where today is 29 February and the birth year has
    // none, the conversion to days carries over to 1 March.
    const Date born = std::chrono::sys_days{std::chrono::year_month_day{t} - years(66)} - days(45);
    s.patient(115, "OLSEN,ASTRID", "F", born, "666156789", 1, "27 Fjord Street", "", "Nerith", "OR",
              "97302", "(503) 555-0142", "");
    // Three visits, 28, 14 and 3 days ago. The last one is filed without daily milligrams, and
    // being the newest it is the one a dosing suggestion starts from.
    const Date n1 = t - days(28);
    const Date n2 = t - days(14);
    const Date n3 = t - days(3);
    s.entry(115, n1, "1.8", "NerithMC", "2.5", "17.5", dailyMg(17.5, 2.5), "In clinic", 1,
            "Atrial fibrillation", "2.0-3.0", 1, false,
            {"Started on 2.5 mg daily.", "Next draw: " + answerDate(n2) + " -NOVAK,ALICE"});
    s.entry(115, n2, "2.3", "NerithMC", "2.5", "17.5", dailyMg(17.5, 2.5),
            "Phone: spoke with patient", 1, "Atrial fibrillation", "2.0-3.0", 0, false,
            {"In goal.", "Next draw: " + answerDate(n3) + " -NOVAK,ALICE"});
    // The dose was left to the cardiologist this time: only the INR and the tablet strength.
    s.entry(115, n3, "2.6", "NerithMC", "2.5", "---", "", "Phone: spoke with patient", 1,
            "Atrial fibrillation", "2.0-3.0", 0, false,
            {"Dose set by cardiology; see their note.",
             "Next draw: " + answerDate(n3 + days(14)) + " -NOVAK,ALICE"});
    // Gives each visit the lab result and the kept appointment that series() would otherwise have
    // written. The values repeat those of the entries above and must agree with them.
    for (const auto& [d, v] : {std::pair{n1, "1.8"}, std::pair{n2, "2.3"}, std::pair{n3, "2.6"}}) {
        s.lab(115, "INR", "PROTIME-INR", v, d, 9 * 60 + 15);
        s.appointment(115, 1, {d, 9 * 60}, "kept");
    }
    s.lab(115, "HCT", "HEMATOCRIT", "39.5", n2, 9 * 60 + 15);
    s.record(115, 1, "2.0-3.0", "Atrial fibrillation", "427.31",
             DateTime{n3 + days(14), std::nullopt}, answerDate(n1), "Indefinite", "Indefinite", "Y",
             answerDate(n1), 0, 2, 0, "", 0);
    s.appointment(115, 1, {n3 + days(14), 9 * 60}, "scheduled");
}

// Inserts patients 101 to 113 first and then builds their cases one by one. Usually that means a
// history, a record using the date series() returns, and a matching appointment. The entry count
// applies to patient 101 alone.
void seedPatients(Seeder& s, int historyEntries) {
    const Date t = s.today;
    using std::chrono::years;
    // The age was reached dayOffset days ago: born(72, 40) is someone whose 72nd birthday was 40
    // days back.
    auto born = [&](int age, int dayOffset) {
        return std::chrono::sys_days{std::chrono::year_month_day{t} - years(age)} - days(dayOffset);
    };
    s.patient(101, "ANDERSEN,KARL", "M", born(72, 40), "666012345", 1, "418 Cedar Lane", "",
              "Nerith", "OR", "97301", "(503) 555-0114", "(503) 555-0115");
    s.patient(102, "BELL,MARGARET", "F", born(64, 200), "666023456", 1, "77 Willow Court", "Apt 3B",
              "Nerith", "OR", "97302", "(503) 555-0126", "(503) 555-0128");
    s.patient(103, "CHAVEZ,ROSA", "F", born(58, 12), "666034567", 1, "2900 River Road", "",
              "Salem Heights", "OR", "97304", "(503) 555-0137", "(503) 555-0138");
    s.patient(104, "DUBOIS,HENRI", "M", born(81, 90), "666045678", 1, "15 Elm Street", "", "Nerith",
              "OR", "97301", "(503) 555-0149", "");
    s.patient(105, "EVANS,TOM", "M", born(49, 300), "666056789", 1, "9 Harbor View", "", "Nerith",
              "OR", "97303", "(503) 555-0150", "(503) 555-0151");
    s.patient(106, "FISCHER,LENA", "F", born(69, 5), "666067890", 1, "501 Maple Avenue", "",
              "Nerith", "OR", "97301", "(503) 555-0162", "");
    s.patient(107, "GARCIA,LUIS", "M", born(77, 150), "666078901", 1, "33 Pine Street", "",
              "Nerith", "OR", "97305", "(503) 555-0173", "");
    s.patient(108, "HUGHES,NORA", "F", born(55, 60), "666089012", 2, "c/o Sunrise Care Home",
              "1400 Orchard Street", "East Nerith", "OR", "97306", "(503) 555-0184", "");
    s.patient(109, "IBRAHIM,SAMIR", "M", born(61, 33), "666090123", 3, "6 Lakeside Drive", "",
              "Nerith", "OR", "97301", "(503) 555-0195", "");
    s.patient(110, "JONES,PETER", "M", born(44, 8), "666101234", 1, "120 Birch Road", "", "Nerith",
              "OR", "97302", "(503) 555-0106", "(503) 555-0107");
    s.patient(111, "KAPOOR,MEERA", "F", born(67, 21), "666112345", 1, "48 Alder Way", "", "Nerith",
              "OR", "97303", "(503) 555-0118", "");
    s.patient(112, "LARSEN,OLE", "M", born(79, 75), "666123456", 1, "702 Spruce Street", "",
              "Nerith", "OR", "97301", "(503) 555-0129", "");
    s.patient(113, "MORENO,ISABEL", "F", born(52, 130), "666134567", 1, "15 Quarry Lane", "Unit 12",
              "Nerith", "OR", "97304", "(503) 555-0131", "(503) 555-0132");
    s.db.run("UPDATE patients SET bad_address = 1, address_type = '.121' WHERE id = 108");

    // ANDERSEN: the long, standard history, in goal at the last draw; one visit corrected
    // afterwards, one entry deleted, a complication.
    Shape andersen;
    andersen.lastInr = 2.4;
    // These visits stay clear of the missed ones, which fall on 22, 45, 68, 91, 114 and 137 in the
    // usual history. In a history too short to reach them the cases are simply absent.
    andersen.editedAt = 80;
    andersen.deletedAt = 120;
    andersen.complicationAt = 53;
    Date next = s.series(
        {101, historyEntries, 2.0, 3.0, 35, 5, "Atrial fibrillation", 1, 1, false, 23}, andersen);
    // A benchmark site's history starts the record a day before its first entry.
    const Date started = historyEntries == kDemoHistoryEntries ? t - days(6 * 365 - 20)
                                                               : s.firstEntryDate(101) - days(1);
    // With the usual length the start lies 6 * 365 - 20 = 2170 days back; with another it is taken
    // from the entries just filed, so this must come after series(). Orientation is dated the day
    // after.
    s.record(101, 1, "2.0-3.0", "Atrial fibrillation", "427.31", DateTime{next, std::nullopt},
             answerDate(started), "Indefinite", "Indefinite", "Y", answerDate(started + days(1)), 0,
             2, 0, "", 0);
    s.appointment(101, 1, {next, 9 * 60}, "scheduled");
    s.lines(101, "instructions", {"Takes warfarin with supper.", "Uses a weekly pill box."});
    s.lines(101, "risks", {"Age over 70", "Hypertension"});
    s.lines(101, "persons", {"Wife: Helga Andersen (503) 555-0114"});

    // BELL: every item of the record filled: complex, valve, no-draw days, bridging, reminder
    // today, an outside INR; below her goal at the last draw.
    Shape bell;
    // Her goal starts at 2.5, so 2.2 is beyond the 0.2 margin and the last visit is filed as below
    // goal.
    bell.lastInr = 2.2;
    bell.complicationAt = 16;
    next = s.series({102, 48, 2.5, 3.5, 45, 5, "Mechanical heart valve", 2, 1, true, 0}, bell);
    s.db.run("INSERT INTO outside_inrs(patient_id, value, taken_on, location) VALUES "
             "(102, '2.9', ?, 'Valley Urgent Care')",
             isoDate(t - days(20)));
    // The no-draw days "24" agree with the instruction line below, which rules out Tuesday and
    // Thursday. The final argument marks her as eligible for bridging, which the bridging lines
    // then describe.
    s.record(102, 2, "2.5-3.5", "Mechanical heart valve", "V43.3", DateTime{next, std::nullopt},
             answerDate(t - days(700)), "Indefinite", "Indefinite", "Y", answerDate(t - days(699)),
             1, 2, 1, "", 0, "24", true);
    s.appointment(102, 1, {next, 10 * 60}, "scheduled");
    s.lines(102, "instructions", {"Draw on Monday, Wednesday or Friday only (works Tue/Thu)."});
    s.lines(102, "risks", {"Mechanical mitral valve", "History of GI bleed"});
    s.lines(102, "persons", {"Daughter: Claire Bell (503) 555-0127"});
    s.lines(102, "bridging",
            {"Enoxaparin 1 mg/kg every 12 hours when INR below 2.0.",
             "Last bridged for colonoscopy; tolerated well."});
    // One reminder with two lines in a single text, due on the day of seeding.
    s.db.run("INSERT INTO reminders(patient_id, due_date, text, set_by, set_at) VALUES "
             "(102, ?, ?, 2, ?)",
             isoDate(t),
             "Ask about the dental extraction planned for next month.\n"
             "Bridging plan needed if the INR must be held.",
             s.stamp);

    // CHAVEZ: outside lab last.
    next = s.series({103, 30, 2.0, 3.0, 30, 5, "Deep vein thrombosis", 1, 1, false, 0});
    const Date outside = t - days(2);
    // The series ends four days ago, so this entry from two days ago is the newest. It has no lab
    // result of its own, because the value came from outside.
    s.entry(103, outside, "2.7", "Riverside Lab", "5", "30", dailyMg(30, 5),
            "Phone: spoke with patient", 1, "Deep vein thrombosis", "2.0-3.0", 0, false,
            {"Result faxed by Riverside Lab; in goal, same dose.",
             "Next draw: " + answerDate(outside + days(28)) + " -NOVAK,ALICE"},
            {}, "complete", 1, "(503) 555-0400", "(503) 555-0401");
    // The next visit is counted from the outside entry, so the date from series() is not used. The
    // stop date fits the duration: 400 days back plus 200 ahead make 600.
    s.record(103, 1, "2.0-3.0", "Deep vein thrombosis", "453.40",
             DateTime{outside + days(28), std::nullopt}, answerDate(t - days(400)),
             answerDate(t + days(200)), "600", "Y", answerDate(t - days(399)), 0, 1, 0, "", 1);
    s.db.run("INSERT INTO outside_inrs(patient_id, value, taken_on, location) VALUES "
             "(103, '2.4', ?, 'Riverside Lab'), (103, '2.9', ?, 'Riverside Lab')",
             isoDate(t - days(45)), isoDate(t - days(75)));
    s.lines(103, "persons", {"Husband: Manuel Chavez (503) 555-0137"});
    (void)next;

    // DUBOIS: a temporary save waiting.
    next = s.series({104, 20, 2.0, 3.0, 25, 2.5, "Atrial fibrillation", 1, 1, false, 0});
    // The unfinished visit shows in two places, which must agree: this entry's tempsave status and
    // the TEMPSAVE status of the record below. It is dated today, as are its lab result and the
    // next appointment.
    s.entry(104, t, "3.6", "NerithMC", "2.5", "25", dailyMg(25, 2.5), "In clinic", 1,
            "Atrial fibrillation", "2.0-3.0", 0, false,
            {"INR high after antibiotic course; hold one dose.", "ENTRY IN PROGRESS - novak,alice"},
            {}, "tempsave");
    s.lab(104, "INR", "PROTIME-INR", "3.6", t, 8 * 60 + 5);
    s.record(104, 1, "2.0-3.0", "Atrial fibrillation", "427.31", DateTime{t, std::nullopt},
             answerDate(t - days(300)), "Indefinite", "Indefinite", "Y", answerDate(t - days(299)),
             0, 1, 0, "TEMPSAVE", 0);
    (void)next;

    // FISCHER: locked by Simon Holt.
    next = s.series({106, 25, 2.0, 3.0, 40, 5, "Pulmonary embolism", 6, 1, false, 0});
    // The duration again matches the dates: 360 days back and 30 ahead make 390.
    s.record(106, 6, "2.0-3.0", "Pulmonary embolism", "415.19", DateTime{next, std::nullopt},
             answerDate(t - days(360)), answerDate(t + days(30)), "390", "Y",
             answerDate(t - days(359)), 0, 2, 0, "", 0);
    // The lock belongs to user 6, and no seeding step removes it. The same user has this patient
    // as the current one.
    s.db.run("INSERT INTO record_locks(patient_id, user_id, locked_at) VALUES (106, 6, ?)",
             s.stamp);

    // GARCIA: discharged five months ago.
    Shape garcia;
    garcia.endsDaysAgo = 150;
    // The returned date is dropped on purpose: the record of a discharged patient has no next
    // appointment, and its stop date reads "Inactive".
    s.series({107, 15, 2.0, 3.0, 35, 5, "Deep vein thrombosis", 2, 1, false, 0}, garcia);
    s.record(107, 2, "2.0-3.0", "Deep vein thrombosis", "453.40", std::nullopt,
             answerDate(t - days(500)), "Inactive", "180", "Y", answerDate(t - days(499)), 2, 1, 0,
             "", 0);

    // HUGHES: the East clinic, with appointment times and an automatic primary indication; the
    // last INR lies exactly on the lower bound of her goal, which is in goal.
    Shape hughes;
    hughes.lastInr = 2.0;
    next = s.series({108, 18, 2.0, 3.0, 27.5, 2.5, "Stroke or TIA prevention", 6, 2, false, 0},
                    hughes);
    // The next visit carries a time here, 14:30 or minute 870, because this clinic works with
    // appointment times. The appointment row below must name the same time.
    s.record(108, 6, "2.0-3.0", "Stroke or TIA prevention", "434.91", DateTime{next, 14 * 60 + 30},
             answerDate(t - days(250)), "Indefinite", "Indefinite", "N", answerDate(t - days(249)),
             0, 1, 0, "", 2);
    s.appointment(108, 2, {next, 14 * 60 + 30}, "scheduled");
    s.db.run("INSERT INTO reminders(patient_id, due_date, text, set_by, set_at) VALUES "
             "(108, ?, ?, 6, ?)",
             isoDate(t + days(1)), "Confirm the new address with the care home.", s.stamp);

    // IBRAHIM: in the file, but the clinic has no parameters.
    next = s.series({109, 6, 2.0, 3.0, 35, 5, "Atrial fibrillation", 1, 3, false, 0});
    // The record is complete; what sets this patient apart is clinic 3, which has no parameters.
    s.record(109, 1, "2.0-3.0", "Atrial fibrillation", "427.31", DateTime{next, std::nullopt},
             answerDate(t - days(120)), "Indefinite", "Indefinite", "Y", answerDate(t - days(119)),
             0, 1, 0, "", 0);

    // JONES: a short history with a complication.
    const Date j1 = t - days(35);
    const Date j2 = t - days(21);
    const Date j3 = t - days(7);
    s.entry(110, j1, "1.6", "NerithMC", "5", "35", dailyMg(35, 5), "In clinic", 3,
            "Deep vein thrombosis", "2.0-3.0", 1, false,
            {"Initial visit; orientation completed.",
             "Next draw: " + answerDate(j2) + " -OKAFOR,GRACE"});
    // 37.5 mg with 5 mg tablets makes 15 halves: two a day and one more on Monday, so Monday has
    // 7.5 mg and the other days 5 mg.
    s.entry(110, j2, "2.4", "NerithMC", "5", "37.5", dailyMg(37.5, 5), "Phone: spoke with patient",
            3, "Deep vein thrombosis", "2.0-3.0", 0, false,
            {"In goal.", "Next draw: " + answerDate(j3) + " -OKAFOR,GRACE"},
            {"Minor Bleed: bruising on both forearms (" + answerDate(j2 - days(2)) + ")"});
    s.entry(110, j3, "2.8", "NerithMC", "5", "37.5", dailyMg(37.5, 5), "In clinic", 3,
            "Deep vein thrombosis", "2.0-3.0", 0, false,
            {"In goal; bruising resolved.",
             "Next draw: " + answerDate(j3 + days(14)) + " -OKAFOR,GRACE"});
    for (const auto& [d, v] : {std::pair{j1, "1.6"}, std::pair{j2, "2.4"}, std::pair{j3, "2.8"}}) {
        s.lab(110, "INR", "PROTIME-INR", v, d, 9 * 60);
        s.appointment(110, 1, {d, 9 * 60}, "kept");
    }
    // A hemoglobin takes the place of the hematocrit that the generated histories have, so this
    // patient shows the other test.
    s.lab(110, "HGB", "HEMOGLOBIN", "13.9", j2, 9 * 60);
    s.record(110, 3, "2.0-3.0", "Deep vein thrombosis", "453.40",
             DateTime{j3 + days(14), std::nullopt}, answerDate(j1), answerDate(j1 + days(90)), "90",
             "Y", answerDate(j1), 0, 2, 0, "", 0);
    s.appointment(110, 1, {j3 + days(14), 9 * 60}, "scheduled");

    // KAPOOR: entered in the anticoagulation file, the first visit not filed yet.
    s.record(111, 1, "2.0-3.0", "Atrial fibrillation", "427.31",
             DateTime{t + days(2), std::nullopt}, answerDate(t - days(1)), "Indefinite",
             "Indefinite", "Y", answerDate(t - days(1)), 0, 1, 0, "", 0);
    s.appointment(111, 1, {t + days(2), 9 * 60 + 30}, "scheduled");

    // LARSEN: INRs climbing after amiodarone was started; an outside result above 7 on file
    // and the newest, from a point-of-care meter, above the meter's range.
    Shape larsen;
    larsen.lastInr = 5.6;
    // Ending eight days ago leaves room for the two later results: 5.6 then, 7.4 from outside four
    // days ago and ">8.0" yesterday.
    larsen.endsDaysAgo = 8;
    s.series({112, 20, 2.0, 3.0, 40, 5, "Atrial fibrillation", 1, 1, false, 0}, larsen);
    s.db.run("INSERT INTO outside_inrs(patient_id, value, taken_on, location) VALUES "
             "(112, '7.4', ?, 'Westside Urgent Care')",
             isoDate(t - days(4)));
    const Date poc = t - days(1);
    s.entry(112, poc, ">8.0", "Westside Urgent Care", "5", "28", dailyMg(28, 5),
            "Phone: spoke with patient", 1, "Atrial fibrillation", "2.0-3.0", 0, true,
            {"Meter reads above its range; no bleeding. Sent to the emergency department for "
             "vitamin K. Warfarin held.",
             "COMPLEX PATIENT", "Next draw: " + answerDate(t + days(1)) + " -NOVAK,ALICE"},
            {}, "complete", 1, "(503) 555-0450", "(503) 555-0451");
    s.record(112, 1, "2.0-3.0", "Atrial fibrillation", "427.31",
             DateTime{t + days(1), std::nullopt}, answerDate(t - days(420)), "Indefinite",
             "Indefinite", "Y", answerDate(t - days(419)), 1, 2, 0, "", 0);
    s.appointment(112, 1, {t + days(1), 8 * 60}, "scheduled");
    s.lines(112, "risks", {"Amiodarone started " + answerDate(t - days(30))});

    // MORENO: stable until the lab reported a critical value yesterday, not yet filed; a short
    // history with a corrected visit, a deleted entry and a complication.
    Shape moreno;
    // The last filed visit, 15 days ago, is in goal. The critical lab result added below for
    // yesterday has no flowsheet entry, so the newest lab value and the newest entry differ.
    moreno.lastInr = 2.6;
    moreno.endsDaysAgo = 15;
    // The series has 14 visits, 0 to 13, so visits 6, 8 and 10 exist and each shows a case of its
    // own.
    moreno.editedAt = 10;
    moreno.deletedAt = 6;
    moreno.complicationAt = 8;
    next = s.series({113, 14, 2.0, 3.0, 32.5, 2.5, "Pulmonary embolism", 2, 1, false, 0}, moreno);
    s.lab(113, "INR", "PROTIME-INR", ">10.0", t - days(1), 7 * 60 + 55);
    s.record(113, 2, "2.0-3.0", "Pulmonary embolism", "415.19", DateTime{next, std::nullopt},
             answerDate(t - days(200)), answerDate(t + days(165)), "365", "Y",
             answerDate(t - days(199)), 0, 2, 0, "", 0);
    s.appointment(113, 1, {next, 9 * 60}, "scheduled");

    s.db.run("INSERT INTO consults(patient_id, service, summary, requested_on) VALUES "
             "(105, 'ANTICOAGULATION CONSULT', 'Start warfarin for new atrial fibrillation', ?)",
             isoDate(t - days(3)));
    // Users 3 and 5 are left without a current patient; user 3 is there to show that case. These
    // updates need both the users and the patients to be in place.
    s.db.exec("UPDATE users SET current_patient_id = 101 WHERE id = 1");
    s.db.exec("UPDATE users SET current_patient_id = 102 WHERE id = 2");
    s.db.exec("UPDATE users SET current_patient_id = 105 WHERE id = 4");
    s.db.exec("UPDATE users SET current_patient_id = 106 WHERE id = 6");
}

// People to pick as cosigner or ordering provider (providers without sign-on codes), whom the
// users' notes go to by default, a note title that needs a cosigner (the East clinic's interim
// note), and pending consults: two for the new patient's intake note, one of another service.
void seedNotes(Seeder& s) {
    Database& db = s.db;
    // Ids go on from the six sign-on users. These people get no codes, only the key set below, so
    // they can be chosen but have nothing to sign on with.
    db.exec("INSERT INTO users(id, name, full_name, title, service) VALUES "
            "(7, 'ABERNATHY,RUTH', 'Ruth Abernathy', 'Staff Physician', 'Medicine'), "
            "(8, 'OKADA,KENJI', 'Kenji Okada', 'Cardiologist', 'Cardiology'), "
            "(9, 'OKONKWO,CHIDI', 'Chidi Okonkwo', 'Nurse Practitioner', 'Medicine'), "
            "(10, 'OLSEN,MARK', 'Mark Olsen', 'Staff Physician', 'Medicine'), "
            "(11, 'PRESCOTT,DIANA', 'Diana Prescott', 'Hematologist', 'Hematology'), "
            "(12, 'OKAMOTO,YUKI', 'Yuki Okamoto', 'Staff Physician (retired)', 'Medicine')");
    db.exec("UPDATE users SET disabled = 1 WHERE id = 12");
    // Includes user 12, who was disabled just above: the key alone does not tell an active
    // provider from a disabled one.
    for (std::int64_t id = 7; id <= 12; ++id) {
        setUserKeys(db, id, {"PROVIDER"});
    }
    // User 3 is the default cosigner for the other anticoagulation users and is not made a
    // cosigner to themselves.
    db.exec("UPDATE users SET default_cosigner_id = 3 WHERE id IN (1, 2, 4, 6)");
    db.exec("INSERT INTO note_titles(id, name, requires_cosignature) VALUES "
            "(5, 'EAST ANTICOAGULATION INTERIM NOTE', 1)");
    // Changes the interim title that seedSite() gave clinic 2, so it has to run after that step.
    db.exec("UPDATE clinics SET interim_title_id = 5 WHERE id = 2");
    // Together with the consult from seedPatients(), patient 105 now has two for anticoagulation
    // and one for cardiology.
    db.run(
        "INSERT INTO consults(patient_id, service, summary, requested_on) VALUES "
        "(105, 'ANTICOAGULATION CONSULT', 'Warfarin teaching before the first clinic visit', ?), "
        "(105, 'CARDIOLOGY CONSULT', 'Echocardiogram review', ?)",
        isoDate(s.today - days(2)), isoDate(s.today - days(1)));
}

// Which visit-related questions apply, from each patient's service connection and exposures,
// in the order SC AO IR EC MST HNC CV SHAD; everyone else keeps the default (service
// connection only).
void seedEncounterQuestions(Seeder& s) {
    // The applies text must hold eight characters, one for each question in the order given above.
    const struct {
        std::int64_t patient;
        const char* applies; // "1" or "0" per question
        const char* text;    // the service-connection text, one line each
    } patients[] = {
        {101, "10000010",
         "Service connected: 30%\nRated: right knee condition 20%, tinnitus 10%\n"
         "Combat service: Southeast Asia 1969-1970"},
        {102, "11111111",
         "Service connected: 60%\nRated: post-traumatic stress 50%, hearing loss 10%\n"
         "Exposures on file: Agent Orange, ionizing radiation, Southwest Asia, Project SHAD\n"
         "Combat service: Southwest Asia 1991"},
        {103, "10001100",
         "Service connected: 10%\nRated: lumbar strain 10%\nMilitary sexual trauma screen "
         "positive; head and neck cancer under review"},
        {108, "10100001",
         "Service connected: 0%\nNo rated disabilities\nExposures on file: ionizing radiation "
         "(atomic test participant), shipboard hazard (Project SHAD)"},
        {110, "00000000", "Not service connected.\nNo exposures on file."},
    };
    for (const auto& p : patients) {
        std::string groups;
        for (std::size_t i = 0; i < 8; ++i) {
            // Writes the stored form, in which a caret follows each answer and semicolons stand
            // between them: 10000010 becomes 1^;0^;0^;0^;0^;0^;1^;0^.
            groups += (i ? ";" : "") + std::string(1, p.applies[i]) + "^";
        }
        // An update that finds no such patient changes nothing and reports no error, so the
        // patients listed here must have been inserted before.
        s.db.run("UPDATE patients SET encounter_questions = ?, service_connection = ? WHERE id = ?",
                 groups, p.text, p.patient);
    }
}

// The main clinic's dose-change protocol, as a site administrator would write its file: for a
// goal of 2.0-3.0 the rows read below 1.5, 1.5-1.9, in goal, 3.1-3.9, 4.0-4.9, 5.0-8.9 and 9 or
// more. The East clinic has none, so its patients see no suggestion.
constexpr std::string_view kExampleNomogram = R"(# lower edge ^ upper edge ^ change % lowest ^ highest ^ doses held fewest ^ most ^ advice
^L-0.5^10^20^0^0^Recheck the INR in 1 week.
L-0.5^L^5^10^0^0^Recheck the INR in 1-2 weeks.
L^H^0^0^0^0^Recheck the INR as scheduled.
H^H+1^-10^-5^0^0^Recheck the INR in 1-2 weeks.
H+1^H+2^-10^-10^0^1^Recheck the INR in 1 week.
H+2^H+6^-15^-10^1^2^Consider vitamin K by the clinic's protocol; recheck the INR in 2-3 days.
H+6^^^^all^all^Contact the provider today.
)";

// Sends the example through the parser instead of storing ready-made rows. If the parser reports a
// problem, the exception leaves seedDemo() before its commit and the whole seeding is rolled back.
void seedNomograms(Seeder& s) {
    const NomogramFile table = parseNomogram(kExampleNomogram);
    if (!table.problem.empty()) {
        throw StoreError("the demo nomogram is refused: " + table.problem);
    }
    setClinicNomogram(s.db, 1, table.rows);
}

} // namespace

// Patients who make the Utilities tab's lists worth reading.
void seedUtilityCases(Seeder& s) {
    const Date t = s.today;
    s.patient(114, "NOLAN,CLAIRE", "F", t - days(70 * 365 + 45), "666145678", 1, "88 Fern Street",
              "", "Nerith", "OR", "97302", "(503) 555-0140", "");
    // The last visit six weeks ago; the draw that followed was missed and nothing since.
    Shape nolan;
    // Intervals run from 7 to 28 days, so the draw after this visit falls between 34 and 13 days
    // ago. It is therefore in the past whichever interval the last result leads to.
    nolan.endsDaysAgo = 41;
    const Date next =
        s.series({114, 12, 2.0, 3.0, 30, 5, "Deep vein thrombosis", 2, 1, false, 0}, nolan);
    s.record(114, 2, "2.0-3.0", "Deep vein thrombosis", "453.40", DateTime{next, std::nullopt},
             answerDate(t - days(300)), "Indefinite", "Indefinite", "Y", answerDate(t - days(299)),
             0, 1, 0, "", 0);
    // The missed draw is the date still held as next appointment in the record, and no later
    // appointment is added. That is what makes the patient overdue.
    s.appointment(114, 1, {next, 9 * 60}, "no-show");
}

// Names must match exactly. An empty result means the name is unknown, and the caller has to deal
// with it.
std::optional<DemoVariant> demoVariantNamed(std::string_view name) {
    if (name == "single-clinic") {
        return DemoVariant::SingleClinic;
    }
    if (name == "broken-indications") {
        return DemoVariant::BrokenIndications;
    }
    return std::nullopt;
}

// Seeds the site, applies the variant and returns the summary. The store's tables must exist
// already. An exception before the commit undoes every step.
std::string seedDemo(Database& db, const DemoOptions& options) {
    Transaction tx(db);
    // The stamp is 07:00 on the day given in the options, not the real time, so equal options give
    // equal stamps.
    Seeder s{db, options.today, isoDateTime({options.today, 7 * 60})};
    seedSite(s, options);
    seedPatients(s, options.historyEntries);
    seedEncounterQuestions(s);
    seedUtilityCases(s);
    seedDosingCases(s);
    seedNotes(s);
    seedNomograms(s);
    std::string variant;
    // A variant is made by altering the finished site, so it comes after the seeding steps, which
    // need no knowledge of it.
    if (options.variant == DemoVariant::SingleClinic) {
        // Clinics 2 and 3 stay in the store without parameters. Patients move to clinic 1 so that
        // none is left with a clinic that lacks them.
        db.exec("UPDATE clinics SET has_parameters = 0 WHERE id <> 1; "
                "UPDATE patients SET clinic_id = 1");
        variant = "single clinic: only the Main Anticoagulation Clinic has parameters";
    } else if (options.variant == DemoVariant::BrokenIndications) {
        // Only the list to choose from is emptied. The patients' records hold their own indication
        // text and code and keep them.
        db.exec("DELETE FROM indications");
        variant = "broken indication list: \"TOLVSET INDICS\" answers 0";
    }
    db.run("INSERT INTO audit(at, action, detail) VALUES (?, 'demo seeded', ?)", s.stamp,
           "today " + isoDate(options.today) + (variant.empty() ? "" : "; " + variant));
    // The summary is built after this, so it is returned only for a site that has really been
    // stored.
    tx.commit();

    std::ostringstream out;
    out << "Demo site seeded in " << db.path() << " (today " << answerDate(options.today) << ").\n";
    if (!variant.empty()) {
        out << "Variant: " << variant << ".\n";
    }
    out << "\nSign-on codes (access code ; verify code):\n";
    for (const DemoUser& u : kUsers) {
        char line[256];
        // snprintf() cuts a line that is too long for the buffer, so a much longer description
        // would lose its end, line break included.
        std::snprintf(line, sizeof line, "  %-15s %-11s ; %-12s e-signature %-12s %s\n", u.name,
                      u.access, u.verify, u.signature, u.shows);
        out << line;
    }
    out << "\nPatients (start Tolvane with D=number):\n";
    for (const DemoPatient& p : kPatients) {
        std::string shows = p.shows;
        // Only patient 101 follows the requested length, so only that description is rewritten,
        // with the real count and the years from the first entry to today: 3650 days read as 10.0
        // years.
        if (p.id == 101 && options.historyEntries != kDemoHistoryEntries) {
            const auto years = (options.today - s.firstEntryDate(101)).count() / 365.0;
            char history[96];
            std::snprintf(history, sizeof history, "%d entries over %.1f years",
                          options.historyEntries, years);
            // The words must be present: if find() failed, replace() would throw for a position
            // past the end.
            shows.replace(shows.find("160 entries over six years"),
                          std::string_view("160 entries over six years").size(), history);
        }
        char line[320];
        // The cast gives %lld the type it expects, as std::int64_t is not long long on every
        // platform.
        std::snprintf(line, sizeof line, "  %lld  %-14s %s\n", static_cast<long long>(p.id), p.name,
                      shows.c_str());
        out << line;
    }
    // The codes are those of the first user and the context is kOption, so the example works as
    // long as both agree with the values above. PORT is for the reader to fill in.
    out << "\nqzk-call example:\n  QZK_CODES='NOVAK1234;ANTICOAG#1' qzk-call --server 127.0.0.1 "
           "--port PORT --context \"TOLV ANTICOAGULATION CONTEXT\" \"TOLV PATIENT\" \"\"\n";
    return out.str();
}

} // namespace tolvane::server
