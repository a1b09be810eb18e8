#pragma once

#include "documents/notes/cosign_dialog.h"
#include "flowsheet/model/completion/visit_filing.h"
#include "flowsheet/model/history.h"
#include "flowsheet/model/lab_order.h"
#include "flowsheet/model/patient_context.h"
#include "flowsheet/model/patient_record.h"
#include "flowsheet/model/visit.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace tolvane {

class CallLayer;
class TExitTab;
class TfrmHarlo;
class THeaderPanel;

// What the completion works on: the run's patient, record, visit and history, the header and
// the Exit tab it reads and sets, the encounter dialog, the server, and the steps that belong
// to the window around it.
struct CompletionSession {
    PatientContext* patient = nullptr;
    PatientRecord* record = nullptr;
    Visit* visit = nullptr;
    CallLayer* calls = nullptr;
    THeaderPanel* header = nullptr;
    TExitTab* exitTab = nullptr;
    TfrmHarlo* encounterDialog = nullptr;
    std::function<QDate()> today;
    // The Demographics tab with the clinic box focused: no clinic follows the patient.
    std::function<void()> showClinicBox;
    // The preferences' Apply (Save/Exit runs it first); false when a box cannot be filed.
    std::function<bool()> applyPreferences;
    // The ordering permission: false when the user may order alone; true when the provider
    // picker was shown and placed the orders itself with the way given (or the user cancelled
    // it).
    std::function<bool(const LabOrders& orders)> pickerPlacedOrders;
    // The progress note of this run finished in the encounter clinic (nothing without a note);
    // true when pending consults wait for the user's choice, and the program stays open.
    std::function<bool(const QString& encounterClinic)> finishNote;
    // The history is released once the visit is filed.
    std::function<void()> releaseHistory;
    // Ends the program at once, without the close steps (no unlock, no note question).
    std::function<void()> endProgram;
    // The application's general error report.
    std::function<void(const QString& message)> reportError;
};

// "&Complete visit", "&Temp Save" and "&Save/Exit": the completion steps, each a small member
// function run from one table, that check the visit, ask, file the encounter, the record, a new
// patient and the visit, place the orders, finish the note and end the program. A filing the
// server refuses ("0^reason"), or one the link does not carry, stops the steps: the user is
// told why and what was already filed, everything entered stays, and nothing further is filed.
class VisitCompletion {
public:
    explicit VisitCompletion(CompletionSession session);

    // "&Complete visit" in mode "SAVE".
    void btnCompClick();
    // "&Temp Save": mode "TEMPSAVE", nothing filed for the encounter.
    void btnTempSaveClick();
    // "&Save/Exit": the record alone, then the program ends.
    void btnSExitClick();

    // What this run's attempts have filed, in order ("the encounter", "the record", ...).
    const QStringList& Filed() const { return m_filed; }
    // The visit itself is filed: it is never filed twice.
    bool VisitFiled() const { return m_visitFiled; }

    // The record and the visit as the completion files them now (tests compare them with what
    // the next load shows).
    RecordFiling RecordNow() const;
    VisitFiling VisitNow() const;

private:
    enum class Step { next, stop };
    using CompletionStep = Step (VisitCompletion::*)();

    void runSteps();

    // The completion, step by step.
    Step checkPastDrawDate();
    Step confirmUnchangedDrawDate();
    Step drawTodayOnTemporarySave();
    Step askWithoutComments();
    Step askWhenTheLetterIsOutOfDate();
    Step codeVisitFromInrDate();
    Step requireClinic();
    Step requireEncounterData();
    Step checkTypedTexts();
    Step fileEncounter();
    Step eraseTeamList();
    Step chooseNoEncounterClinic();
    Step enterNewPatient();
    Step fileRecord();
    Step fileVisit();
    Step placeOrders();
    Step releaseHistory();
    Step finishNote();
    Step endProgram();

    // Places one lab order for the next draw with the provider given.
    void placeOrder(LabTest test, const QString& provider);

    // "TOLV1 TERASE"; a clinic without parameters is shown and the steps go on.
    void callTeamListErase();
    // Sends a list filing straight through the broker and reads its answer. False when the
    // server refused it or the link did not carry it; the user has been told.
    bool sendListFiling(const QString& procedure, const ListEntries& list, const QString& what);
    // The answer of a filing: a refusal is shown with what was filed before; false then.
    bool acceptAnswer(const QStringList& answer, const QString& what);
    void tellLinkFailure(const QString& message);
    bool discharged() const;
    bool temporarySave() const;
    QDate today() const;

    CompletionSession m_session;
    QStringList m_filed;
    bool m_encounterFiled = false;
    bool m_patientEntered = false;
    bool m_visitFiled = false;
    bool m_consultsPending = false;
};

} // namespace tolvane
