#pragma once

#include "documents/notes/note_texts.h"
#include "flowsheet/entry/entry_services.h"
#include "flowsheet/model/history.h"
#include "flowsheet/model/patient_context.h"
#include "flowsheet/model/patient_record.h"
#include "flowsheet/model/visit.h"
#include "flowsheet/record_session.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

namespace Ui {
class TfrmTolvane;
}

namespace tolvane {

class CallLayer;
class FlowsheetTab;
class NewEntryTab;
class OutsideLabTab;
class RecordLoad;
class TComplicationsTab;
class TDemographicsTab;
class TUtilitiesTab;
class TExitTab;
class VisitCompletion;
class TfrmHarlo;
class TNoteEditor;
class TConsultPanel;
class THeaderPanel;
class TPreferencesTab;
class ReportSystem;
class TLetterGroups;
struct LetterInputs;
enum class LetterKind;

// What the main window needs from the program around it: the inactivity timer, the About box,
// the help viewer and the splash window belong to the layer above.
struct MainWindowServices {
    // StartTimeoutTimer(action, condition), SetTimeoutInterval(milliseconds).
    std::function<void(std::function<void()> action, std::function<bool()> condition)> startTimeout;
    std::function<void(qint64 milliseconds)> setTimeoutInterval;
    std::function<void()> stopTimeout;
    std::function<void(QWidget* parent)> showAbout;
    // The application's help file at its contents page.
    std::function<void(QWidget* parent)> showHelpContents;
    // Closes the splash window when it is still open.
    std::function<void()> closeSplash;
    // Stops the program's event loops (the program ends); the window itself has closed.
    std::function<void()> endProgram;
    // The general error report, for a failure while the window closes.
    std::function<void(const QString& message)> reportError;
    // Today on the workstation.
    std::function<QDate()> today;
};

// The main window: the patient header above the six tabs. Its creation handler does the whole
// load; the program shows it only when the load lets the program go on.
class TfrmTolvane : public QMainWindow {
    Q_OBJECT

public:
    // Load stages, in the order the load reaches them.
    static constexpr int kStageCreating = 10;
    static constexpr int kStageConnecting = 30;
    static constexpr int kStagePatientRead = 40;
    static constexpr int kStageClinicListRead = 50;
    static constexpr int kStageClinicConfigurationRead = 60;
    static constexpr int kStageContactsRead = 70;
    static constexpr int kStageLoaded = 99;

    TfrmTolvane(CallLayer& calls, MainWindowServices services, QWidget* parent = nullptr);
    ~TfrmTolvane() override;

    // The load. False when the program is to end: it then ends without showing this window,
    // having made no call after the one that ended it.
    bool FormCreate();
    // Every time the window becomes active.
    void FormActivate();
    // The close steps (unlock); the window closes afterwards.
    void FormClose();
    // Ends the program at once, without the close steps: after what was filed ended the visit.
    void EndWithoutCloseSteps();

    // The inactivity timer's condition and action.
    bool TimeoutCondition() const { return m_loadStage < kStageContactsRead; }
    void TimeOutAction();

    int LoadStage() const { return m_loadStage; }
    const PatientContext& Patient() const { return m_patient; }
    // The record the load read, with what the window derived from it.
    const PatientRecord& Record() const { return m_record; }
    // What this visit has collected so far.
    const Visit& CurrentVisit() const { return m_visit; }
    THeaderPanel& Header() const;
    TDemographicsTab& Demographics() const;
    TPreferencesTab& Preferences() const { return *m_prefTab; }
    TComplicationsTab& Complications() const { return *m_compTab; }
    // The sub-tabs "New Flow Sheet Entry" and "Enter Outside Lab Data".
    NewEntryTab& NewEntryPage() const;
    OutsideLabTab& OutsideLabPage() const;
    TExitTab& ExitTab() const;
    TLetterGroups& Letters() const;
    // The progress note editor on the Exit tab, with the note of this run; the completion
    // finishes the note through it (FinishNote) and asks it for the ordering permission
    // (CheckOrderingPermission with its Picker()).
    TNoteEditor& NoteEditor() const;
    // The encounter dialog, created hidden for the run.
    TfrmHarlo& EncounterDialog() const;
    // "&Complete visit", "&Temp Save" and "&Save/Exit".
    VisitCompletion& Completion() const { return *m_completion; }
    bool RecordLocked() const { return m_recordLocked; }
    // The program has ended (from the load, a close or the time-out).
    bool ProgramEnded() const { return m_programEnded; }
    bool StaysOnTop() const;
    // The last status text (the procedure being called, with SHOWRPCS); not displayed.
    const QString& StatusText() const { return m_statusText; }

    // Menu handlers.
    void mnuExitClick();
    void mnuTolvaneHelpClick();
    void mnuHelpBrokerClick();
    void mnuAboutClick();
    void mnuDemographicsClick();
    void mnuPtPreferencesClick();
    void mnuFlowSheetClick();
    void mnuEnterInformationClick();
    void Complications1Click();
    void mnuExitTabClick();
    void mnuEnterOutsideLabClick();
    void mnuNewFlowSheetEntryClick();
    void mnuUtilitiesClick();
    // Opening the Edit menu: its target and which of its commands apply.
    void mnuEditClick();

    // The patient's flowsheet history, read by the load; the Flowsheet tab shows and edits it.
    const History& FlowsheetHistory() const { return m_history; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Step { next, openWindow, endProgram };

    // The preferences tab and the complications sub-tab, with what they tell the window.
    void createPreferencesAndComplications();
    using LoadStep = Step (TfrmTolvane::*)();

    // The load, step by step.
    Step beginLoad();
    Step startInactivityTimer();
    Step keepMoreCalls();
    Step openServerSession();
    Step readPatientArgument();
    Step stayOnTopWhileLoading();
    Step readPatient();
    Step checkPatient();
    Step showProgrammerItems();
    Step readUser();
    // The record load: clinic, configuration, laboratory values and contacts, the record.
    Step readClinicList();
    Step applyClinicConfiguration();
    Step readLabValuesAndContacts();
    Step readRecordAndLock();
    Step allowPersonsMessages();
    Step readHistory();
    Step takeLastEntry();
    Step resumeTempSave();
    Step setUpNewPatient();
    Step showPreferences();
    Step offerSaveExit();
    Step prepareComplications();
    Step showNextDraw();
    Step suggestNewPatientDosing();
    Step buildSalutation();
    Step readOutsideInrsAndPercentInGoal();
    Step refreshNewEntry();
    Step readShowRate();
    Step colourLastInr();
    Step disableMissedAppointmentLetter();
    Step makeTextsTabStops();
    Step finishLoad();
    // A load that ends after it took the lock releases it before the program ends.
    void releaseLockOfFailedLoad();

    // Activation, step by step.
    void returnToNormalLevel();
    void showDueReminder();
    void selectEntryPage();

    // The tab rules that run when the main tab or the sub-tab of "Enter Information" changes.
    void pcMainChange(int index);
    void pcInfoChange(int index);
    // A sub-tab of "Enter Information" made active; the new entry's summary is refreshed
    // whenever its page is shown, also when it was already.
    void showEntryPage(EntryPage page);
    // After the new entry's OK and the outside lab's OK: the page that comes next.
    void newEntryAccepted();
    void outsideLabAccepted();
    void setUpEntryPages();
    EntryServices entryServices();
    double clinicPillStrength() const;
    // The completion steps and what they need of the window.
    void createCompletion();
    void setStaysOnTop(bool onTop);
    void attachExitTab();
    // The letter groups in the Exit tab's dialog area, with the two letter buttons.
    void attachLetters();
    // "Missed &Appointment " and "Completed &Visit".
    void openLetter(LetterKind kind);
    // What the letters print: the clinic's letter values, the header, the visit's dosing and
    // next draw, at this moment.
    LetterInputs letterInputs() const;
    // The note editor and the consult panel on the Exit tab, and what they read of the window.
    void attachNoteEditor();
    NoteInputs noteInputs() const;
    // A discharge note was created: the patient is discharged from the clinic.
    void checkDischargedFromClinic();
    void endProgram();
    // "TOLV1 UNLOCK" when the load locked the record.
    void releaseRecord();
    // The complication was filed alone: the record is released and the program ends.
    void endAfterComplicationFiled();
    QDate today() const;
    // Shows a main tab as the View menu does; true when the tab rules let it stay shown.
    bool showMainTab(QWidget* tab);
    // What a tab needs to work on the record: the patient, the record, calls and today.
    RecordSession recordSession();
    // One call with literal parameters through the call layer; the answer lines.
    QStringList callRemote(const QString& procedure, const QStringList& literals);
    // The general error report.
    void reportError(const QString& message) const;

    std::unique_ptr<Ui::TfrmTolvane> const m_ui;
    CallLayer& m_calls;
    MainWindowServices m_services;

    PatientContext m_patient;
    PatientRecord m_record;
    Visit m_visit;
    std::unique_ptr<RecordLoad> m_recordLoad;
    QString m_patientArgument;
    int m_loadStage = 0;
    bool m_recordLocked = false;
    bool m_loading = false;
    bool m_closeStepsDone = false;
    bool m_programEnded = false;
    bool m_activating = false;
    // Activation runs its steps when the window comes back from another program, not when
    // one of this program's own boxes closes.
    bool m_activatedOnce = false;
    bool m_focusWasInOwnWindow = false;
    QString m_statusText;

    FlowsheetTab* m_flowTab = nullptr;        // on tsFlow
    NewEntryTab* m_newEntryTab = nullptr;     // on tsNewFSEntry
    OutsideLabTab* m_outsideLabTab = nullptr; // on tsOLD
    TPreferencesTab* m_prefTab = nullptr;     // on tsUp
    TComplicationsTab* m_compTab = nullptr;   // on tsComplications
    TUtilitiesTab* m_utilitiesTab = nullptr;  // on tsSTAT
    QPointer<QWidget> m_editTarget;           // what the Edit menu acts on, set when it opens
    QPointer<QWidget> m_focusBeforeMenu;      // the last control with the focus outside the menus
    TfrmHarlo* m_harlo = nullptr;
    std::unique_ptr<VisitCompletion> m_completion;
    std::unique_ptr<ReportSystem> m_reports;
    TLetterGroups* m_letters = nullptr; // in the Exit tab's dialog area
    History m_history;
    QWidget* m_shownTab = nullptr; // the main tab before the change
    bool m_returningToTab = false; // a tab rule is switching back

    // Dialog groups of the Exit tab.
    TNoteEditor* m_noteEditor = nullptr;
    TConsultPanel* m_consultPanel = nullptr;
};

} // namespace tolvane
