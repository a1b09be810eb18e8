/*
 * Builds a small, known store in a temporary folder for tests to open. TempDir owns the folder and
 * deletes it with everything inside, so it has to outlive every use of the path that
 * makeFixtureStore returns. The users go in through the credential functions, because their codes
 * have to be hashed, and the rest comes from one SQL script in the same transaction. The script's
 * dates are written out and don't follow kFixtureToday, so a change of that day means going
 * through them as well.
 */
#include "fixture.h"

#include "store/store.h"
#include "store/users.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tolvane::server::testing {

TempDir::TempDir() {
    // mkdtemp writes the folder's real name over the six X characters, so it needs a writable
    // buffer and not a literal. The unique name lets tests run side by side.
    std::string pattern = (std::filesystem::temp_directory_path() / "mondrel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    // Set only on success. When the constructor throws, the destructor doesn't run, so nothing is
    // removed.
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code reports a failed removal through ec and not by a filesystem
    // exception, which must not leave a destructor. The result is ignored, so a leftover folder
    // doesn't fail a test.
    std::filesystem::remove_all(m_path, ec);
}

namespace {

void user(Database& db, const FixtureUser& u, const char* name, const char* full, bool option,
          std::optional<Date> verifyChanged) {
    // The row goes in first, because the calls below attach codes and options to its id.
    db.run("INSERT INTO users(id, name, full_name, title) VALUES (?, ?, ?, 'Tester')", u.id, name,
           full);
    setAccessCode(db, u.id, u.access);
    setVerifyCode(db, u.id, u.verify, verifyChanged, false);
    if (option) {
        // The same context that runFilings asks for after sign-on. A user created without it lets
        // tests try the case where the option is missing.
        setUserOptions(db, u.id, {"TOLV ANTICOAGULATION CONTEXT"});
    }
}

} // namespace

std::string makeFixtureStore(const TempDir& dir) {
    const std::string path = dir.file("fixture.db");
    // Several codes are hashed for every fixture store, so the cost is set to the minimum to keep
    // the tests quick.
    auto db = createStore(path, HashCost::minimal());
    // Declared after db and so destroyed before it, while the database it works on still exists.
    Transaction tx(*db);
    const Date recent = kFixtureToday - std::chrono::days(5);
    user(*db, kAnna, "TEST,ANNA", "Anna Test", true, recent);
    user(*db, kBen, "TEST,BEN", "Ben Test", true, recent);
    // Carl's verify code was changed 91 days before the fixture's day and the others' 5 days
    // before, which gives tests one user with an old code.
    user(*db, kCarl, "TEST,CARL", "Carl Test", true, kFixtureToday - std::chrono::days(91));
    // Dora is the one user without the context option.
    user(*db, kDora, "TEST,DORA", "Dora Test", false, recent);
    user(*db, kEve, "TEST,EVE", "Eve Test", true, recent);
    user(*db, kFred, "TEST,FRED", "Fred Test", true, recent);
    // The script names users by number, so the ids in kAnna to kFred must agree with it; user 5 is
    // the disabled one. Patient 10 has a full record, 11 has none, and 12 has a sparse one, no
    // clinic and a lock held by user 2. The flowsheet of patient 10 covers the odd cases: an INR
    // of '>4.0' that isn't a plain number, a deleted entry without an INR and one still in
    // progress. Daily doses of seven times 5 match the weekly 35, while entry 2 has '---' for its
    // week.
    db->exec(R"sql(
UPDATE users SET disabled = 1 WHERE id = 5;
INSERT INTO user_keys VALUES (1, 'ZRPROGMODE'), (2, 'PROVIDER');
INSERT INTO divisions VALUES (1, 'NORTH', '500'), (2, 'SOUTH', '501');
INSERT INTO user_divisions VALUES (2, 1, 0), (2, 2, 1), (6, 1, 1);
INSERT INTO locations VALUES (1, 'AC CLINIC'), (2, 'AC PHONE'), (3, 'AC NONE');
INSERT INTO note_titles VALUES (7, 'AC START', 0), (8, 'AC INTERIM', 0), (9, 'AC END', 0);
INSERT INTO orderables VALUES (1, 'INR'), (2, 'CBC');
INSERT INTO clinics(id, name, start_title_id, interim_title_id, discharge_title_id,
    visit_simple_phone, visit_subsequent_office, visit_complex_phone, visit_orientation,
    visit_initial_office, visit_letter, consult_setting, encounter_filing, address1, address2,
    address3, signer_name, signer_title, letter_clinic_name, phone, fax, letter_heading,
    pill_strength, appointment_times, toll_free, location_in_person, location_telephone,
    location_no_encounter, order_inr, order_cbc, encounter_value, consult_service, report_folder)
  VALUES (1, 'Alpha Clinic', 7, 8, 9, 'P1', 'O2', 'P3', 'C4', 'O5', 'L6', 1, 1, 'A1', 'A2', 'A3',
    'Signer', 'Coordinator', 'Alpha Letters', '555-1', '555-2', 'HEADING', '5', 0, '800-1',
    1, 2, 3, 1, 2, 'EV', 'AC CONSULT', '/reports');
INSERT INTO clinics(id, name, encounter_filing, pill_strength, appointment_times, order_inr,
    consult_setting, consult_service, auto_indication_code, auto_indication_text)
  VALUES (2, 'Beta Clinic', 0, '2.5', 1, 1, 0, 'HIDDEN', 'V58.61', 'Long-term use');
INSERT INTO clinics(id, name, has_parameters) VALUES (3, 'Gamma Clinic', 0);
INSERT INTO indications(text, code, sort) VALUES ('Atrial fibrillation', '427.31', 1),
    ('Long-term use', 'V58.61', 2), ('Deep vein thrombosis', '453.40', 3);
INSERT INTO patients(id, name, sex, birth_date, ssn, clinic_id, idle_timeout, street1, street2,
    street3, city, state, zip, bad_address, address_type, home_phone, work_phone)
  VALUES (10, 'ALPHA,ONE', 'F', '1950-03-11', '666111111', 1, 600, 'S1', '', '', 'Town', 'OR',
    '97000', 0, '', '555-0001', '555-0002'),
         (11, 'BETA,TWO', 'M', '1960-01-01', '666222222', 2, NULL, 'S1', 'S2', 'S3', 'City', 'WA',
    '98000', 1, '.121', '555-0003', ''),
         (12, 'GAMMA,THREE', '', NULL, '666333333', NULL, NULL, '', '', '', '', '', '', 0, '',
    '', '');
INSERT INTO ac_records(patient_id, goal, indication_text, indication_code, next_appointment,
    start_date, stop_date, duration, signed_agreement, orientation_date, complexity,
    message_permission, morning_meds, status, fee_basis, fee_basis_expires,
    standing_order_expires, no_draw_days, bridging_eligible, entered_at, updated_at)
  VALUES (10, '2.0-3.0', 'Atrial fibrillation', '427.31', '2026-03-24T14:30', '01/05/2025',
    'Indefinite', 'Indefinite', 'Y', '01/04/2025', 1, 2, 1, 'TEMPSAVE', 1, '2026-09-01',
    '2026-06-30', '24', 1, '2025-01-05T09:00', '2026-03-03T09:00'),
         (12, '2.5-3.5', 'Mechanical heart valve', 'V43.3', NULL, '', '', '', 'N', '', 0, 1, 0,
    '', 0, NULL, NULL, '', 0, '2025-01-05T09:00', '2025-01-05T09:00');
INSERT INTO record_lines VALUES (10, 'instructions', 1, 'Take with supper'),
    (10, 'instructions', 2, ''), (10, 'instructions', 3, 'Pill box^weekly'),
    (10, 'risks', 1, 'Falls'), (10, 'bridging', 1, 'Enoxaparin plan');
INSERT INTO reminders VALUES (10, '2026-03-10', 'Call the dentist' || char(10) || 'Check bridging',
    1, '2026-03-01T08:00');
INSERT INTO record_locks VALUES (12, 2, '2026-03-10T08:00');
INSERT INTO flowsheet_entries(id, patient_id, inr_date, inr, lab_location, lab_phone, lab_fax,
    pill_strength, weekly_dose, daily_mg, notice, entered_by, indication, goal, visit_code,
    complex, status, filed_at)
  VALUES (1, 10, '2026-02-03', '2.5', 'NerithMC', '', '', '5', '35', '5|5|5|5|5|5|5', 'In clinic',
    1, 'Atrial fibrillation', '2.0-3.0', 0, 0, 'complete', '2026-02-03T10:00'),
         (2, 10, '2026-02-17', '>4.0', 'Valley Lab', '555-7', '555-8', '5', '---',
    '5|5|2.5|5|5|5|2.5', 'Phone', 2, 'Atrial fibrillation', '', 1, 1, 'complete',
    '2026-02-17T10:00'),
         (3, 10, '2026-03-03', '1.9', 'NerithMC', '', '', '5', '35', '5|5|5|5|5|5|5', 'In clinic',
    1, 'Atrial fibrillation', '2.0-3.0', 0, 0, 'complete', '2026-03-03T10:00'),
         (4, 10, '2026-03-05', '', 'NerithMC', '', '', '', '', '', '', 1, '', '', 0, 0, 'deleted',
    '2026-03-05T10:00'),
         (5, 10, '2026-03-10', '2.2', 'NerithMC', '', '', '5', '35', '5|5|5|5|5|5|5', 'In clinic',
    1, 'Atrial fibrillation', '2.0-3.0', 0, 0, 'tempsave', '2026-03-10T10:00');
INSERT INTO flowsheet_lines VALUES (1, 'comment', 1, 'In goal'),
    (1, 'comment', 2, 'Next draw: 02/17/2026 -TEST,ANNA'),
    (2, 'comment', 1, 'High; hold one dose'), (2, 'complication', 1, '10|02/16/2026^Minor Bleed^'),
    (4, 'comment', 1, 'Entry deleted by: TEST,ANNA on 03/06/2026'),
    (5, 'comment', 1, 'ENTRY IN PROGRESS - test,anna');
INSERT INTO lab_results(patient_id, test, test_name, value, collected) VALUES
    (10, 'INR', 'PT-INR', '2.5', '2026-02-03T08:15'),
    (10, 'INR', 'PT-INR', '1.9', '2026-03-03T14:05'),
    (10, 'HCT', 'HEMATOCRIT', '41', '2026-02-03T08:15'),
    (10, 'HGB', 'HEMOGLOBIN', '13.2', '2026-03-03T14:05');
INSERT INTO outside_inrs(patient_id, value, taken_on, location) VALUES
    (10, '2.8', '2026-01-20', 'Valley Lab'), (10, '3.3', '2024-01-20', 'Valley Lab');
INSERT INTO appointments(patient_id, clinic_id, at, status) VALUES
    (10, 1, '2026-02-03T08:00', 'kept'), (10, 1, '2026-02-10T08:00', 'no-show'),
    (10, 1, '2026-02-17T08:00', 'kept'), (10, 1, '2026-02-24T08:00', 'cancelled'),
    (10, 1, '2026-03-03T08:00', 'scheduled'), (10, 1, '2026-03-10T09:45', 'scheduled'),
    (10, 1, '2026-03-24T14:30', 'scheduled');
UPDATE users SET current_patient_id = 10 WHERE id = 1;
)sql");
    // Users and script rows become visible together here. An exception before this point leaves
    // the function without a commit.
    tx.commit();
    // Only the path is returned. The local handle goes out of scope, and the test opens the file
    // anew.
    return path;
}

} // namespace tolvane::server::testing
