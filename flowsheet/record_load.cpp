/*
 * Fills the header panel and the Demographics tab from the server, one step per public method, and
 * keeps what it read in the patient record that the session points to. A step sends a remote call,
 * has a free function parse the answer lines, stores the result in the record and hands it to the
 * controls. Later steps build on earlier ones: the goal and the reminder come from the record
 * answer, and the outside INRs are compared with the INR the header already shows. Broker errors
 * are caught only around the two INR calls; from the other calls made here they pass to the
 * caller.
 */
#include "record_load.h"

#include "broker/broker_error.h"
#include "common/alert_box.h"
#include "common/screen_reader.h"
#include "flowsheet/demographics_tab.h"
#include "flowsheet/header_panel.h"

namespace tolvane {

namespace {

const QString kConnectionError = QStringLiteral("Connection Error");

} // namespace

// Connects one way, from the header to the tab. A second call for the same pair would connect
// again and deliver each goal change twice.
void LinkHeaderAndDemographics(THeaderPanel& header, TDemographicsTab& dem) {
    QObject::connect(&header, &THeaderPanel::goalChangedByUser, &dem,
                     &TDemographicsTab::goalChangedByUser);
}

// The header and the tab are held by reference and must outlive this object. Both attach to the
// member, because the parameter has been moved from by then.
RecordLoad::RecordLoad(RecordSession session, THeaderPanel& header, TDemographicsTab& dem)
    : m_session(std::move(session)), m_header(header), m_dem(dem) {
    m_header.attach(m_session);
    m_dem.attach(m_session);
}

// An empty std::function throws when called, so a session without its own date source falls back
// to the system date.
QDate RecordLoad::today() const {
    return m_session.today ? m_session.today() : QDate::currentDate();
}

// The answer is stored in the record even when the result is false; the header gets its clinics
// only on success.
bool RecordLoad::readClinicList() {
    PatientRecord& record = *m_session.record;
    record.clinics = ReadClinicList(m_session.call(QStringLiteral("TOLVSET GETCLINS"), {}));
    if (record.clinics.noParameters) {
        AlertBox(QStringLiteral("Tolvane Parameters must be set\r\nprior to using this program."),
                 QStringLiteral("Configuration Required"), kMbIconError);
        return false;
    }
    m_header.setClinics(record.clinics);
    return true;
}

void RecordLoad::applyClinicConfiguration() {
    m_header.ApplyClinicConfiguration();
}

void RecordLoad::readLabValuesAndContacts() {
    const PatientContext& patient = *m_session.patient;
    PatientRecord& record = *m_session.record;
    const LastHct hct =
        ReadLastHct(m_session.call(QStringLiteral("TOLV HCT"), {patient.patientNumber}));
    record.hctIsHemoglobin = hct.hemoglobin;
    record.lastHct = hct;
    m_dem.showHct(hct);

    // A failed INR call does not stop the step: after the alert, the header shows whatever local
    // INRs the record already held, and the address and telephones are still read.
    try {
        record.localInrs =
            ReadLocalInrs(m_session.call(QStringLiteral("TOLV INR"), {patient.patientNumber}));
    } catch (const broker::EBrokerError&) {
        AlertBox(QStringLiteral("A problem was encountered communicating with the server."),
                 kConnectionError, kMbIconError);
    }
    m_header.showLastInr(record.localInrs.header);
    // The chart is drawn once, with the outside INRs read later in the load.

    const ContactAddress address =
        ReadContactAddress(m_session.call(QStringLiteral("TOLV3 PTADR"), {patient.patientNumber}));
    if (address.badAddress) {
        AlertBox(QStringLiteral("Patient has a 'Bad Address Indicator' flag.\r\nPlease confirm "
                                "his/her contact information and\r\ncorrect it if necessary."),
                 QStringLiteral("Bad Address Indicator"), kMbIconWarning);
    }
    const Telephones phones =
        ReadTelephones(m_session.call(QStringLiteral("TOLV3 PTFONE"), {patient.patientNumber}));
    m_header.showContact(address, phones);
}

// The parsed record must be stored before applyRecordHeader runs, since that takes the reminder
// lines from it. The lock is read last, from the header that applyRecordHeader has just copied
// into the record.
RecordLock RecordLoad::readRecord() {
    const PatientContext& patient = *m_session.patient;
    PatientRecord& record = *m_session.record;
    record.record =
        ReadAcRecord(m_session.call(QStringLiteral("TOLV1 ACDATA"), {patient.patientNumber}),
                     today(), record.header);
    // Line 6 (bridging) and the memo lines are held for the preferences page; line 5 is the
    // reminder text, which the header's reminder date turns into the reminder message.
    applyRecordHeader(record.record.header);
    record.standing = StandingDataOf(record.record);
    return ReadRecordLock(record.header.lock);
}

void RecordLoad::applyRecordHeader(const RecordHeader& header) {
    PatientRecord& record = *m_session.record;
    PreferenceChoices& choices = record.preferences;
    record.header = header;

    m_header.showGoalAndIndication(header);
    m_dem.setGoal(header.goal);
    // Discharged can be switched on here or by complexity 2 below; neither place switches it off.
    if (header.stopInactive()) {
        choices.discharged = true;
        m_header.setComplexText(QStringLiteral("Inactive Patient"));
    }
    // Any value other than Y or N leaves both the choice and the agreement text as they were.
    if (header.signedAgreement == QLatin1String("Y")) {
        choices.signedAgreement = true;
    } else if (header.signedAgreement == QLatin1String("N")) {
        m_header.setAgreementText(QStringLiteral("NO signed agreement."));
    }
    // Complexity 0 gives standard, 1 gives complex, and 2 clears both and marks the patient
    // discharged.
    choices.standard = header.complexity == 0;
    choices.complex = header.complexity == 1;
    if (header.complexity == 2) {
        choices.discharged = true;
    }
    m_header.setComplexity(header.complexity);
    // Preferences are applied after each choice that is switched on, so permission 2 with morning
    // meds 1 applies them twice, the second time with both set.
    if (header.messagePermission == 2) {
        choices.messageMachine = true;
        applyPreferences();
    }
    if (header.morningMeds == 1) {
        choices.morningMeds = true;
        applyPreferences();
    }
    record.reminder = ReadReminder(header.reminderDate, record.record.reminderLines,
                                   m_session.patient->patientName, today());
    m_dem.showReminder();
    // With no days in the header, the record keeps the no-draw days it had.
    if (!header.noDrawDays.isEmpty()) {
        record.noDrawDays = ReadNoDrawDays(header.noDrawDays);
    }
}

void RecordLoad::applyPreferences() {
    PatientRecord& record = *m_session.record;
    record.applied = ApplyPreferences(record.preferences);
    // The correction is written back into the choices, so the next call starts from the unchecked
    // state.
    if (record.applied.uncheckPersons) {
        record.preferences.personsAllowed = false;
    }
    m_header.showApplied(record.applied);
    if (record.applied.askForPersons) {
        AlertBox(QStringLiteral("Please enter person(s) allowed to take message"),
                 QStringLiteral("Identify Person(s)"), kMbIconWarning);
    }
}

void RecordLoad::allowPersonsMessages() {
    PatientRecord& record = *m_session.record;
    // value(0) yields an empty entry for an empty list, so a record without persons ends here too.
    if (record.record.people.value(0).isEmpty()) {
        return;
    }
    record.preferences.personsAllowed = true;
    record.preferences.persons = record.record.people;
    applyPreferences();
}

// Must follow readRecord, which replaces the record and the standing data changed here. The phone
// numbers are the header's current texts, trimmed and joined: 555-0100 and 555-0101 become
// "555-0100;  555-0101", and two blanks leave just the separator.
void RecordLoad::setUpNewPatient() {
    PatientRecord& record = *m_session.record;
    m_header.markRequired();
    m_dem.setUpNewPatient();
    // The first special instruction of a new patient is how to reach them.
    record.record.specialInstructions = {m_header.homePhoneText().trimmed() +
                                         QStringLiteral(";  ") +
                                         m_header.workPhoneText().trimmed()};
    record.standing.specialInstructions = {record.record.specialInstructions, true};
    // A new patient starts, and is oriented, at this visit.
    record.standing.startDate = m_session.patient->visitDate;
    record.standing.orientationDate = m_session.patient->visitDate;
}

void RecordLoad::buildSalutation() {
    const PatientContext& patient = *m_session.patient;
    m_session.record->salutationName = SalutationName(patient.patientName, patient.sex);
}

// Needs the goal from readRecord and the last INR already in the header. The visit goals are
// worked out before the call, so they are set even if it fails.
void RecordLoad::readOutsideInrsAndPercentInGoal(const History& history) {
    PatientRecord& record = *m_session.record;
    record.visitGoals = VisitGoals(history, record.header.goal, today());
    try {
        record.outsideInrs = ReadOutsideInrs(
            m_session.call(QStringLiteral("TOLV1 OUTINR"), {history.recentInrText()}));
        const HeaderInr shown{m_header.lastInrText(), m_header.lastInrDateText()};
        const HeaderAfterOutside after =
            ApplyNewestOutsideInr(shown, record.outsideInrs.newest, today());
        record.outsideInrLater = after.outsideLater;
        // The header is redrawn only when the newest outside INR changed what it shows.
        if (after.header != shown) {
            m_header.showLastInr(after.header);
        }
    } catch (const broker::EBrokerError&) {
        AlertBox(QStringLiteral("A problem was encountered communicating with the servers."),
                 kConnectionError, kMbIconError);
    }
    m_dem.showChart(); // the local INRs alone when the outside ones could not be read
    m_dem.readPercentInGoal();
}

void RecordLoad::readShowRate() {
    m_dem.showShowRate(ReadShowRate(
        m_session.call(QStringLiteral("TOLV2 SHOWRATE"), {m_session.patient->patientNumber})));
}

// Without a goal text there is nothing to measure against, so the INR keeps its colour. Run it
// once the goal and the final INR are in the header.
void RecordLoad::colourLastInr() {
    if (!m_header.goalText().isEmpty()) {
        m_header.ColourLastInr();
    }
}

void RecordLoad::makeTextsTabStops() {
    if (!ScreenReaderActive()) {
        return;
    }
    m_header.makeTextsTabStops();
    m_dem.makeTextsTabStops();
}

} // namespace tolvane
