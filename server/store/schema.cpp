/*
 * Holds the database layout as a list of SQL steps and brings a store file up to the newest one.
 * SQLite's user_version in the file counts the steps already applied, and that number is also the
 * index of the next step to run. A new file starts at 0 and passes through the same steps as an
 * old one, so both end with the same tables. Setting the journal mode is separate from migrating,
 * because SQLite cannot switch to or from WAL inside a transaction.
 */
#include "store/schema.h"

#include <array>
#include <string>

namespace tolvane::server {

namespace {

// Each entry moves the schema from version i to i + 1. Never edit a released step: add one.
constexpr std::array<const char*, 6> kMigrations = {R"sql(
CREATE TABLE meta (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE TABLE divisions (
    id     INTEGER PRIMARY KEY,
    name   TEXT NOT NULL,
    number TEXT NOT NULL UNIQUE
);

-- Hospital locations: the clinics encounters and orders are filed against.
CREATE TABLE locations (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);

CREATE TABLE note_titles (
    id                   INTEGER PRIMARY KEY,
    name                 TEXT NOT NULL UNIQUE,
    requires_cosignature INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE orderables (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);

-- Anticoagulation clinics; has_parameters = 0 is a clinic whose parameters are not set.
CREATE TABLE clinics (
    id                      INTEGER PRIMARY KEY,
    name                    TEXT NOT NULL UNIQUE,
    has_parameters          INTEGER NOT NULL DEFAULT 1,
    start_title_id          INTEGER REFERENCES note_titles(id),
    interim_title_id        INTEGER REFERENCES note_titles(id),
    discharge_title_id      INTEGER REFERENCES note_titles(id),
    visit_simple_phone      TEXT NOT NULL DEFAULT '',
    visit_subsequent_office TEXT NOT NULL DEFAULT '',
    visit_complex_phone     TEXT NOT NULL DEFAULT '',
    visit_orientation       TEXT NOT NULL DEFAULT '',
    visit_initial_office    TEXT NOT NULL DEFAULT '',
    visit_letter            TEXT NOT NULL DEFAULT '',
    consult_setting         INTEGER NOT NULL DEFAULT 0,
    encounter_filing        INTEGER NOT NULL DEFAULT 1,
    address1                TEXT NOT NULL DEFAULT '',
    address2                TEXT NOT NULL DEFAULT '',
    address3                TEXT NOT NULL DEFAULT '',
    signer_name             TEXT NOT NULL DEFAULT '',
    signer_title            TEXT NOT NULL DEFAULT '',
    letter_clinic_name      TEXT NOT NULL DEFAULT '',
    phone                   TEXT NOT NULL DEFAULT '',
    fax                     TEXT NOT NULL DEFAULT '',
    letter_heading          TEXT NOT NULL DEFAULT '',
    pill_strength           TEXT NOT NULL DEFAULT '5',
    appointment_times       INTEGER NOT NULL DEFAULT 0,
    toll_free               TEXT NOT NULL DEFAULT '',
    location_in_person      INTEGER REFERENCES locations(id),
    location_telephone      INTEGER REFERENCES locations(id),
    location_no_encounter   INTEGER REFERENCES locations(id),
    order_inr               INTEGER REFERENCES orderables(id),
    order_cbc               INTEGER REFERENCES orderables(id),
    encounter_value         TEXT NOT NULL DEFAULT '',
    consult_service         TEXT NOT NULL DEFAULT '',
    report_folder           TEXT NOT NULL DEFAULT '',
    auto_indication_code    TEXT NOT NULL DEFAULT '',
    auto_indication_text    TEXT NOT NULL DEFAULT ''
);

CREATE TABLE indications (
    id   INTEGER PRIMARY KEY,
    text TEXT NOT NULL,
    code TEXT NOT NULL,
    sort INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE patients (
    id               INTEGER PRIMARY KEY,
    name             TEXT NOT NULL,
    sex              TEXT NOT NULL DEFAULT '' CHECK (sex IN ('M', 'F', '')),
    birth_date       TEXT,
    ssn              TEXT NOT NULL DEFAULT '',
    clinic_id        INTEGER REFERENCES clinics(id),
    idle_timeout     INTEGER,
    service_category TEXT NOT NULL DEFAULT 'A',
    street1          TEXT NOT NULL DEFAULT '',
    street2          TEXT NOT NULL DEFAULT '',
    street3          TEXT NOT NULL DEFAULT '',
    city             TEXT NOT NULL DEFAULT '',
    state            TEXT NOT NULL DEFAULT '',
    zip              TEXT NOT NULL DEFAULT '',
    bad_address      INTEGER NOT NULL DEFAULT 0,
    address_type     TEXT NOT NULL DEFAULT '',
    home_phone       TEXT NOT NULL DEFAULT '',
    work_phone       TEXT NOT NULL DEFAULT '',
    -- encounter questions that apply (answer of the question selection) and the
    -- service-connection text shown with them
    encounter_questions TEXT NOT NULL DEFAULT '',
    service_connection  TEXT NOT NULL DEFAULT ''
);
CREATE INDEX patients_by_name ON patients(name);

CREATE TABLE users (
    id                 INTEGER PRIMARY KEY,
    name               TEXT NOT NULL,             -- LAST,FIRST: written into comment lines
    full_name          TEXT NOT NULL,             -- as signed on letters
    title              TEXT NOT NULL DEFAULT '',
    service            TEXT NOT NULL DEFAULT '',
    access_hash        TEXT UNIQUE,               -- argon2id with the site's lookup salt
    verify_hash        TEXT,                      -- argon2id, own salt
    verify_changed     TEXT,                      -- date the verify code was last set
    verify_must_change INTEGER NOT NULL DEFAULT 0,
    signature_hash     TEXT,                      -- argon2id of the electronic signature code
    disabled           INTEGER NOT NULL DEFAULT 0,
    current_patient_id INTEGER REFERENCES patients(id),
    last_signon        TEXT,
    failed_signons     INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE user_divisions (
    user_id     INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    division_id INTEGER NOT NULL REFERENCES divisions(id),
    is_default  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, division_id)
);

CREATE TABLE user_keys (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    key     TEXT NOT NULL,
    PRIMARY KEY (user_id, key)
);

CREATE TABLE user_options (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    option  TEXT NOT NULL,
    PRIMARY KEY (user_id, option)
);

-- The anticoagulation record: a patient is in the anticoagulation file when a row exists.
CREATE TABLE ac_records (
    patient_id         INTEGER PRIMARY KEY REFERENCES patients(id),
    goal               TEXT NOT NULL DEFAULT '',
    indication_text    TEXT NOT NULL DEFAULT '',
    indication_code    TEXT NOT NULL DEFAULT '',
    next_appointment   TEXT,                      -- YYYY-MM-DD or YYYY-MM-DDTHH:MM
    start_date         TEXT NOT NULL DEFAULT '',
    stop_date          TEXT NOT NULL DEFAULT '',  -- a date text, "Indefinite" or "Inactive"
    duration           TEXT NOT NULL DEFAULT '',
    signed_agreement   TEXT NOT NULL DEFAULT 'N',
    orientation_date   TEXT NOT NULL DEFAULT '',
    complexity         INTEGER NOT NULL DEFAULT 0 CHECK (complexity IN (0, 1, 2)),
    message_permission INTEGER NOT NULL DEFAULT 1,
    morning_meds       INTEGER NOT NULL DEFAULT 0,
    status             TEXT NOT NULL DEFAULT '',  -- "TEMPSAVE" while a visit is saved unfinished
    fee_basis          INTEGER NOT NULL DEFAULT 0,
    fee_basis_expires  TEXT,
    standing_order_expires TEXT,
    no_draw_days       TEXT NOT NULL DEFAULT '',
    next_day_callback  INTEGER NOT NULL DEFAULT 0,
    bridging_eligible  INTEGER NOT NULL DEFAULT 0,
    entered_at         TEXT NOT NULL,
    updated_at         TEXT NOT NULL,
    updated_by         INTEGER REFERENCES users(id)
);

-- The text lines of a record: special instructions, risks, persons who may take messages,
-- bridging comments.
CREATE TABLE record_lines (
    patient_id INTEGER NOT NULL REFERENCES ac_records(patient_id) ON DELETE CASCADE,
    kind       TEXT NOT NULL CHECK (kind IN ('instructions', 'risks', 'persons', 'bridging')),
    seq        INTEGER NOT NULL,
    text       TEXT NOT NULL,
    PRIMARY KEY (patient_id, kind, seq)
);

CREATE TABLE reminders (
    patient_id INTEGER PRIMARY KEY REFERENCES patients(id),
    due_date   TEXT NOT NULL,
    text       TEXT NOT NULL,                     -- lines joined with a line feed
    set_by     INTEGER REFERENCES users(id),
    set_at     TEXT NOT NULL
);

-- One row per visit or lab result; id is the entry number the client sends back.
CREATE TABLE flowsheet_entries (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    patient_id    INTEGER NOT NULL REFERENCES patients(id),
    inr_date      TEXT NOT NULL,                  -- YYYY-MM-DD
    inr           TEXT NOT NULL DEFAULT '',
    lab_location  TEXT NOT NULL DEFAULT '',
    lab_phone     TEXT NOT NULL DEFAULT '',
    lab_fax       TEXT NOT NULL DEFAULT '',
    pill_strength TEXT NOT NULL DEFAULT '',
    weekly_dose   TEXT NOT NULL DEFAULT '',
    daily_mg      TEXT NOT NULL DEFAULT '',       -- seven values, Sunday first, "|" between
    notice        TEXT NOT NULL DEFAULT '',
    entered_by    INTEGER REFERENCES users(id),
    indication    TEXT NOT NULL DEFAULT '',
    goal          TEXT NOT NULL DEFAULT '',
    visit_code    INTEGER NOT NULL DEFAULT 0,
    complex       INTEGER NOT NULL DEFAULT 0,     -- the patient counted as complex at this visit
    status        TEXT NOT NULL DEFAULT 'complete'
                  CHECK (status IN ('complete', 'tempsave', 'deleted')),
    clinic_id     INTEGER REFERENCES clinics(id),
    filed_at      TEXT NOT NULL
);
CREATE INDEX flowsheet_by_patient ON flowsheet_entries(patient_id, id);

CREATE TABLE flowsheet_lines (
    entry_id INTEGER NOT NULL REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    kind     TEXT NOT NULL CHECK (kind IN ('comment', 'complication')),
    seq      INTEGER NOT NULL,
    text     TEXT NOT NULL,
    PRIMARY KEY (entry_id, kind, seq)
);

-- Letter texts printed for a visit and filed with it.
CREATE TABLE letters (
    id       INTEGER PRIMARY KEY,
    entry_id INTEGER NOT NULL REFERENCES flowsheet_entries(id) ON DELETE CASCADE,
    text     TEXT NOT NULL
);

-- Results of the hospital's own lab.
CREATE TABLE lab_results (
    id         INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    test       TEXT NOT NULL CHECK (test IN ('INR', 'HCT', 'HGB')),
    test_name  TEXT NOT NULL,
    value      TEXT NOT NULL,
    collected  TEXT NOT NULL                      -- YYYY-MM-DDTHH:MM
);
CREATE INDEX lab_results_by_patient ON lab_results(patient_id, test, collected);

-- INRs reported by outside labs and not (yet) entered as flowsheet entries.
CREATE TABLE outside_inrs (
    id         INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    value      TEXT NOT NULL,
    taken_on   TEXT NOT NULL,                     -- YYYY-MM-DD
    location   TEXT NOT NULL DEFAULT ''
);

CREATE TABLE appointments (
    id         INTEGER PRIMARY KEY,
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    clinic_id  INTEGER REFERENCES clinics(id),
    at         TEXT NOT NULL,                     -- YYYY-MM-DDTHH:MM
    status     TEXT NOT NULL DEFAULT 'scheduled'
               CHECK (status IN ('scheduled', 'kept', 'no-show', 'cancelled'))
);
CREATE INDEX appointments_by_patient ON appointments(patient_id, at);
CREATE INDEX appointments_by_clinic ON appointments(clinic_id, at);

CREATE TABLE record_locks (
    patient_id INTEGER PRIMARY KEY REFERENCES patients(id),
    user_id    INTEGER NOT NULL REFERENCES users(id),
    locked_at  TEXT NOT NULL
);

CREATE TABLE notes (
    id           INTEGER PRIMARY KEY,
    patient_id   INTEGER NOT NULL REFERENCES patients(id),
    title_id     INTEGER REFERENCES note_titles(id),
    author_id    INTEGER NOT NULL REFERENCES users(id),
    visit        TEXT NOT NULL DEFAULT '',
    location_id  INTEGER REFERENCES locations(id),
    cosigner_id  INTEGER REFERENCES users(id),
    status       TEXT NOT NULL DEFAULT 'unsigned'
                 CHECK (status IN ('unsigned', 'signed', 'deleted')),
    created_at   TEXT NOT NULL,
    signed_at    TEXT,
    signed_by    INTEGER REFERENCES users(id)
);

CREATE TABLE note_lines (
    note_id INTEGER NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
    seq     INTEGER NOT NULL,
    text    TEXT NOT NULL,
    PRIMARY KEY (note_id, seq)
);

CREATE TABLE orders (
    id           INTEGER PRIMARY KEY,
    patient_id   INTEGER NOT NULL REFERENCES patients(id),
    orderable_id INTEGER REFERENCES orderables(id),
    provider_id  INTEGER NOT NULL REFERENCES users(id),
    entered_by   INTEGER NOT NULL REFERENCES users(id),
    location_id  INTEGER REFERENCES locations(id),
    due          TEXT NOT NULL,                   -- YYYY-MM-DD or YYYY-MM-DDTHH:MM
    status       TEXT NOT NULL DEFAULT 'unsigned',
    created_at   TEXT NOT NULL
);

CREATE TABLE encounters (
    id               INTEGER PRIMARY KEY,
    patient_id       INTEGER NOT NULL REFERENCES patients(id),
    user_id          INTEGER NOT NULL REFERENCES users(id),
    visit            TEXT NOT NULL,
    location_id      INTEGER REFERENCES locations(id),
    service_category TEXT NOT NULL DEFAULT '',
    details          TEXT NOT NULL DEFAULT '',    -- the encounter data as filed
    indication       TEXT NOT NULL DEFAULT '',
    auto_diagnosis   TEXT NOT NULL DEFAULT '',
    filed_at         TEXT NOT NULL
);

CREATE TABLE consults (
    id           INTEGER PRIMARY KEY,
    patient_id   INTEGER NOT NULL REFERENCES patients(id),
    service      TEXT NOT NULL,
    summary      TEXT NOT NULL,
    requested_on TEXT NOT NULL,
    status       TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'complete')),
    note_id      INTEGER REFERENCES notes(id),
    completed_by INTEGER REFERENCES users(id)
);

-- Who filed, changed, deleted, signed, locked or unlocked what, and when. Append-only.
CREATE TABLE audit (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    at         TEXT NOT NULL,
    user_id    INTEGER,
    patient_id INTEGER,
    action     TEXT NOT NULL,
    detail     TEXT NOT NULL DEFAULT ''
);
CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit
BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit
BEGIN SELECT RAISE(ABORT, 'the audit trail is append-only'); END;
)sql",
                                                    R"sql(
-- Where an outside result was drawn, and whom a user's notes go to for cosignature.
ALTER TABLE lab_results ADD COLUMN location TEXT NOT NULL DEFAULT '';
ALTER TABLE users ADD COLUMN default_cosigner_id INTEGER REFERENCES users(id);
)sql",
                                                    R"sql(
-- The visit strings the server handed out: encounters are filed only against one of them.
CREATE TABLE visit_strings (
    patient_id INTEGER NOT NULL REFERENCES patients(id),
    visit      TEXT NOT NULL,
    issued_at  TEXT NOT NULL,
    PRIMARY KEY (patient_id, visit)
);
-- The encounter data as filed, value by value.
ALTER TABLE encounters ADD COLUMN visit_type_code TEXT NOT NULL DEFAULT '';
ALTER TABLE encounters ADD COLUMN primary_diagnosis TEXT NOT NULL DEFAULT '';
ALTER TABLE encounters ADD COLUMN answers TEXT NOT NULL DEFAULT '';
ALTER TABLE encounters ADD COLUMN encounter_value TEXT NOT NULL DEFAULT '';
)sql",
                                                    R"sql(
-- Failed sign-ons in a row, by account ('user N') and by client address ('address A'): the
-- growing delay and the lock-out. Times are milliseconds since 1970.
CREATE TABLE signon_failures (
    key          TEXT PRIMARY KEY,
    failures     INTEGER NOT NULL,
    last_failure INTEGER NOT NULL,
    locked_until INTEGER NOT NULL DEFAULT 0
);
)sql",
                                                    R"sql(
-- Progress notes: the visit location, when a note was deleted and a consult completed; a
-- signed note and its text can no longer be changed or removed, whatever writes to the store.
ALTER TABLE notes ADD COLUMN visit_location_id INTEGER REFERENCES locations(id);
ALTER TABLE notes ADD COLUMN deleted_at TEXT;
ALTER TABLE consults ADD COLUMN completed_at TEXT;
CREATE TRIGGER signed_note_no_update BEFORE UPDATE ON notes WHEN OLD.status = 'signed'
BEGIN SELECT RAISE(ABORT, 'a signed note cannot be changed'); END;
CREATE TRIGGER signed_note_no_delete BEFORE DELETE ON notes WHEN OLD.status = 'signed'
BEGIN SELECT RAISE(ABORT, 'a signed note cannot be deleted'); END;
CREATE TRIGGER signed_note_lines_no_insert BEFORE INSERT ON note_lines
WHEN (SELECT status FROM notes WHERE id = NEW.note_id) = 'signed'
BEGIN SELECT RAISE(ABORT, 'a signed note cannot be changed'); END;
CREATE TRIGGER signed_note_lines_no_update BEFORE UPDATE ON note_lines
WHEN (SELECT status FROM notes WHERE id = OLD.note_id) = 'signed'
BEGIN SELECT RAISE(ABORT, 'a signed note cannot be changed'); END;
CREATE TRIGGER signed_note_lines_no_delete BEFORE DELETE ON note_lines
WHEN (SELECT status FROM notes WHERE id = OLD.note_id) = 'signed'
BEGIN SELECT RAISE(ABORT, 'a signed note cannot be changed'); END;
)sql",
                                                    R"sql(
-- Each clinic's dose-change protocol (nomogram): one row per INR range, lowest first, its
-- fields as the client reads them; a clinic without rows has no table.
CREATE TABLE nomogram_rows (
    clinic_id      INTEGER NOT NULL REFERENCES clinics(id),
    seq            INTEGER NOT NULL,
    from_edge      TEXT NOT NULL,
    to_edge        TEXT NOT NULL,
    change_lowest  TEXT NOT NULL,
    change_highest TEXT NOT NULL,
    hold_fewest    TEXT NOT NULL,
    hold_most      TEXT NOT NULL,
    advice         TEXT NOT NULL,
    PRIMARY KEY (clinic_id, seq)
);
)sql"};

// Reads how many steps the file has had. SQLite keeps this number in the file header, so it can be
// read before any table exists, and a newly created file answers 0.
int currentVersion(Database& db) {
    auto stmt = db.prepare("PRAGMA user_version");
    stmt.step();
    // The header field is a signed 32-bit number, so it fits an int.
    return static_cast<int>(stmt.integer(0));
}

} // namespace

// The newest schema is the number of steps: with six entries, a file is up to date at 6. Adding a
// step raises it with no other constant to change, and both the migration and the store check
// compare files against it.
int schemaVersion() {
    // This is the array's declared size, not a count of the texts given. The size must be raised
    // together with each new step: raised alone, it would leave a null pointer at the end that the
    // migration would pass on as SQL, and too many texts for the size do not compile.
    return static_cast<int>(kMigrations.size());
}

// Prepares the store for reading and writing at the same time: in WAL mode readers keep seeing
// their snapshot while one writer appends to the log. It must run outside a transaction. The
// backup and the checkpoint in the maintenance code rely on this mode, the first to copy while
// others write and the second to fold the log back into the file.
void configureJournal(Database& db) {
    // WAL mode is recorded in the file and stays set for later connections, which is why a backup
    // has to switch its copy back.
    auto stmt = db.prepare("PRAGMA journal_mode = WAL");
    stmt.run();
    // Unlike the journal mode, this setting belongs to the connection and is lost when it closes.
    // In WAL mode, NORMAL syncs at checkpoints rather than at each commit: a power loss may take
    // back the latest commits but does not damage the database.
    db.exec("PRAGMA synchronous = NORMAL");
}

// Applies the missing steps in order, each in its own transaction. A new file runs entries 0 to 5
// and ends at 6; a file at 4 runs entry 4, which protects signed notes, and entry 5, which adds
// the nomogram table. A file already at 6 is left unchanged, so calling this at each start does no
// harm. A step may meet a store full of data, so new SQL must work on filled tables as well as on
// empty ones.
void migrate(Database& db) {
    // Read once and then counted along in the loop, in step with the number written to the file.
    int version = currentVersion(db);
    // A file from a newer build may have tables or rules this one does not know, and there are no
    // steps backwards. It is refused before any transaction begins, so it stays as it was for the
    // build that wrote it.
    if (version > schemaVersion()) {
        // Both numbers are given so that the operator can tell how far apart file and program are.
        // The store check reports the same condition as a fault instead of throwing.
        throw StoreError("database " + db.path() + " was written by a newer mondrel-sim (schema " +
                         std::to_string(version) + ", this build knows " +
                         std::to_string(schemaVersion()) + ")");
    }
    // The steps depend on their order: the later ones alter tables made by the first and refer to
    // them, as the nomogram rows refer to clinics. For the same reason a new step goes at the end
    // of the list; put in the middle, it would shift the indexes, and files past that point would
    // skip it and repeat another.
    while (version < schemaVersion()) {
        // One transaction per step rather than one for the whole run, so a stop halfway leaves the
        // file at a complete version. If a file at 3 stops during its second step, it stands at 4,
        // and the next start goes on from there.
        Transaction tx(db);
        // The version doubles as the index: at 2, two steps are done and entry 2 is next. A column
        // added to an existing table needs a default other than null when it is NOT NULL, as the
        // added text columns show. Triggers from earlier steps are active here too: a step that
        // updated or deleted audit rows, or changed the text of signed notes, would be aborted by
        // them.
        db.exec(kMigrations[static_cast<std::size_t>(version)]);
        // Raised before it is written, because the file stores the number of finished steps, not
        // the index of the last one.
        ++version;
        db.exec("PRAGMA user_version = " + std::to_string(version));
        // The new tables and the new version become visible to other connections together, at this
        // point.
        tx.commit();
    }
}

} // namespace tolvane::server
