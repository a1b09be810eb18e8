/*
 * Completes a visit by walking a fixed table of member functions, each of which answers next or
 * stop; the first stop ends the attempt. Checks and questions come first, then the encounter, a
 * new patient, the record and the visit are sent to the server in turn, and orders, note and
 * program end follow. Flags set on accepted answers let a second click resume without entering the
 * encounter or the patient twice, while the record is sent again. The steps share the session's
 * visit and record, so a value changed by one step is what the later ones file. Save/Exit reuses
 * the record filing without the table.
 */
#include "flowsheet/completion/visit_completion.h"

#include "broker/filing_call.h"
#include "broker/qzk_broker.h"
#include "common/alert_box.h"
#include "common/call_layer.h"
#include "common/date_text.h"
#include "common/filed_text.h"
#include "encounter/harlo_dialog.h"
#include "encounter/harlo_set.h"
#include "flowsheet/exit/exit_tab.h"
#include "flowsheet/exit/lab_order_call.h"
#include "flowsheet/header_panel.h"
#include "flowsheet/model/new_entry.h"

namespace tolvane {

namespace {

const QString kAddTop = QStringLiteral("TOLV1 ADDTOP");
const QString kCompTest = QStringLiteral("TOLV1 COMPTEST");
const QString kPtEnter = QStringLiteral("TOLV1 PTENTER");
const QString kTeamListErase = QStringLiteral("TOLV1 TERASE");

const QString kFilingFailedCaption = QStringLiteral("Filing Failed");
const QString kBreak = QStringLiteral("\r\n");

// What the user is told was filed, by name.
const QString kEncounterFiled = QStringLiteral("the encounter");
const QString kPatientFiled = QStringLiteral("the new patient");
const QString kRecordFiled = QStringLiteral("the record");
const QString kVisitFiled = QStringLiteral("the visit");

// Anything but Yes counts as no, so a step that stops on false goes on only with the user's clear
// consent.
bool Asked(const QString& text, const QString& caption) {
    return AlertBox(text, caption, kMbYesNo | kMbIconQuestion) == kIdYes;
}

void Warn(const QString& text, const QString& caption) {
    AlertBox(text, caption, kMbIconWarning);
}

// "Already filed: the encounter, the record." or "Nothing was filed."
QString FiledSoFar(const QStringList& filed) {
    return filed.isEmpty()
               ? QStringLiteral("Nothing was filed.")
               : QStringLiteral("Already filed: ") + filed.join(QStringLiteral(", ")) + u'.';
}

} // namespace

// The session's pointers are not owned and the steps use them without a null check, so they must
// be set and outlive this object. The callbacks may be left empty: each is tested before it is
// called.
VisitCompletion::VisitCompletion(CompletionSession session) : m_session(std::move(session)) {}

QDate VisitCompletion::today() const {
    return m_session.today ? m_session.today() : QDate::currentDate();
}

bool VisitCompletion::discharged() const {
    return m_session.record->preferences.discharged;
}

// The mode lives on the record, not here: the button sets it before the steps run, the steps test
// it through this function, and VisitNow files it.
bool VisitCompletion::temporarySave() const {
    return m_session.record->completionMode == kModeTempSave;
}

void VisitCompletion::btnCompClick() {
    m_session.record->completionMode = kModeSave;
    runSteps();
}

void VisitCompletion::btnTempSaveClick() {
    m_session.record->completionMode = kModeTempSave;
    // Has to come before the steps. With doNotFile set, requireEncounterData lets a missing visit
    // type pass and fileEncounter sends nothing.
    m_session.exitTab->checkDoNotFile();
    runSteps();
}

void VisitCompletion::runSteps() {
    // The order carries meaning. The checks stand before fileEncounter so that a stop there leaves
    // nothing half filed. chooseNoEncounterClinic follows fileEncounter because it fills only a
    // clinic still empty, and it precedes placeOrders and finishNote, which use that clinic.
    // fileVisit is the last step that can stop for a failed filing.
    static constexpr CompletionStep kSteps[] = {
        &VisitCompletion::checkPastDrawDate,
        &VisitCompletion::confirmUnchangedDrawDate,
        &VisitCompletion::drawTodayOnTemporarySave,
        &VisitCompletion::askWithoutComments,
        &VisitCompletion::askWhenTheLetterIsOutOfDate,
        &VisitCompletion::codeVisitFromInrDate,
        &VisitCompletion::requireClinic,
        &VisitCompletion::requireEncounterData,
        &VisitCompletion::checkTypedTexts,
        &VisitCompletion::fileEncounter,
        &VisitCompletion::eraseTeamList,
        &VisitCompletion::chooseNoEncounterClinic,
        &VisitCompletion::enterNewPatient,
        &VisitCompletion::fileRecord,
        &VisitCompletion::fileVisit,
        &VisitCompletion::placeOrders,
        &VisitCompletion::releaseHistory,
        &VisitCompletion::finishNote,
        &VisitCompletion::endProgram,
    };
    // Filed once, the visit is never filed again from here.
    if (m_visitFiled) {
        return;
    }
    // Each click starts again at the first step, so the questions are asked again after a stop.
    // Only the filings that keep a flag are skipped.
    for (const CompletionStep step : kSteps) {
        if ((this->*step)() == Step::stop) {
            return;
        }
    }
}

// ---- Checks: nothing is filed before the encounter, and a stop changes nothing on the server.

VisitCompletion::Step VisitCompletion::checkPastDrawDate() {
    const QDate draw = m_session.visit->exitChoices.nextDraw.date;
    // Today itself passes: on 10 June a draw on 10 June goes on and one on 9 June stops. An unset
    // date is stopped too, since QDate orders it before every valid date. A temporary save or a
    // discharge needs no future draw.
    if (draw >= today() || temporarySave() || discharged()) {
        return Step::next;
    }
    Visit& visit = *m_session.visit;
    // The question is also asked when the visit is already coded as missed, so that an earlier Yes
    // can be taken back: No sets the code to 0. The answer outlives the stop below, and with no
    // INR date codeVisitFromInrDate leaves it alone on the next attempt.
    if (m_session.header->lastInrDateText().isEmpty() ||
        visit.visitCode == kMissedAppointmentCode) {
        visit.visitCode = Asked(QStringLiteral("Record as missed appointment?"),
                                QStringLiteral("Possible No Show"))
                              ? kMissedAppointmentCode
                              : 0;
    }
    Warn(QStringLiteral("The next lab draw date of ") + ShortDateText(draw) +
             QStringLiteral(" is NOT a future date.") + kBreak +
             QStringLiteral("Please adjust it to complete the update."),
         QStringLiteral("Invalid Date"));
    return Step::stop;
}

VisitCompletion::Step VisitCompletion::confirmUnchangedDrawDate() {
    const std::optional<DateTimeValue>& loaded = m_session.record->header.nextAppointment;
    // Compares the draw with the appointment loaded with the record, by date only: the same day at
    // another time still counts as unchanged. checkPastDrawDate has already stopped past dates, so
    // the date asked about here is today or later.
    const QDate draw = m_session.visit->exitChoices.nextDraw.date;
    // A discharged patient has no next draw to confirm.
    if (temporarySave() || discharged() || !loaded || loaded->date != draw) {
        return Step::next;
    }
    return Asked(QStringLiteral("The next lab draw date of ") + ShortDateText(draw) +
                     QStringLiteral(" has not been changed.") + kBreak +
                     QStringLiteral("If it is incorrect, click NO and change the date") + kBreak +
                     QStringLiteral("before completing the visit."),
                 QStringLiteral("Draw Date Not Changed"))
               ? Step::next
               : Step::stop;
}

VisitCompletion::Step VisitCompletion::drawTodayOnTemporarySave() {
    // Only a future date is pulled back: on 10 June a draw on 20 June becomes 10 June, while one
    // on 5 June stays as it is.
    if (temporarySave() && m_session.visit->exitChoices.nextDraw.date > today()) {
        m_session.exitTab->setNextDrawDate(today());
        // The visit is set along with the tab because the later steps and both payloads read the
        // date from the visit.
        m_session.visit->exitChoices.nextDraw.date = today();
        Warn(QStringLiteral("Next appointment date is set to TODAY on a temporary save."),
             QStringLiteral("Next Appointment Date"));
    }
    return Step::next;
}

VisitCompletion::Step VisitCompletion::askWithoutComments() {
    // Tests the list of lines, not their text, so a single blank line counts as a comment and no
    // question is asked.
    if (!m_session.visit->newEntry.comments.isEmpty()) {
        return Step::next;
    }
    return Asked(QStringLiteral("There are no comments listed.  Do you want to file remaining "
                                "flowsheet data?"),
                 QStringLiteral("No Comments Listed"))
               ? Step::next
               : Step::stop;
}

VisitCompletion::Step VisitCompletion::askWhenTheLetterIsOutOfDate() {
    // The patient would go home with a schedule other than the one filed.
    const Visit& visit = *m_session.visit;
    // Yes files the new dosing beside the letter text as printed, since VisitNow takes the two
    // from separate places. A temporary save does not ask.
    if (temporarySave() || !visit.letter.scheduleChangedSince(visit.newEntry.dosing)) {
        return Step::next;
    }
    return Asked(QStringLiteral("The daily dosing was changed after the Completed Visit letter "
                                "was printed, so the letter shows another weekly schedule.") +
                     kBreak + QStringLiteral("Click NO to print the letter again first.") + kBreak +
                     kBreak +
                     QStringLiteral("Complete the visit with the letter as it was printed?"),
                 QStringLiteral("Letter Out of Date"))
               ? Step::next
               : Step::stop;
}

VisitCompletion::Step VisitCompletion::codeVisitFromInrDate() {
    const QString inrDate = m_session.header->lastInrDateText();
    // Without an INR date, or with one that cannot be read, the code stays as it is, including a
    // missed appointment answered in checkPastDrawDate.
    if (inrDate.isEmpty()) {
        return Step::next;
    }
    const QDate date = ReadShortDate(inrDate, today());
    if (!date.isValid()) {
        return Step::next;
    }
    // The INR date is held against the appointment loaded with the record, not against the new
    // draw date. The code is worked out afresh on each attempt, so a corrected INR date takes
    // effect at the next click.
    const std::optional<DateTimeValue>& loaded = m_session.record->header.nextAppointment;
    m_session.visit->visitCode =
        VisitCodeFromInrDate(loaded ? std::optional(loaded->toDateTime()) : std::nullopt, date);
    return Step::next;
}

VisitCompletion::Step VisitCompletion::requireClinic() {
    if (!m_session.header->clinicText().isEmpty()) {
        return Step::next;
    }
    Warn(QStringLiteral("Must indicate the Clinic which is following this patient."),
         QStringLiteral("No Clinic Selected"));
    // Called after the warning has been answered, so that the focus it gives the clinic box is not
    // taken back by the message.
    if (m_session.showClinicBox) {
        m_session.showClinicBox();
    }
    return Step::stop;
}

VisitCompletion::Step VisitCompletion::requireEncounterData() {
    const EncounterChoice& encounter = m_session.visit->exitChoices.encounter;
    // Either a visit type or the choice not to file is enough. btnTempSaveClick makes that choice
    // beforehand, so a temporary save is not held up here.
    if (!encounter.visitTypeCode().isEmpty() || encounter.doNotFile) {
        return Step::next;
    }
    Warn(QStringLiteral("Please complete Harlo Data before proceeding"),
         kIncompleteEncounterCaption);
    return Step::stop;
}

VisitCompletion::Step VisitCompletion::checkTypedTexts() {
    // Refused before the first filing, so that nothing is filed of a visit that cannot be.
    const NewEntry& entry = m_session.visit->newEntry;
    std::optional<QString> problem = NoticeProblem(entry);
    for (const QString& line : entry.comments) {
        if (problem) {
            break;
        }
        problem = FiledTextProblem(line, QStringLiteral("Comments"), FiledTextKind::value);
    }
    if (!problem) {
        const PendingComplication& pending = m_session.visit->complication;
        // A complication is checked only while one is pending, so leftovers of an entry no longer
        // pending cannot block the visit. It brings its own caption, which is why it is not
        // reported through problem.
        if (const auto complication =
                pending.pending()
                    ? ComplicationProblem(pending, today(), m_session.patient->userName)
                    : std::nullopt) {
            Warn(complication->text, complication->caption);
            return Step::stop;
        }
        return Step::next;
    }
    Warn(*problem, kFiledTextCaption);
    return Step::stop;
}

// ---- Filings: each counts only once the server has answered it.

VisitCompletion::Step VisitCompletion::fileEncounter() {
    EncounterChoice& encounter = m_session.visit->exitChoices.encounter;
    if (encounter.doNotFile) {
        return Step::next;
    }
    const PatientContext& patient = *m_session.patient;
    // Worked out before the test for an encounter already filed, so that a second attempt also
    // gives placeOrders and finishNote the clinic that fits the present visit type.
    encounter.encounterClinic =
        CompletionEncounterClinic(encounter.visitTypeCode(), encounter.codes, encounter.clinics);
    if (m_encounterFiled) {
        return Step::next;
    }
    CallLayer& calls = *m_session.calls;
    // Lets the dialog ask the server without knowing the call layer: each string becomes one
    // literal argument and the answer comes back as lines.
    const EncounterCall call = [&calls](const QString& procedure, const QStringList& literals) {
        CallArgs arguments;
        for (const QString& literal : literals) {
            arguments.emplace_back(literal);
        }
        calls.CallRemote(procedure, arguments);
        return calls.Results();
    };
    // The answers go into the visit's encounter choice, from which the request below takes its
    // encounter string. When the dialog returns false nothing has been filed and the steps stop.
    if (!m_session.encounterDialog->AskQuestions(call, patient.patientNumber, patient.visitString,
                                                 encounter.encounterClinic, encounter.answers)) {
        return Step::stop;
    }
    // doNotFile was false on entry, so true here means that it was set while the dialog was open.
    // The request then carries the no encounter clinic.
    if (encounter.doNotFile) {
        encounter.encounterClinic = encounter.clinics.noEncounter;
    }
    // The configuration is optional. Without it the encounter value and the automatic primary
    // indication go out as empty strings.
    const ClinicConfig* config = m_session.record->config ? &*m_session.record->config : nullptr;
    HarloSetRequest request;
    request.patientNumber = patient.patientNumber;
    request.userNumber = patient.userNumber;
    request.encounterValue = config ? config->encounterValue : QString();
    request.visitTypeCode = encounter.visitTypeCode();
    request.primaryIcd9 = m_session.record->primaryIcd9;
    request.encounterString = encounter.answers.EncounterString();
    request.encounterClinic = encounter.encounterClinic;
    request.visitString = patient.visitString;
    request.serviceCategory = encounter.serviceCategory();
    request.indication = m_session.header->indicationText();
    request.autoPrimaryCode = config ? config->autoPrimaryIndicationCode : QString();
    request.autoPrimaryText = config ? config->autoPrimaryIndicationText : QString();
    CallArgs arguments;
    // The arguments are sent by position, so their order is decided by HarloSetParameters alone.
    for (const QString& literal : HarloSetParameters(request)) {
        arguments.emplace_back(literal);
    }
    // A link failure leaves m_encounterFiled false, so the next click opens the dialog and sends
    // the encounter again.
    try {
        calls.CallFiling(kHarloSetProcedure, arguments);
    } catch (const broker::EBrokerError& e) {
        tellLinkFailure(QString::fromStdString(e.what()));
        return Step::stop;
    }
    if (!acceptAnswer(calls.Results(), QStringLiteral("The encounter"))) {
        return Step::stop;
    }
    // Set only after an accepted answer. If the record is refused later, the next click passes
    // over the dialog and this filing, and the encounter stands in m_filed once.
    m_encounterFiled = true;
    m_filed << kEncounterFiled;
    return Step::next;
}

VisitCompletion::Step VisitCompletion::eraseTeamList() {
    const QDate draw = m_session.visit->exitChoices.nextDraw.date;
    // Erases only when the patient is done for today: on 10 June a draw on 11 June or a discharge
    // does, a draw on 10 June does not. The steps go on whatever the answer, and since no flag is
    // kept, a repeated attempt calls it again.
    if (temporarySave() || m_session.patient->newPatient || !(draw > today() || discharged())) {
        return Step::next;
    }
    callTeamListErase();
    return Step::next;
}

// Shared with Save/Exit, which calls it for a discharged patient without the tests of
// eraseTeamList. A link failure goes to the general error report rather than tellLinkFailure,
// because it stops no filing.
void VisitCompletion::callTeamListErase() {
    const QString clinicName =
        m_session.record->config ? m_session.record->config->clinicName : QString();
    QString line;
    try {
        line = m_session.calls->CallRemoteLine(
            kTeamListErase, {CallArg(m_session.patient->patientNumber), CallArg(clinicName)});
    } catch (const broker::EBrokerError& e) {
        if (m_session.reportError) {
            m_session.reportError(QString::fromStdString(e.what()));
        }
        return;
    }
    // The answer is split at the caret: "0^No parameters" warns with "No parameters", while a
    // first piece other than "0", or an empty line, passes silently.
    if (line.section(u'^', 0, 0) == QLatin1String("0")) {
        Warn(line.section(u'^', 1, 1) + kBreak + QStringLiteral("Please notify your CAC."),
             QStringLiteral("Clinic Parameter Undefined"));
    }
}

VisitCompletion::Step VisitCompletion::chooseNoEncounterClinic() {
    EncounterChoice& encounter = m_session.visit->exitChoices.encounter;
    // Covers the visit whose encounter is not filed: fileEncounter returned before choosing a
    // clinic, yet the orders and the note still need one. A clinic already chosen is kept.
    if (encounter.encounterClinic.isEmpty()) {
        encounter.encounterClinic = encounter.clinics.noEncounter;
    }
    return Step::next;
}

VisitCompletion::Step VisitCompletion::enterNewPatient() {
    // newPatient is not cleared after the entry, so m_patientEntered alone keeps a second attempt
    // from entering the patient twice.
    if (!m_session.patient->newPatient || m_patientEntered) {
        return Step::next;
    }
    CallLayer& calls = *m_session.calls;
    try {
        calls.CallFiling(kPtEnter, {CallArg(m_session.patient->patientNumber)});
    } catch (const broker::EBrokerError& e) {
        tellLinkFailure(QString::fromStdString(e.what()));
        return Step::stop;
    }
    if (!acceptAnswer(calls.Results(), QStringLiteral("The new patient"))) {
        return Step::stop;
    }
    m_patientEntered = true;
    m_filed << kPatientFiled;
    return Step::next;
}

VisitCompletion::Step VisitCompletion::fileRecord() {
    // Without a configuration the appointment times count as not shown. VisitNow uses the same
    // rule, so the record and the visit treat the next draw alike.
    const bool timesShown =
        m_session.record->config && m_session.record->config->appointmentTimesShown();
    if (!sendListFiling(kAddTop, RecordList(RecordNow(), timesShown),
                        QStringLiteral("The record"))) {
        return Step::stop;
    }
    // The record has no flag of its own: every attempt sends it whole with the values of that
    // moment, so corrections made after a refusal reach the server. This test keeps its name from
    // standing twice in the list shown to the user.
    if (!m_filed.contains(kRecordFiled)) {
        m_filed << kRecordFiled;
    }
    return Step::next;
}

VisitCompletion::Step VisitCompletion::fileVisit() {
    if (!sendListFiling(kCompTest, VisitList(VisitNow()), QStringLiteral("The visit"))) {
        return Step::stop;
    }
    // From here on runSteps returns at once, so the flag is set as soon as the server has accepted
    // the visit, before the buttons are disabled.
    m_visitFiled = true;
    m_filed << kVisitFiled;
    m_session.exitTab->setCompletionButtonsEnabled(false);
    return Step::next;
}

// ---- After the visit is filed: what is left goes on whatever fails, and the program ends.

VisitCompletion::Step VisitCompletion::placeOrders() {
    const NextDraw& draw = m_session.visit->exitChoices.nextDraw;
    // A discharged patient can still get an INR order but no CBC: with both ticked and the patient
    // discharged, only the INR is ordered.
    if (temporarySave() || !(draw.orderInr || (draw.orderCbc && !discharged()))) {
        return Step::next;
    }
    LabOrders orders;
    orders.inr = draw.orderInr;
    orders.cbc = draw.orderCbc && !discharged();
    // The way handed to the provider picker, which names the test by text: "CBC" means the CBC and
    // any other name the INR. It runs inside the try below, so a broker error raised there is
    // caught as well.
    orders.place = [this](const QString& test, const QString& provider) {
        placeOrder(test == QLatin1String("CBC") ? LabTest::cbc : LabTest::inr, provider);
    };
    try {
        // True means that the picker has dealt with the orders, a cancel included, so they must
        // not be placed again below. Otherwise the user is the provider, and the INR goes before
        // the CBC.
        if (m_session.pickerPlacedOrders && m_session.pickerPlacedOrders(orders)) {
            return Step::next;
        }
        for (const auto& [test, wanted] :
             {std::pair{LabTest::inr, orders.inr}, std::pair{LabTest::cbc, orders.cbc}}) {
            if (wanted) {
                placeOrder(test, m_session.patient->userNumber);
            }
        }
    } catch (const broker::EBrokerError& e) {
        // The visit is filed: the program goes on to its end, the user told what was not.
        if (m_session.reportError) {
            m_session.reportError(QString::fromStdString(e.what()) + kBreak + kBreak +
                                  FiledSoFar(m_filed) + kBreak +
                                  QStringLiteral("The lab orders were not placed."));
        }
    }
    return Step::next;
}

void VisitCompletion::placeOrder(LabTest test, const QString& provider) {
    const ClinicConfig* config = m_session.record->config ? &*m_session.record->config : nullptr;
    // Without configured items a default set stands in, so LabOrderFor always has one to read.
    // Broker errors are not caught here but in placeOrders.
    const OrderableItems items =
        config && config->orderableItems ? *config->orderableItems : OrderableItems{};
    PlaceLabOrder(m_session.calls->Broker(),
                  LabOrderFor(test, m_session.visit->exitChoices.nextDraw, items,
                              m_session.patient->patientNumber, provider,
                              m_session.visit->exitChoices.encounter.encounterClinic));
}

VisitCompletion::Step VisitCompletion::releaseHistory() {
    if (m_session.releaseHistory) {
        m_session.releaseHistory();
    }
    return Step::next;
}

VisitCompletion::Step VisitCompletion::finishNote() {
    try {
        // Without a callback, or when it throws before the assignment, m_consultsPending keeps or
        // gets false, so endProgram still ends the program.
        m_consultsPending =
            m_session.finishNote &&
            m_session.finishNote(m_session.visit->exitChoices.encounter.encounterClinic);
    } catch (const broker::EBrokerError& e) {
        if (m_session.reportError) {
            m_session.reportError(QString::fromStdString(e.what()) + kBreak + kBreak +
                                  FiledSoFar(m_filed) + kBreak +
                                  QStringLiteral("The progress note was not signed."));
        }
    }
    return Step::next;
}

VisitCompletion::Step VisitCompletion::endProgram() {
    // With consults pending the consult panel ends the program.
    if (!m_consultsPending && m_session.endProgram) {
        m_session.endProgram();
    }
    return Step::stop;
}

// ---- Save/Exit

void VisitCompletion::btnSExitClick() {
    // None of the checks in the step table run on this path, so a past draw date or a missing
    // clinic does not stop it.
    if (!Asked(QStringLiteral("This will update heading information in the file and exit the "
                              "program. No flow sheet entry will be made. OK?"),
               QStringLiteral("Update Preferences & Exit"))) {
        return;
    }
    // Has to run before fileRecord, because RecordNow reads the preferences, such as the discharge
    // and the persons. False leaves the program open and nothing filed.
    if (m_session.applyPreferences && !m_session.applyPreferences()) {
        return;
    }
    // The user has already been told why. Returning here keeps the program open with the entries,
    // and the team list is left alone until the record is accepted.
    if (fileRecord() == Step::stop) {
        return;
    }
    if (discharged()) {
        callTeamListErase();
    }
    if (m_session.endProgram) {
        m_session.endProgram();
    }
}

// ---- The payloads now

RecordFiling VisitCompletion::RecordNow() const {
    // Gathered afresh from the session at each call, with nothing cached. Goal and indication come
    // from the header panel's text, so what the user sees there is what is filed.
    const PatientContext& patient = *m_session.patient;
    const PatientRecord& record = *m_session.record;
    const Visit& visit = *m_session.visit;
    RecordFiling f;
    f.patientNumber = patient.patientNumber;
    f.goal = m_session.header->goalText();
    f.indication = m_session.header->indicationText();
    f.primaryIcd9 = record.primaryIcd9;
    f.nextDraw = visit.exitChoices.nextDraw;
    f.discharged = discharged();
    f.startDate = record.standing.startDate;
    f.stopDate = record.standing.stopDate;
    f.duration = record.standing.duration;
    f.signedAgreement = record.applied.signedAgreementFlag == QLatin1String("Y");
    f.orientationDate = record.standing.orientationDate;
    f.complexity = record.applied.complexity;
    f.messagePermission = record.applied.messagePermission;
    f.morningMeds = record.applied.morningMedsFlag;
    f.recordStatus = record.header.status;
    // The enumerator's number is what gets filed, so renumbering the enum would change the meaning
    // of the filed value.
    f.feeBasis = int(visit.outsideLab.feeBasis);
    f.userNumber = patient.userNumber;
    // A reminder that has come due is still a set one. With set alone tested, filing on the due
    // day would send it as not set.
    f.reminderSet =
        record.reminder.state == ReminderState::set || record.reminder.state == ReminderState::due;
    f.reminderDate = record.reminder.date;
    f.reminderLines = record.reminder.lines;
    f.specialInstructions = {record.standing.specialInstructions.lines,
                             record.standing.specialInstructions.edited};
    f.risks = {record.standing.risks.lines, record.standing.risks.edited};
    f.persons = {record.preferences.persons, record.standing.personsEdited};
    f.bridgingEligible = record.standing.bridgingEligible;
    f.bridgingComments = record.standing.bridgingComments;
    return f;
}

VisitFiling VisitCompletion::VisitNow() const {
    const PatientContext& patient = *m_session.patient;
    const PatientRecord& record = *m_session.record;
    const Visit& visit = *m_session.visit;
    const OutsideLabFields& outside = visit.outsideLab.fields;
    // Both the header's INR and the outside lab's are handed over, with the marks for historical
    // and accepted, and VisitInrOf alone decides which one the visit carries.
    VisitInrFacts facts;
    facts.historical = visit.outsideLab.historical;
    facts.outsideLabAccepted = visit.outsideLab.accepted;
    facts.header = {m_session.header->lastInrText(), m_session.header->lastInrDateText()};
    facts.visitDate = patient.visitDate;
    facts.outsideInr = outside.inr;
    facts.outsideDate = outside.date;
    facts.outsideLab = {outside.location, outside.phone, outside.fax};

    // Indication, goal, discharge and next draw are taken from the record's payload, so that the
    // two filings cannot disagree on them.
    const RecordFiling recordFiling = RecordNow();
    const bool timesShown = record.config && record.config->appointmentTimesShown();
    VisitFiling f;
    f.patientNumber = patient.patientNumber;
    f.mode = record.completionMode;
    f.inr = VisitInrOf(facts);
    f.dosing = visit.newEntry.dosing;
    f.recordTotalWeeklyDose = visit.newEntry.recordTotalWeeklyDose;
    f.notice = visit.newEntry.notice;
    f.userNumber = patient.userNumber;
    f.userName = patient.userName;
    f.indication = recordFiling.indication;
    f.goal = recordFiling.goal;
    f.visitCode = visit.visitCode;
    f.discharged = recordFiling.discharged;
    // A discharge overrules the complex mark: a patient ticked as both is filed as not complex.
    f.complex = record.preferences.complex && !recordFiling.discharged;
    f.nextDraw = NextDrawText(recordFiling, timesShown);
    f.nextDrawDate = visit.exitChoices.nextDraw.date;
    f.nextDayCallback = visit.exitChoices.nextDraw.nextDayCallback;
    f.comments = visit.newEntry.comments;
    f.noDrawDays = record.noDrawDays.text;
    f.clinicNumber = patient.clinicNumber();
    f.outsideHct = outside.hct;
    f.outsideLabDate = outside.date;
    f.outsideLabLocation = outside.location;
    f.complicationLine = ComplicationLine(visit.complication);
    f.letterText = visit.letter.instructionText;
    return f;
}

// ---- Talking to the server

bool VisitCompletion::sendListFiling(const QString& procedure, const ListEntries& list,
                                     const QString& what) {
    broker::TQZKBroker& broker = m_session.calls->Broker();
    broker.setClearParameters(true);
    broker.setRemoteProcedure(procedure);
    broker::TParamRecord& param = broker.Param()[0];
    param.ParamType = broker::TParamType::list;
    // The broker is shared with other calls, so the list is emptied first; an entry left under a
    // subscript not used now would otherwise be sent along.
    param.Mult.Clear();
    for (const auto& [subscript, value] : list) {
        param.Mult.Set(subscript, value);
    }
    try {
        broker::ExecuteFiling(broker);
    } catch (const broker::EBrokerError& e) {
        tellLinkFailure(QString::fromStdString(e.what()));
        return false;
    }
    return acceptAnswer(broker.Results(), what);
}

bool VisitCompletion::acceptAnswer(const QStringList& answer, const QString& what) {
    const FilingAnswer read = ReadFilingAnswer(answer);
    // m_filed is only read here, to tell the user what was accepted before. The caller adds its
    // own name after true, so a refused filing is never listed as filed.
    if (read.refused) {
        AlertBox(FilingRefusedText(what, read.reason, m_filed), kFilingRefusedCaption,
                 kMbIconError);
        return false;
    }
    return true;
}

// The filing that failed is not named as filed: with the encounter accepted and the record lost,
// the box says "Already filed: the encounter."
void VisitCompletion::tellLinkFailure(const QString& message) {
    AlertBox(message + kBreak + kBreak + FiledSoFar(m_filed) + kBreak +
                 QStringLiteral("Everything you entered is kept."),
             kFilingFailedCaption, kMbIconError);
}

} // namespace tolvane
