/*
 * Builds the main window, runs the load that fills it and ties its tabs together until the program
 * ends. The load is a table of steps run in order; a step can pass on to the next, stop the load
 * but open the window, or end the program. Patient, record, visit and history are members here,
 * and the tabs reach them through pointers and callbacks handed over at attachment. Changes of the
 * main tab pass one handler that can send the user back. Closing and timing out first release the
 * record lock, then end the program through a routine that acts once.
 */
#include "flowsheet/main_window.h"

#include "broker/qzk_broker.h"
#include "common/alert_box.h"
#include "common/call_layer.h"
#include "documents/letters/letter_groups.h"
#include "documents/notes/consult_panel.h"
#include "documents/notes/note_editor.h"
#include "documents/report_engine/report_system.h"
#include "encounter/harlo_dialog.h"
#include "flowsheet/completion/visit_completion.h"
#include "flowsheet/complications_tab.h"
#include "flowsheet/demographics_tab.h"
#include "flowsheet/edit_menu.h"
#include "flowsheet/entry/new_entry_tab.h"
#include "flowsheet/entry/outside_lab_tab.h"
#include "flowsheet/exit/exit_tab.h"
#include "flowsheet/flowsheet_tab.h"
#include "flowsheet/header_panel.h"
#include "flowsheet/log_call.h"
#include "flowsheet/model/completion/temp_save.h"
#include "flowsheet/model/record.h"
#include "flowsheet/preferences/preferences_tab.h"
#include "flowsheet/record_load.h"
#include "flowsheet/utilities/utilities_tab.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QWindow>
#include <exception>

namespace tolvane {

namespace {

const QString kApplicationContext = QStringLiteral("TOLV ANTICOAGULATION CONTEXT");

// A page taller than a small screen scrolls, rather than squeezing the header above it.
QScrollArea* Scrolled(QWidget* page, QWidget* sheet) {
    // The area belongs to the sheet, and setWidget below makes the page a child of the area, so a
    // page created without a parent is deleted along with the sheet.
    auto* area = new QScrollArea(sheet);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(page);
    // Has to follow setWidget, which switches the page's background filling on; set earlier, this
    // would be undone and the page would hide the sheet's background.
    page->setAutoFillBackground(false);
    return area;
}

// A user who holds this key gets the call history item in the Help menu, see showProgrammerItems.
const QString kProgrammerKey = QStringLiteral("ZRPROGMODE");
// Makes one call argument of each literal, in the same order; an empty list gives a call without
// arguments.
CallArgs LiteralArgs(const QStringList& literals) {
    return {literals.begin(), literals.end()};
}

} // namespace

// The tabs attached here keep addresses of members such as m_patient, m_record and m_visit. Later
// code therefore assigns new values to these members in place and does not replace the objects.
// The data arrives afterwards, in FormCreate.
TfrmTolvane::TfrmTolvane(CallLayer& calls, MainWindowServices services, QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TfrmTolvane>()), m_calls(calls),
      m_services(std::move(services)) {
    m_ui->setupUi(this);

    m_ui->pcInfo->setTabVisible(m_ui->pcInfo->indexOf(m_ui->tsHidden), false);
    QAction* separator = m_ui->mnuHelp->insertSeparator(m_ui->mnuHelpBroker);
    separator->setObjectName(QStringLiteral("N1"));
    m_ui->mnuEdit->insertSeparator(m_ui->mnuCut)->setObjectName(QStringLiteral("splEdit"));
    connect(m_ui->mnuEdit, &QMenu::aboutToShow, this, &TfrmTolvane::mnuEditClick);
    // A menu takes the focus when it opens, so the last widget that was neither a menu nor a menu
    // bar is kept for mnuEditClick. A null widget is passed over too: when the focus leaves the
    // program, the control used before stays remembered.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && qobject_cast<QMenuBar*>(now) == nullptr &&
            qobject_cast<QMenu*>(now) == nullptr) {
            m_focusBeforeMenu = now;
        }
    });
    // The four edit actions read m_editTarget when they are triggered, not now, because
    // mnuEditClick chooses a new target whenever the menu is about to open.
    connect(m_ui->mnuUndo, &QAction::triggered, this, [this] { EditUndo(m_editTarget); });
    connect(m_ui->mnuCut, &QAction::triggered, this, [this] { EditCut(m_editTarget); });
    connect(m_ui->mnuCopy, &QAction::triggered, this, [this] { EditCopy(m_editTarget); });
    connect(m_ui->mnuPaste, &QAction::triggered, this, [this] { EditPaste(m_editTarget); });

    connect(m_ui->mnuExit, &QAction::triggered, this, &TfrmTolvane::mnuExitClick);
    connect(m_ui->mnuTolvaneHelp, &QAction::triggered, this, &TfrmTolvane::mnuTolvaneHelpClick);
    connect(m_ui->mnuHelpBroker, &QAction::triggered, this, &TfrmTolvane::mnuHelpBrokerClick);
    connect(m_ui->mnuAbout, &QAction::triggered, this, &TfrmTolvane::mnuAboutClick);
    // Any look at another tab ends the load's stay on top, as does a click on the first one.
    connect(m_ui->pcMain, &QTabWidget::currentChanged, this, [this] { setStaysOnTop(false); });
    m_ui->tsDem->installEventFilter(this);

    m_flowTab = new FlowsheetTab(m_ui->tsFlow);
    m_ui->layFlow->setContentsMargins(0, 0, 0, 0);
    m_ui->layFlow->addWidget(m_flowTab);
    // Focus given to the sheet goes on to the tab inside it, so the menu handlers can simply call
    // setFocus on the sheet.
    m_ui->tsFlow->setFocusProxy(m_flowTab);
    // The time stamp joins the window's own date, which a service may supply, with the time of day
    // of the computer's clock.
    m_flowTab->setServices(
        {&m_patient, [this] { return QDateTime(today(), QTime::currentTime()); },
         // Straight through the broker: corrections stay out of the call history.
         [this](const LogCall& call) { return SendLogCall(m_calls.Broker(), call); },
         [this](const QString& message) { reportError(message); }});
    // The signal of a tab change names the new page but not the one left, so the page shown is
    // kept here. It is set before pcMainChange is connected, so that the first change already
    // knows where it came from.
    m_shownTab = m_ui->pcMain->currentWidget();
    connect(m_ui->pcMain, &QTabWidget::currentChanged, this, &TfrmTolvane::pcMainChange);
    connect(m_ui->mnuFlowSheet, &QAction::triggered, this, &TfrmTolvane::mnuFlowSheetClick);
    connect(m_ui->mnuDemographics, &QAction::triggered, this, &TfrmTolvane::mnuDemographicsClick);
    connect(m_ui->mnuPtPreferences, &QAction::triggered, this, &TfrmTolvane::mnuPtPreferencesClick);
    connect(m_ui->mnuEnterInformationTab, &QAction::triggered, this,
            &TfrmTolvane::mnuEnterInformationClick);
    connect(m_ui->Complications1, &QAction::triggered, this, &TfrmTolvane::Complications1Click);
    connect(m_ui->mnuExitTab, &QAction::triggered, this, &TfrmTolvane::mnuExitTabClick);
    m_utilitiesTab = new TUtilitiesTab(m_ui->tsSTAT);
    m_ui->laySTAT->setContentsMargins(0, 0, 0, 0);
    m_ui->laySTAT->addWidget(m_utilitiesTab);
    m_ui->tsSTAT->setFocusProxy(m_utilitiesTab);
    m_utilitiesTab->attach(recordSession());
    connect(m_ui->mnuUtilities, &QAction::triggered, this, &TfrmTolvane::mnuUtilitiesClick);
    // The header and the Demographics tab: their part of the load and their handlers.
    m_recordLoad = std::make_unique<RecordLoad>(recordSession(), *m_ui->pnlTop, *m_ui->tsDem);
    LinkHeaderAndDemographics(*m_ui->pnlTop, *m_ui->tsDem);
    connect(m_ui->pnlTop, &THeaderPanel::normalLevelWanted, this, [this] { setStaysOnTop(false); });
    connect(m_ui->tsDem, &TDemographicsTab::exitRequested, this, &TfrmTolvane::close);
    setUpEntryPages();
    // The Exit tab follows the clinic and the indication the header shows.
    attachExitTab();
    connect(m_ui->pnlTop, &THeaderPanel::clinicConfigurationApplied, m_ui->tsExit,
            &TExitTab::applyClinicConfiguration);
    connect(m_ui->pnlTop, &THeaderPanel::primaryIcd9Changed, m_ui->tsExit,
            &TExitTab::showPrimaryIcd9);
    // Created hidden; the completion prepares and shows it.
    m_harlo = new TfrmHarlo(this);
    attachLetters();
    attachNoteEditor();

    // Needs the new-entry tab from setUpEntryPages, to which the preferences page is connected,
    // and must come before createCompletion, which connects the save button of the preferences
    // page.
    createPreferencesAndComplications();
    createCompletion();
    m_calls.setStatusText([this](const QString& text) { m_statusText = text; });
}

void TfrmTolvane::createPreferencesAndComplications() {
    const RecordSession session = recordSession();
    // Created without a parent; Scrolled puts it into a scroll area, which then owns it. The
    // complications page below goes the same way.
    m_prefTab = new TPreferencesTab;
    m_ui->layUp->setContentsMargins(0, 0, 0, 0);
    m_ui->layUp->addWidget(Scrolled(m_prefTab, m_ui->tsUp));
    m_prefTab->attach(session);
    connect(m_prefTab, &TPreferencesTab::preferencesApplied, m_ui->pnlTop,
            &THeaderPanel::showApplied);
    connect(m_prefTab, &TPreferencesTab::dischargeChanged, m_ui->pnlTop,
            &THeaderPanel::showDischarged);
    connect(m_prefTab, &TPreferencesTab::dischargeChanged, m_ui->tsExit, &TExitTab::setDischarged);
    connect(m_prefTab, &TPreferencesTab::noDrawDaysChanged, m_ui->tsExit,
            &TExitTab::showNoDrawDays);
    connect(m_prefTab, &TPreferencesTab::drawRestrictionClosed, m_ui->tsExit,
            &TExitTab::hideNoDrawDays);
    connect(m_prefTab, &TPreferencesTab::amMedsChanged, m_newEntryTab,
            &NewEntryTab::showMorningMeds);

    m_compTab = new TComplicationsTab;
    m_ui->layComplications->setContentsMargins(0, 0, 0, 0);
    m_ui->layComplications->addWidget(Scrolled(m_compTab, m_ui->tsComplications));
    // The page works on the complication inside m_visit by its address, which stays valid when
    // beginLoad assigns a fresh visit. The last callback ends the program once a complication has
    // been filed.
    m_compTab->attach({&m_patient, &m_visit.complication, session.file, session.today,
                       [this](const QString& message) { reportError(message); },
                       [this] { endAfterComplicationFiled(); }});
    // The constructor hides the tab of tsHidden, so the user has nothing to click for it and code
    // has to bring it up.
    connect(m_compTab, &TComplicationsTab::entryCompleteSheetWanted, this,
            [this] { m_ui->pcInfo->setCurrentWidget(m_ui->tsHidden); });
}

TfrmTolvane::~TfrmTolvane() {
    // The call layer is held by reference and may live longer than the window. Its status callback
    // captures this window, so it is withdrawn here; a later status text would otherwise be
    // written into a destroyed object.
    m_calls.setStatusText({});
}

// Returns true when the window is to be used and false when the program is to end. An exception
// from a step is passed on to the caller after the record lock, if held, has been given back.
bool TfrmTolvane::FormCreate() {
    // The order carries data from step to step. The patient argument is read before the patient,
    // the patient before the record, and the clinic's configuration before takeLastEntry asks for
    // its pill strength. The history has to be in place before takeLastEntry, resumeTempSave and
    // the percent in goal use it. A step moved ahead of its source would work on the blank values
    // set by beginLoad.
    static constexpr LoadStep kSteps[] = {
        &TfrmTolvane::beginLoad,
        &TfrmTolvane::startInactivityTimer,
        &TfrmTolvane::keepMoreCalls,
        &TfrmTolvane::openServerSession,
        &TfrmTolvane::readPatientArgument,
        &TfrmTolvane::stayOnTopWhileLoading,
        &TfrmTolvane::readPatient,
        &TfrmTolvane::checkPatient,
        &TfrmTolvane::showProgrammerItems,
        &TfrmTolvane::readUser,
        &TfrmTolvane::readClinicList,
        &TfrmTolvane::applyClinicConfiguration,
        &TfrmTolvane::readLabValuesAndContacts,
        &TfrmTolvane::readRecordAndLock,
        &TfrmTolvane::allowPersonsMessages,
        &TfrmTolvane::readHistory,
        &TfrmTolvane::takeLastEntry,
        &TfrmTolvane::resumeTempSave,
        &TfrmTolvane::setUpNewPatient,
        &TfrmTolvane::showPreferences,
        &TfrmTolvane::offerSaveExit,
        &TfrmTolvane::prepareComplications,
        &TfrmTolvane::showNextDraw,
        &TfrmTolvane::suggestNewPatientDosing,
        &TfrmTolvane::buildSalutation,
        &TfrmTolvane::readOutsideInrsAndPercentInGoal,
        &TfrmTolvane::refreshNewEntry,
        &TfrmTolvane::readShowRate,
        &TfrmTolvane::colourLastInr,
        &TfrmTolvane::disableMissedAppointmentLetter,
        &TfrmTolvane::makeTextsTabStops,
        &TfrmTolvane::finishLoad,
    };
    // Up while the steps run, and taken down on all three ways out: an exception, an early end and
    // a finished load.
    m_loading = true;
    for (const LoadStep step : kSteps) {
        Step result = Step::next;
        try {
            result = (this->*step)();
        } catch (...) {
            m_loading = false;
            releaseLockOfFailedLoad();
            throw;
        }
        // A time-out while a message of the load waited has closed the program meanwhile.
        if (m_programEnded || result == Step::endProgram) {
            // Sends nothing when no lock was taken. When a time-out has run the close steps,
            // releaseRecord has already lowered the flag, so no second unlock goes out.
            releaseLockOfFailedLoad();
            // The entry point ends the program; no event loop runs that needs stopping.
            m_loading = false;
            // After a time-out endProgram has stopped the timer already; when a step asked for the
            // end, it is stopped here.
            if (!m_programEnded && m_services.stopTimeout) {
                m_services.stopTimeout();
            }
            m_programEnded = true;
            return false;
        }
        // Skips the remaining steps but still returns true. This happens when there is no clinic
        // list, which comes before the lock step, so the window opens without a lock to release.
        if (result == Step::openWindow) {
            break;
        }
    }
    m_loading = false;
    // The dialogs the window opens later exist only once the load is over.
    m_prefTab->createBridgeCommentDialog(this);
    return true;
}

// Returns the window's data to blank by assigning to the members, so the addresses held by the
// tabs keep pointing at live objects.
TfrmTolvane::Step TfrmTolvane::beginLoad() {
    m_patientArgument.clear();
    m_patient = PatientContext();
    m_record = PatientRecord();
    m_visit = Visit();
    m_recordLocked = false;
    m_history = History();
    m_flowTab->showHistory(nullptr);
    // The constructor has attached this tab once already; it is attached again now that the
    // patient, record and visit behind its pointers are blank.
    attachExitTab();
    // The stage moves forward with the load, from here to kStageLoaded in finishLoad. When the
    // load stops early it stays at the last stage reached.
    m_loadStage = kStageCreating;
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::startInactivityTimer() {
    if (m_services.startTimeout) {
        // The timer receives an action to run and a condition to ask. Its interval comes later, in
        // readPatient, because the patient line carries it.
        m_services.startTimeout([this] { TimeOutAction(); }, [this] { return TimeoutCondition(); });
    }
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::keepMoreCalls() {
    // Set ahead of the first server call of the load, so the limit holds for the load's calls from
    // the start.
    m_calls.SetCallLogLimit(CallLog::kMainWindowLimit);
    m_loadStage = kStageConnecting;
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::openServerSession() {
    if (m_calls.OpenServerSession(kApplicationContext)) {
        return Step::next;
    }
    // An error box appears when there is a broker whose session was refused. Without a broker this
    // step ends the program and shows nothing itself.
    if (m_calls.HasBroker()) {
        QString text = m_calls.LastErrorText();
        // A refusal that left no text behind still tells the user why Tolvane stops.
        if (text.isEmpty()) {
            text = QStringLiteral("Tolvane could not open its application context on the "
                                  "server.");
        }
        AlertBox(text, QStringLiteral("Error"), kMbIconError);
    }
    return Step::endProgram;
}

TfrmTolvane::Step TfrmTolvane::readPatientArgument() {
    // The number is not judged here. It goes to the server as it was read, and readPatient decides
    // by the answer whether there is a patient.
    m_patientArgument = PatientNumberFromArguments(m_calls.arguments());
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::stayOnTopWhileLoading() {
    setStaysOnTop(true);
    m_ui->pcMain->setCurrentWidget(m_ui->tsDem);
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::readPatient() {
    m_calls.CallRemote(QStringLiteral("TOLV PATIENT"), {m_patientArgument});
    const std::optional<PatientContext> patient = ReadPatientLine(m_calls.Results());
    // An answer that gives no patient ends the program. Nothing has been locked at this point, so
    // there is nothing to undo on the server.
    if (!patient) {
        AlertBox(QStringLiteral("No patient selected in your name.\r\nPlease sign into Zantrel "
                                "and then activate this tool."),
                 QStringLiteral("No Patient Selected"), kMbIconError);
        return Step::endProgram;
    }
    m_patient = *patient;
    m_ui->pnlTop->showPatient(m_patient);
    // The outside lab's date starts as the visit date (today when the server sent none that
    // can be read); the complication date is today.
    const QDate visitDate = m_patient.visitDateValue(today());
    m_outsideLabTab->setLabDate(visitDate.isValid() ? visitDate : today());
    if (m_services.setTimeoutInterval) {
        // The value arrives in seconds and the service takes milliseconds: 900 becomes 900000. The
        // cast stands before the multiplication so that the product is worked out in 64 bits.
        m_services.setTimeoutInterval(qint64(m_patient.idleTimeoutSeconds) * 1000);
    }
    m_loadStage = kStagePatientRead;
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::checkPatient() {
    m_calls.CallRemote(QStringLiteral("TOLV1 PTCHECK"), {m_patient.patientNumber});
    switch (ReadPatientCheck(m_calls.Results())) {
    case PatientCheck::notInFile:
        // The later steps read this flag to leave out the record, the lock, the history and the
        // last entry, and to run the new patient's steps in their place. Answering No ends the
        // program, so the flag then has no further effect.
        m_patient.newPatient = true;
        // Nothing is filed now: the patient enters the file with the first visit.
        if (AlertBox(QStringLiteral("Patient is NOT in Anticoagulation database.\r\nAdd patient "
                                    "to file and continue?"),
                     QStringLiteral("New Anticoagulation Patient"),
                     kMbYesNo | kMbIconQuestion) != kIdYes) {
            return Step::endProgram;
        }
        break;
    case PatientCheck::parametersMissing:
        AlertBox(QStringLiteral("Tolvane parameters must be set\r\nbefore patient data can be "
                                "added"),
                 QStringLiteral("Configuration Required"), kMbIconError);
        return Step::endProgram;
    case PatientCheck::inFile:
        break;
    }
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::showProgrammerItems() {
    const bool programmer = m_calls.UserHasKey(kProgrammerKey);
    m_ui->mnuHelpBroker->setVisible(programmer);
    m_ui->mnuHelpBroker->setEnabled(programmer);
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::readUser() {
    m_calls.CallRemote(QStringLiteral("TOLV PROVIDER"));
    // Is handed m_patient to work on, so it has to run after readPatient, which assigns the whole
    // object and would wipe out what was put there earlier.
    ReadProviderLine(m_calls.Results(), m_patient);
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::readClinicList() {
    // Without any clinic the window opens with what has been read so far.
    if (!m_recordLoad->readClinicList()) {
        return Step::openWindow;
    }
    m_loadStage = kStageClinicListRead;
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::applyClinicConfiguration() {
    m_recordLoad->applyClinicConfiguration();
    m_loadStage = kStageClinicConfigurationRead;
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::readLabValuesAndContacts() {
    m_recordLoad->readLabValuesAndContacts();
    m_loadStage = kStageContactsRead;
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::readRecordAndLock() {
    // A new patient has no record yet, and so nothing to lock.
    if (m_patient.newPatient) {
        return Step::next;
    }
    const RecordLock lock = m_recordLoad->readRecord();
    // Leaves before the lock is asked for and before m_recordLocked is set, so the way out sends
    // no unlock for a record that another user holds.
    if (lock.inUse) {
        AlertBox(RecordLockedMessage(m_patient.patientName, lock.holder),
                 QStringLiteral("Chart Unavailable"), kMbIconError);
        return Step::endProgram;
    }
    // Patient and user travel as one literal joined by a caret: patient 123 and user 45 give
    // "123^45".
    m_calls.CallRemote(QStringLiteral("TOLV1 LOCK"),
                       {m_patient.patientNumber + '^' + m_patient.userNumber});
    // Lost to another user between the record and the lock: theirs is never released here.
    const RecordLock taken = ReadLockAnswer(m_calls.Results());
    if (taken.inUse) {
        AlertBox(RecordLockedMessage(m_patient.patientName, taken.holder),
                 QStringLiteral("Chart Unavailable"), kMbIconError);
        return Step::endProgram;
    }
    // Raised once the server's answer shows the lock is ours. From here on, releaseRecord or
    // releaseLockOfFailedLoad has an unlock to send.
    m_recordLocked = true;
    m_outsideLabTab->takeRecordHeader(m_record.header);
    return Step::next;
}

void TfrmTolvane::releaseLockOfFailedLoad() {
    if (!m_recordLocked) {
        return;
    }
    // Lowered before the call, so that an unlock that fails is not sent a second time from here or
    // from releaseRecord.
    m_recordLocked = false;
    try {
        m_calls.CallRemote(QStringLiteral("TOLV1 UNLOCK"), {m_patient.patientNumber});
    } catch (const std::exception&) {
        // The failure that ended the load is the one reported; a link that is gone cannot
        // release the lock anyway.
    }
}

TfrmTolvane::Step TfrmTolvane::readHistory() {
    // A new patient has no history; the grid stays empty.
    if (m_patient.newPatient) {
        return Step::next;
    }
    m_calls.CallRemote(QStringLiteral("TOLV1 FLOWTT"), {m_patient.patientNumber});
    m_history = History::Load(m_calls.Results(), today());
    // The view is given the address of the member, not a list of its own. Code that empties
    // m_history while it is shown should first pass null here, as releaseHistory in
    // createCompletion does.
    m_flowTab->showHistory(&m_history);
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::allowPersonsMessages() {
    if (!m_patient.newPatient) {
        m_recordLoad->allowPersonsMessages();
    }
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::takeLastEntry() {
    if (m_patient.newPatient) {
        return Step::next;
    }
    if (m_history.isEmpty()) {
        // Nothing filed yet: one tablet a day at the clinic's strength, as for a last entry
        // without milligrams.
        m_newEntryTab->startFromLastEntry(EntryLine(), clinicPillStrength());
        return Step::next;
    }
    // The empty history has left above, so lastEntry has a line to point to. The same line feeds
    // both entry pages.
    const EntryLine& last = m_history.entryLines()[m_history.lastEntry()];
    m_outsideLabTab->takeLastEntry(last);
    m_newEntryTab->startFromLastEntry(last, clinicPillStrength());
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::resumeTempSave() {
    // Two conditions have to hold before anything is resumed: the record header says a visit was
    // saved unfinished, and the history yields that visit. When either fails, the load goes on
    // with the ordinary entry.
    if (m_patient.newPatient || !m_record.header.resumesTempSave()) {
        return Step::next;
    }
    const std::optional<ResumedVisit> resumed = ResumeTempSave(m_history, today());
    if (!resumed) {
        return Step::next;
    }
    // This switch runs pcMainChange just as a click by the user would, so the check for a selected
    // clinic applies during the load too.
    m_ui->pcMain->setCurrentWidget(m_ui->tsInfo);
    // A saved visit without a code leaves m_visit with the code it started with.
    if (resumed->visitCode) {
        m_visit.visitCode = *resumed->visitCode;
    }
    m_ui->pnlTop->showIncompleteEntry();
    m_newEntryTab->resumeEntry(resumed->comments, resumed->notice);
    if (resumed->outsideLab) {
        m_outsideLabTab->resumeLab(resumed->location, resumed->phone, resumed->fax,
                                   resumed->outsideInr, resumed->outsideDate);
    }
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::setUpNewPatient() {
    if (m_patient.newPatient) {
        m_ui->pcMain->setCurrentWidget(m_ui->tsDem);
        m_recordLoad->setUpNewPatient();
    }
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::showPreferences() {
    m_prefTab->showRecord();
    // What the load's Apply made of the morning medication.
    m_newEntryTab->showMorningMeds(m_record.applied.morningMedsShown);
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::offerSaveExit() {
    // A new patient has no record yet to file alone.
    m_prefTab->saveExitButton()->setEnabled(!m_patient.newPatient);
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::prepareComplications() {
    // Runs once the patient and the record are in place, since the page was attached to the
    // patient in the constructor and starts its visit here.
    m_compTab->startVisit();
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::showNextDraw() {
    // The loaded next appointment (a new patient's visit date), the no-draw days, discharge.
    m_ui->tsExit->showRecord();
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::suggestNewPatientDosing() {
    // takeLastEntry passes new patients by, so this is where their dosing starts, at the clinic's
    // strength or the default one.
    if (m_patient.newPatient) {
        m_newEntryTab->startNewPatient(clinicPillStrength());
    }
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::buildSalutation() {
    m_recordLoad->buildSalutation();
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::readOutsideInrsAndPercentInGoal() {
    // A new patient has no history: the text is then the bare "^".
    m_recordLoad->readOutsideInrsAndPercentInGoal(m_history);
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::refreshNewEntry() {
    // Besides this step, selectEntryPage and pcInfoChange run the same handler, so whatever it
    // does must stand being repeated within one visit.
    m_newEntryTab->btnNEntryClick();
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::readShowRate() {
    m_recordLoad->readShowRate();
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::colourLastInr() {
    m_recordLoad->colourLastInr();
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::disableMissedAppointmentLetter() {
    m_ui->tsExit->disableMissedAppointmentLetter();
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::makeTextsTabStops() {
    m_recordLoad->makeTextsTabStops();
    m_newEntryTab->makeTextsTabStops();
    return Step::next;
}

TfrmTolvane::Step TfrmTolvane::finishLoad() {
    raise();
    m_loadStage = kStageLoaded;
    return Step::next;
}

bool TfrmTolvane::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // Back from one of this program's own boxes is no activation: it would move the page the
    // user works on.
    if (event->type() == QEvent::WindowActivate && !m_activating &&
        (!m_activatedOnce || !m_focusWasInOwnWindow)) {
        // Showing the window again or a reminder can activate it anew while FormActivate still
        // runs. This flag keeps such an event from starting a second round inside the first. The
        // first activation passes the test whatever the focus was; later ones pass when the focus
        // did not come from a window of this program.
        m_activating = true;
        m_activatedOnce = true;
        FormActivate();
        m_activating = false;
    }
    return handled;
}

void TfrmTolvane::FormActivate() {
    // Called again at later activations as well, so the service has to accept the call when the
    // splash has already gone.
    if (m_services.closeSplash) {
        m_services.closeSplash();
    }
    returnToNormalLevel();
    showDueReminder();
    selectEntryPage();
}

void TfrmTolvane::returnToNormalLevel() {
    setStaysOnTop(false);
    show();
}

void TfrmTolvane::showDueReminder() {
    m_ui->tsDem->ShowDueReminder();
}

void TfrmTolvane::selectEntryPage() {
    // Asked for directly, because choosing the new-entry page below runs pcInfoChange just when
    // another page was showing before.
    m_newEntryTab->btnNEntryClick();
    m_ui->pcInfo->setCurrentWidget(
        NamesOutsideLab(m_outsideLabTab->locationText()) ? m_ui->tsOLD : m_ui->tsNewFSEntry);
}

bool TfrmTolvane::StaysOnTop() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmTolvane::setStaysOnTop(bool onTop) {
    // Returns early because changing a window flag hides the window; a needless change would make
    // it flicker at a tab change or click.
    if (StaysOnTop() == onTop) {
        return;
    }
    // New window flags take effect when the window is shown again.
    const bool visible = isVisible();
    // Qt hides the window as it changes the flag, so the visibility has to be read beforehand. A
    // window that was not yet shown stays hidden.
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
        show();
    }
}

bool TfrmTolvane::eventFilter(QObject* watched, QEvent* event) {
    // The press is noticed but not swallowed: the base class's answer is returned, so the click
    // still reaches the tab.
    if (watched == m_ui->tsDem && event->type() == QEvent::MouseButtonPress) {
        setStaysOnTop(false);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmTolvane::FormClose() {
    releaseRecord();
}

void TfrmTolvane::releaseRecord() {
    // The flag falls after the unlock has gone through. When the call throws, the flag stays up,
    // the note editor's closing question is not asked and the exception goes to the caller.
    if (m_recordLocked) {
        m_calls.CallRemote(QStringLiteral("TOLV1 UNLOCK"), {m_patient.patientNumber});
        m_recordLocked = false;
    }
    m_noteEditor->CloseQuestion(m_visit.exitChoices.encounter.encounterClinic);
}

void TfrmTolvane::EndWithoutCloseSteps() {
    // Raised first, so that a close event arriving later does not run FormClose. Nothing is
    // released here; endAfterComplicationFiled, for one, does that before it calls this.
    m_closeStepsDone = true;
    hide();
    endProgram();
}

void TfrmTolvane::endAfterComplicationFiled() {
    // A failed release is reported and then passed over, so the program ends on both paths.
    try {
        releaseRecord();
    } catch (const std::exception& e) {
        // The complication is on file; staying open would only invite filing it twice.
        reportError(QStringLiteral("The complication was filed, but the record could not be "
                                   "released: %1\r\nIt can be released on the Utilities tab.")
                        .arg(QString::fromUtf8(e.what())));
    }
    EndWithoutCloseSteps();
}

void TfrmTolvane::createCompletion() {
    // The session holds addresses of this window's members and callbacks that capture the window,
    // so the completion must not outlive it. The encounter dialog is copied as a pointer now and
    // has to exist already, while the note editor is looked up when a callback runs.
    CompletionSession session;
    session.patient = &m_patient;
    session.record = &m_record;
    session.visit = &m_visit;
    session.calls = &m_calls;
    session.header = m_ui->pnlTop;
    session.exitTab = m_ui->tsExit;
    session.encounterDialog = m_harlo;
    session.today = [this] { return today(); };
    session.showClinicBox = [this] {
        m_ui->pcMain->setCurrentWidget(m_ui->tsDem);
        m_ui->pnlTop->focusClinic();
    };
    session.releaseHistory = [this] {
        // The view lets go first. In the other order it would still point at entries that the
        // assignment has just destroyed.
        m_flowTab->showHistory(nullptr);
        m_history = History();
    };
    session.applyPreferences = [this] { return m_prefTab->btnCUpdateClick(); };
    session.pickerPlacedOrders = [this](const LabOrders& orders) {
        return CheckOrderingPermission(m_calls, m_noteEditor->Picker(), orders);
    };
    session.finishNote = [this](const QString& encounterClinic) {
        return m_noteEditor->FinishNote(encounterClinic);
    };
    session.endProgram = [this] { EndWithoutCloseSteps(); };
    session.reportError = [this](const QString& message) {
        if (m_services.reportError) {
            m_services.reportError(message);
        }
    };
    m_completion = std::make_unique<VisitCompletion>(std::move(session));
    connect(m_ui->tsExit->completeVisitButton(), &QPushButton::clicked, this,
            [this] { m_completion->btnCompClick(); });
    connect(m_ui->tsExit->tempSaveButton(), &QPushButton::clicked, this,
            [this] { m_completion->btnTempSaveClick(); });
    connect(m_prefTab->saveExitButton(), &QPushButton::clicked, this,
            [this] { m_completion->btnSExitClick(); });
    // Comes last, when the completion exists and the clicks are connected, so an enabled button
    // has something to run.
    m_ui->tsExit->setCompletionButtonsEnabled(true);
}

void TfrmTolvane::closeEvent(QCloseEvent* event) {
    if (!m_closeStepsDone) {
        // Raised before the steps run: they make server calls and may ask a question, and a second
        // close request during that time must not start them again. The event is accepted and the
        // program ended even when the steps fail.
        m_closeStepsDone = true;
        try {
            FormClose();
        } catch (const std::exception& e) {
            // The user asked to leave; a link that failed on the way out does not keep them.
            reportError(QString::fromUtf8(e.what()));
        }
    }
    event->accept();
    endProgram();
}

void TfrmTolvane::TimeOutAction() {
    // Run here rather than inside the close event, so that a failure reaches the timer, which
    // then ends the program at once.
    if (!m_closeStepsDone) {
        // The close event that follows finds this flag up and goes straight to ending the program.
        // When FormClose throws, neither close nor endProgram below is reached, and the exception
        // goes to the timer.
        m_closeStepsDone = true;
        FormClose();
    }
    close();
    endProgram();
}

void TfrmTolvane::endProgram() {
    // Several paths meet here, and one may arrive twice: TimeOutAction calls this after close,
    // whose event has usually done so already. The flag makes the second call return, so the
    // services are told once.
    if (m_programEnded) {
        return;
    }
    m_programEnded = true;
    if (m_services.stopTimeout) {
        m_services.stopTimeout();
    }
    // Also ends a message box of the load that is still waiting.
    if (m_services.endProgram) {
        m_services.endProgram();
    }
}

void TfrmTolvane::mnuExitClick() {
    close();
}

void TfrmTolvane::mnuTolvaneHelpClick() {
    // Services are optional functions. When this one is not set, the menu item does nothing; the
    // About item is guarded in the same way.
    if (m_services.showHelpContents) {
        m_services.showHelpContents(this);
    }
}

void TfrmTolvane::mnuHelpBrokerClick() {
    m_calls.ShowCallHistory(this);
}

bool TfrmTolvane::showMainTab(QWidget* tab) {
    // pcMainChange runs inside this call and may switch back before it returns, so the page
    // compared below is the final one. The menu handlers set the focus just when the answer is
    // true.
    m_ui->pcMain->setCurrentWidget(tab);
    // "Clinic Required" may have sent the user back to the first tab.
    return m_ui->pcMain->currentWidget() == tab;
}

void TfrmTolvane::mnuDemographicsClick() {
    if (showMainTab(m_ui->tsDem)) {
        m_ui->tsDem->setFocus();
        m_ui->tsDem->update();
    }
}

void TfrmTolvane::mnuPtPreferencesClick() {
    if (showMainTab(m_ui->tsUp)) {
        m_ui->tsUp->setFocus();
    }
}

void TfrmTolvane::mnuFlowSheetClick() {
    if (showMainTab(m_ui->tsFlow)) {
        m_ui->tsFlow->setFocus();
    }
}

void TfrmTolvane::mnuExitTabClick() {
    // A new patient's Exit tab opens on the intake note, which takes the focus itself.
    if (showMainTab(m_ui->tsExit) && !m_patient.newPatient) {
        m_ui->tsExit->setFocus();
    }
}

void TfrmTolvane::mnuEditClick() {
    // Opened with Alt alone, the menu bar holds the focus: the control before it is meant.
    QWidget* focused = QApplication::focusWidget();
    if (qobject_cast<QMenuBar*>(focused) != nullptr || qobject_cast<QMenu*>(focused) != nullptr) {
        focused = m_focusBeforeMenu;
    }
    // Fixed when the menu opens, so the state shown on the items and the action run afterwards
    // concern the same control.
    m_editTarget = EditTarget(focused);
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    // Paste depends on text being on the clipboard: a picture alone does not count, and neither
    // does a clipboard that gives no data object.
    const EditMenuState state =
        EditStateOf(m_editTarget, clipboard != nullptr && clipboard->hasText());
    m_ui->mnuUndo->setEnabled(state.undo);
    m_ui->mnuCut->setEnabled(state.cut);
    m_ui->mnuCopy->setEnabled(state.copy);
    m_ui->mnuPaste->setEnabled(state.paste);
}

void TfrmTolvane::mnuUtilitiesClick() {
    if (showMainTab(m_ui->tsSTAT)) {
        m_ui->tsSTAT->setFocus();
    }
}

void TfrmTolvane::pcMainChange(int index) {
    // Read before it is overwritten, as this is the record of the page being left. The new page is
    // stored even during a forced return. Going from tsFlow to tsUp and being refused, m_shownTab
    // becomes tsUp, and the return sets it to tsFlow again, which matches the screen.
    QWidget* const left = m_shownTab;
    QWidget* const shown = m_ui->pcMain->widget(index);
    m_shownTab = shown;
    // A forced return raises the same signal again. Without this exit the return would itself be
    // checked as a change of tab, and the user could be asked or warned twice.
    if (m_returningToTab) {
        return;
    }
    // The checks for the page left come first, then the clinic, and the work for the page shown
    // comes last. A refused change therefore starts nothing on the new page.
    if (left == m_ui->tsFlow && shown != m_ui->tsFlow) {
        if (!m_flowTab->tsFlowExit(m_newEntryTab->dailyDosingOpen())) {
            // The flag needs to be up just around the switch, because the signal is delivered
            // inside setCurrentWidget and is over when it returns.
            m_returningToTab = true;
            m_ui->pcMain->setCurrentWidget(m_ui->tsFlow);
            m_returningToTab = false;
            return;
        }
    }
    // Leaving the preferences applies them; what cannot be filed keeps the user there.
    if (left == m_ui->tsUp && shown != m_ui->tsUp && !m_prefTab->tsUpExit()) {
        m_returningToTab = true;
        m_ui->pcMain->setCurrentWidget(m_ui->tsUp);
        m_returningToTab = false;
        return;
    }
    // No tab but the first one without a clinic.
    if (shown != m_ui->tsDem && m_ui->pnlTop->clinicText().isEmpty()) {
        AlertBox(QStringLiteral("Must have a Clinic selected to proceed."),
                 QStringLiteral("Clinic Required"), kMbIconWarning);
        // The user goes back to the first tab before the clinic box is focused, so the change of
        // page cannot take the focus away from the box afterwards.
        m_returningToTab = true;
        m_ui->pcMain->setCurrentWidget(m_ui->tsDem);
        m_returningToTab = false;
        m_ui->pnlTop->focusClinic();
        return;
    }
    // Reached when no check has sent the user back. A forced return to tsFlow ends at the guard
    // above, so it does not run this again.
    if (shown == m_ui->tsFlow) {
        m_flowTab->tsFlowShow();
    }
    if (shown == m_ui->tsExit) {
        m_noteEditor->ExitTabShown();
    }
}

void TfrmTolvane::pcInfoChange(int index) {
    if (m_ui->pcInfo->widget(index) == m_ui->tsNewFSEntry) {
        m_newEntryTab->btnNEntryClick();
    }
}

void TfrmTolvane::showEntryPage(EntryPage page) {
    QWidget* const target = page == EntryPage::outsideLab ? m_ui->tsOLD
                            : page == EntryPage::newEntry ? m_ui->tsNewFSEntry
                                                          : m_ui->tsHidden;
    // Choosing the page already shown raises no signal, so the handler is called by hand. That way
    // the new-entry page is refreshed whether or not the page changes.
    if (m_ui->pcInfo->currentWidget() == target) {
        pcInfoChange(m_ui->pcInfo->currentIndex());
        return;
    }
    m_ui->pcInfo->setCurrentWidget(target);
}

void TfrmTolvane::newEntryAccepted() {
    // The outside lab page is next just when its data is not yet accepted and a location has been
    // entered. With lab data accepted, or with the location empty, the visit's entry counts as
    // complete.
    if (m_visit.outsideLab.accepted) {
        showEntryPage(EntryPage::complete);
    } else {
        showEntryPage(m_outsideLabTab->locationText().isEmpty() ? EntryPage::complete
                                                                : EntryPage::outsideLab);
    }
}

void TfrmTolvane::outsideLabAccepted() {
    // The counterpart of newEntryAccepted: whichever page is accepted second leads to the
    // completed sheet. Accepting the lab first opens the new entry, and accepting that then finds
    // the lab done.
    showEntryPage(m_visit.newEntry.accepted ? EntryPage::complete : EntryPage::newEntry);
}

void TfrmTolvane::mnuEnterInformationClick() {
    if (showMainTab(m_ui->tsInfo)) {
        m_ui->tsInfo->setFocus();
    }
}

// The sub-tab items show their page inside "Enter Information" and leave the focus alone.
void TfrmTolvane::mnuEnterOutsideLabClick() {
    if (showMainTab(m_ui->tsInfo)) {
        showEntryPage(EntryPage::outsideLab);
    }
}

void TfrmTolvane::mnuNewFlowSheetEntryClick() {
    if (showMainTab(m_ui->tsInfo)) {
        showEntryPage(EntryPage::newEntry);
    }
}

void TfrmTolvane::Complications1Click() {
    if (showMainTab(m_ui->tsInfo)) {
        m_ui->pcInfo->setCurrentWidget(m_ui->tsComplications);
    }
}

double TfrmTolvane::clinicPillStrength() const {
    // Without a configuration, as for a clinic that has no parameters, dosing falls back on the
    // default strength.
    return m_record.config ? m_record.config->defaultPillStrength : kDefaultPillStrength;
}

EntryServices TfrmTolvane::entryServices() {
    // The callbacks copy these two pointers. The header and the tab come from the window's form,
    // so the callbacks are meant to run while the window exists.
    THeaderPanel* header = m_ui->pnlTop;
    TDemographicsTab* dem = m_ui->tsDem;
    EntryServices services;
    services.patient = &m_patient;
    services.today = [this] { return today(); };
    services.headerInr = [header] {
        return HeaderInr{header->lastInrText(), header->lastInrDateText()};
    };
    services.showHeaderInr = [this, header](const HeaderInr& inr) {
        header->showLastInr(inr);
        // The protocol suggestion follows the visit's INR wherever it changed.
        if (m_newEntryTab) {
            m_newEntryTab->refreshSuggestion();
        }
    };
    services.colourHeaderInr = [header] { header->ColourLastInr(); };
    services.setLastInrCaption = [header](const QString& caption) {
        header->setLastInrCaption(caption);
    };
    services.hctDate = [dem] { return dem->hctDateText(); };
    services.showHct = [this, dem](const QString& value, const QString& date) {
        // The last value is now a hematocrit, whatever the lab reported before.
        m_record.hctIsHemoglobin = false;
        dem->showHct({value, date, false});
    };
    services.resumesTempSave = [this] { return m_record.header.resumesTempSave(); };
    services.goal = [header] { return header->goalText(); };
    // Empty without a configuration, even when the patient carries a clinic key, so a page can
    // tell that the clinic has no settings to look up.
    services.configuredClinicKey = [this] {
        return m_record.config ? m_patient.clinicKey : QString();
    };
    services.call = [this](const QString& procedure, const QStringList& literals) {
        return callRemote(procedure, literals);
    };
    return services;
}

void TfrmTolvane::setUpEntryPages() {
    m_outsideLabTab = new OutsideLabTab(m_ui->tsOLD);
    m_ui->layOLD->addWidget(m_outsideLabTab);
    m_ui->tsOLD->setFocusProxy(m_outsideLabTab);
    m_newEntryTab = new NewEntryTab(m_ui->tsNewFSEntry);
    m_ui->layNewFSEntry->addWidget(m_newEntryTab);
    m_ui->tsNewFSEntry->setFocusProxy(m_newEntryTab);
    // Both pages are created before either is attached, since the callbacks handed over can reach
    // the new-entry tab. The two share m_visit, which is how newEntryAccepted and
    // outsideLabAccepted see what the other page has done.
    m_outsideLabTab->attach(m_visit, entryServices());
    m_newEntryTab->attach(m_visit, entryServices());

    connect(m_ui->pcInfo, &QTabWidget::currentChanged, this, &TfrmTolvane::pcInfoChange);
    connect(m_newEntryTab, &NewEntryTab::entryAccepted, this, &TfrmTolvane::newEntryAccepted);
    connect(m_outsideLabTab, &OutsideLabTab::labDataAccepted, this,
            &TfrmTolvane::outsideLabAccepted);
    connect(m_outsideLabTab, &OutsideLabTab::pageWanted, this, &TfrmTolvane::showEntryPage);
    connect(m_outsideLabTab, &OutsideLabTab::historicalEntryChanged, m_ui->tsExit,
            &TExitTab::setHistoricalEntry);
    connect(m_outsideLabTab, &OutsideLabTab::outsideInrAccepted, m_ui->tsExit,
            &TExitTab::outsideInrAccepted);
    // The signal brings no strength with it. It is read on arrival, from the configuration of the
    // clinic just chosen.
    connect(m_ui->pnlTop, &THeaderPanel::clinicChosen, this,
            [this] { m_newEntryTab->clinicChosen(clinicPillStrength()); });
    connect(m_ui->pnlTop, &THeaderPanel::clinicConfigurationApplied, m_newEntryTab,
            &NewEntryTab::readClinicNomogram);
    connect(m_ui->pnlTop, &THeaderPanel::goalChangedByUser, m_newEntryTab,
            &NewEntryTab::refreshSuggestion);
    connect(m_ui->mnuEnterOutsideLab, &QAction::triggered, this,
            &TfrmTolvane::mnuEnterOutsideLabClick);
    connect(m_ui->mnuNewFlowSheetEntry, &QAction::triggered, this,
            &TfrmTolvane::mnuNewFlowSheetEntryClick);
    // event reads this flag to tell a return from one of the program's own dialogs from a return
    // from another program. No focus window, as when another program takes over, counts as the
    // latter, so coming back then runs FormActivate.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        m_focusWasInOwnWindow = focus != nullptr && focus != windowHandle();
    });
}

void TfrmTolvane::mnuAboutClick() {
    if (m_services.showAbout) {
        m_services.showAbout(this);
    }
}

THeaderPanel& TfrmTolvane::Header() const {
    return *m_ui->pnlTop;
}

TDemographicsTab& TfrmTolvane::Demographics() const {
    return *m_ui->tsDem;
}

NewEntryTab& TfrmTolvane::NewEntryPage() const {
    return *m_newEntryTab;
}

OutsideLabTab& TfrmTolvane::OutsideLabPage() const {
    return *m_outsideLabTab;
}

RecordSession TfrmTolvane::recordSession() {
    // A session is built anew for whoever asks, yet its pointers lead to the same patient and
    // record, so a change made by one holder is seen by the others. The date is passed as a
    // function and asked for when needed.
    return {&m_patient, &m_record,
            [this](const QString& procedure, const QStringList& literals) {
                return callRemote(procedure, literals);
            },
            [this] { return today(); },
            [this](const QString& procedure, const QStringList& literals) {
                // Filing has a path of its own through CallFiling, while the session's ordinary
                // calls go through CallRemote. A page must choose the right one of the two.
                m_calls.CallFiling(procedure, LiteralArgs(literals));
                return m_calls.Results();
            }};
}

TExitTab& TfrmTolvane::ExitTab() const {
    return *m_ui->tsExit;
}

TLetterGroups& TfrmTolvane::Letters() const {
    return *m_letters;
}

void TfrmTolvane::attachLetters() {
    TExitTab& exit = *m_ui->tsExit;
    m_reports = std::make_unique<ReportSystem>(this);
    // The report system is made first because the letters receive its bare pointer, while
    // m_reports keeps the ownership. The test for a null note editor is there because the letters
    // are attached before the editor is created.
    m_letters = new TLetterGroups(
        {[this] { return letterInputs(); },
         // The instructions reach a note only when its text is generated.
         [this] { return m_noteEditor == nullptr || m_noteEditor->ShownLines().isEmpty(); },
         m_reports.get()},
        exit.dialogArea());
    exit.addDialogGroup(m_letters);
    connect(exit.missedAppointmentButton(), &QPushButton::clicked, this,
            [this] { openLetter(LetterKind::missedAppointment); });
    connect(exit.completedVisitButton(), &QPushButton::clicked, this,
            [this] { openLetter(LetterKind::completedVisit); });
    // An open letter takes the place of the letter and note controls on the Exit tab. Closing it
    // brings them back and returns the focus to the button that belongs to the kind of letter
    // closed.
    connect(m_letters, &TLetterGroups::groupOpened, this, [this] {
        m_ui->tsExit->showDialogGroup(m_letters);
        m_ui->tsExit->setLettNoteShown(false);
    });
    connect(m_letters, &TLetterGroups::groupClosed, this, [this](LetterKind kind) {
        m_ui->tsExit->hideDialogGroup(m_letters);
        m_ui->tsExit->setLettNoteShown(true);
        (kind == LetterKind::missedAppointment ? m_ui->tsExit->missedAppointmentButton()
                                               : m_ui->tsExit->completedVisitButton())
            ->setFocus(Qt::OtherFocusReason);
    });
    // A missed-appointment letter files the visit as a missed appointment.
    connect(m_letters, &TLetterGroups::missedAppointmentRecorded, this,
            [this] { m_visit.visitCode = 3; });
    connect(m_letters, &TLetterGroups::letterPrinted, this, [this](const PrintedLetter& letter) {
        m_visit.letter.instructionText = letter.instructionText;
        // Cleared before the kind is looked at. Otherwise a missed-appointment letter printed
        // after a completed-visit letter would leave the earlier schedule in the visit.
        m_visit.letter.schedule.reset();
        if (letter.kind == LetterKind::completedVisit) {
            m_visit.letter.schedule = LetterSchedule{letter.milligrams, letter.pillStrength};
        }
    });
    connect(m_letters, &TLetterGroups::instructionsInNoteChanged, this,
            [this](bool checked) { m_visit.letter.instructionsInNote = checked; });
    // The tablet boxes show the fractions the letter printed; the visit's dosing keeps its
    // numbers, which the dosing rules read and a change of the dosing shows again.
    connect(m_letters, &TLetterGroups::tabletsRewritten, this, [this](const WeekTexts& tablets) {
        for (int day = 0; day < kDaysOfWeek; ++day) {
            m_newEntryTab->dayBox(DosingRow::tablets, day)
                ->setText(tablets[static_cast<size_t>(day)]);
        }
    });
}

void TfrmTolvane::openLetter(LetterKind kind) {
    const bool opened =
        kind == LetterKind::missedAppointment ? m_letters->btnMAClick() : m_letters->btnCVClick();
    if (!opened) {
        // A letter needs a future return date: back to the date to change it.
        if (auto* picker = m_ui->tsExit->findChild<QWidget*>(QStringLiteral("dtpNextApp"))) {
            // The date control is found by its object name; under another name the lookup would
            // give null and the focus would stay where it is.
            picker->setFocus(Qt::OtherFocusReason);
        }
    }
}

LetterInputs TfrmTolvane::letterInputs() const {
    LetterInputs in;
    // Without a configuration the clinic's fields keep the values that LetterInputs starts with,
    // and the patient, dosing and date fields are still filled below.
    if (m_record.config) {
        const ClinicConfig& c = *m_record.config;
        in.letterHeading = c.letterHeading;
        // value gives a blank for an index past the end, so an address of two lines leaves the
        // third one blank instead of reading outside the list.
        for (int i = 0; i < 3; ++i) {
            in.siteAddress[static_cast<size_t>(i)] = c.clinicAddress.value(i);
        }
        in.clinicName = c.letterClinicName;
        in.clinicPhone = c.clinicPhone;
        in.clinicFax = c.clinicFax;
        in.tollFree = c.tollFreePhone;
        in.signerName = c.signerName;
        in.signerTitle = c.signerTitle;
        in.appointmentTimeMode = c.appointmentTimeMode;
        in.reportFolder = c.reportFolder;
    }
    in.salutationName = m_record.salutationName;
    // Address and INR are taken as the header shows them at this moment, so changes since the load
    // are included.
    in.address = m_ui->pnlTop->addressTexts();
    in.lastInr = m_ui->pnlTop->lastInrText();
    in.lastInrDate = m_ui->pnlTop->lastInrDateText();
    const DailyDosing& dosing = m_visit.newEntry.dosing;
    in.tablets = dosing.tablets;
    in.milligrams = dosing.milligrams;
    in.pillStrength = dosing.pillStrengthText;
    const NextDraw& draw = m_visit.exitChoices.nextDraw;
    in.nextDrawDate = draw.date;
    in.appointmentTime = draw.time;
    // Filled just when the record brought an appointment along; nextDrawDate above is the date
    // chosen in this visit, and the two can differ.
    if (m_record.header.nextAppointment) {
        in.loadedNextAppointment = m_record.header.nextAppointment->date;
    }
    in.userFullName = m_patient.userFullName;
    in.today = today();
    return in;
}

TfrmHarlo& TfrmTolvane::EncounterDialog() const {
    return *m_harlo;
}

void TfrmTolvane::attachExitTab() {
    // The Exit tab writes its choices into m_visit by address, where the completion, the letters
    // and the note find them. The INR date is asked from the header when needed, since the outside
    // lab can change it.
    m_ui->tsExit->attach({&m_patient, &m_record, &m_visit.exitChoices, [this] { return today(); },
                          [this] { return m_ui->pnlTop->lastInrDateText(); }});
}

TNoteEditor& TfrmTolvane::NoteEditor() const {
    return *m_noteEditor;
}

void TfrmTolvane::attachNoteEditor() {
    TExitTab& exit = *m_ui->tsExit;
    m_noteEditor = new TNoteEditor(&exit);
    m_consultPanel = new TConsultPanel(&exit);
    exit.addDialogGroup(m_noteEditor);
    exit.addDialogGroup(m_consultPanel);
    // The editor gets these buttons to manage, while their clicks are connected separately below.
    m_noteEditor->setNoteButtons(exit.intakeNoteButton(), exit.interimNoteButton(),
                                 exit.dischargeNoteButton());
    m_noteEditor->setConsultPanel(m_consultPanel);
    connect(exit.intakeNoteButton(), &QPushButton::clicked, m_noteEditor,
            &TNoteEditor::btnIntakeNoteClick);
    connect(exit.interimNoteButton(), &QPushButton::clicked, m_noteEditor,
            &TNoteEditor::btnInterimNoteClick);
    connect(exit.dischargeNoteButton(), &QPushButton::clicked, m_noteEditor,
            &TNoteEditor::btnDCstartClick);

    NoteServices services;
    services.calls = &m_calls;
    // Inputs, settings and the encounter are functions rather than values. The clinic, the dosing
    // and the exit choices can change after this point, and a copy taken now would put old data
    // into the note.
    services.inputs = [this] { return noteInputs(); };
    services.settings = [this] {
        NoteSettings settings;
        // Without a configuration the titles and consult settings stay as NoteSettings starts
        // them. The clinic for no encounter comes from the visit and is filled in either way.
        if (m_record.config) {
            settings.startTitle = m_record.config->startNoteTitle;
            settings.interimTitle = m_record.config->interimNoteTitle;
            settings.dischargeTitle = m_record.config->dischargeNoteTitle;
            settings.consultSetting = m_record.config->consultSetting;
            settings.consultService = m_record.config->consultService;
        }
        settings.noEncounterClinic = m_visit.exitChoices.encounter.clinics.noEncounter;
        return settings;
    };
    services.subject = [this] {
        return NoteSubject{m_patient.patientNumber, m_patient.userNumber, m_patient.visitString};
    };
    services.visitTypeCode = [this] { return m_visit.exitChoices.encounter.visitTypeCode(); };
    services.doNotFileData = [this] { return m_visit.exitChoices.encounter.doNotFile; };
    services.encounter = [this] {
        const auto chosen = m_visit.exitChoices.encounter.noteEncounter();
        return NoteClinic{chosen.clinic, chosen.serviceCategory};
    };
    // The second argument says whether the visit groups are touched, not whether they are shown.
    // With false and false the letter and note controls are hidden and the visit groups stay as
    // they were; with false and true both are hidden.
    services.showExitPanels = [this](bool shown, bool visitGroups) {
        m_ui->tsExit->setLettNoteShown(shown);
        if (visitGroups) {
            m_ui->tsExit->setVisitGroupsShown(shown);
        }
    };
    services.placeEditor = [this](NotePlacement placement) {
        if (placement == NotePlacement::wholeTab) {
            m_ui->tsExit->showDialogGroupFullTab(m_noteEditor);
        } else {
            m_ui->tsExit->showDialogGroup(m_noteEditor);
        }
    };
    services.hideEditor = [this] { m_ui->tsExit->hideDialogGroup(m_noteEditor); };
    services.showConsultPanel = [this] { m_ui->tsExit->showDialogGroup(m_consultPanel); };
    services.dischargeNoteCreated = [this] { checkDischargedFromClinic(); };
    services.focusCompleteVisit = [this] { m_ui->tsExit->completeVisitButton()->setFocus(); };
    services.closeMainWindow = [this] { close(); };
    services.reportError = [this](const QString& message) {
        if (m_services.reportError) {
            m_services.reportError(message);
        }
    };
    m_noteEditor->setServices(std::move(services));
}

NoteInputs TfrmTolvane::noteInputs() const {
    NoteInputs in;
    // The name in the record stands in for a clinic without a configuration; when there is one,
    // its name replaces this.
    in.clinicName = m_record.clinicName;
    if (m_record.config) {
        in.clinicName = m_record.config->clinicName;
        in.autoPrimaryDiagnosis = m_record.config->autoPrimaryIndicationText;
    }
    in.indication = m_ui->pnlTop->indicationText();
    in.inrGoal = m_ui->pnlTop->goalText();
    in.lastInr = m_ui->pnlTop->lastInrText();
    in.hctValue = m_record.lastHct.value;
    in.hctDate = m_record.lastHct.date;
    in.hctIsHemoglobin = m_record.lastHct.hemoglobin;
    in.startDate = m_record.standing.startDate;
    in.risks = m_record.standing.risks.lines;
    in.includeRisks = m_record.standing.includeRisksInNote;
    // Both kinds of line break are taken as separators: "a\r\nb\nc" gives a, b and c. When no
    // letter has been printed, no instructions are passed to the note.
    if (m_visit.letter.instructionText) {
        // One item with its line breaks inside; the note writes each of its lines.
        in.letterInstructions =
            m_visit.letter.instructionText->split(QRegularExpression(QStringLiteral("\r?\n")));
    }
    in.includeInstructions = m_visit.letter.instructionsInNote;
    // A complication reaches the note while it is pending; otherwise its text is left as
    // NoteInputs starts it.
    if (m_visit.complication.pending()) {
        in.complicationText = m_visit.complication.text();
    }
    const DailyDosing& dosing = m_visit.newEntry.dosing;
    in.recordTotalWeeklyDose = m_visit.newEntry.recordTotalWeeklyDose;
    in.pillStrength = dosing.pillStrengthText;
    in.tablets = dosing.tablets;
    in.milligrams = dosing.milligrams;
    in.totalTablets = dosing.tabletTotal;
    in.totalMilligrams = dosing.milligramTotal;
    in.clinicChanged = m_record.clinicChanged;
    in.newPatient = m_patient.newPatient;
    in.protocolSuggestion = m_visit.protocolSuggestion.noteLine();
    return in;
}

void TfrmTolvane::checkDischargedFromClinic() {
    // The preferences page's own discharge tells the header and the Exit tab.
    m_prefTab->checkDischarged();
    // The record is brought into line with the page, and the applied values are worked out again
    // from it. Without the second step, m_record.applied would still describe a patient who is not
    // discharged.
    m_record.preferences.discharged = true;
    m_record.applied = ApplyPreferences(m_record.preferences);
}

QStringList TfrmTolvane::callRemote(const QString& procedure, const QStringList& literals) {
    m_calls.CallRemote(procedure, LiteralArgs(literals));
    return m_calls.Results();
}

void TfrmTolvane::reportError(const QString& message) const {
    // Without the service the message is dropped and the caller simply goes on, so this may be
    // used on the way out of the program.
    if (m_services.reportError) {
        m_services.reportError(message);
    }
}

QDate TfrmTolvane::today() const {
    // The date of the service takes precedence over the computer's. Since the tabs ask through a
    // function, a window left open past midnight gets the new date as soon as its source has it.
    return m_services.today ? m_services.today() : QDate::currentDate();
}

} // namespace tolvane
