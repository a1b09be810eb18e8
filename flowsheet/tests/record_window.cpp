/*
 * Builds the main window for one demo patient against a loopback port and runs its whole load
 * inside the constructor, so a test starts with the outcome already in `ended`. The call layer
 * comes first, with the registry folders pointed at a temporary directory, and the window then
 * works through it. The destructor takes both down in reverse and resets the folders, a static
 * setting that outlives any one window.
 */
#include "record_window.h"

#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "common/call_layer.h"
#include "logged_procedures.h"

namespace tolvane::testing {

namespace {

// The program's call layer aimed at the site, with the registry in the test's own folder.
std::unique_ptr<CallLayer> CallsTo(int port, const QString& patientNumber, const QString& codes,
                                   const QTemporaryDir& registry) {
    broker::RegistryStore::setFolders(registry.filePath("lm"), registry.filePath("cu"));
    auto calls = std::make_unique<CallLayer>(
        QStringList{"S=127.0.0.1", "P=" + QString::number(port), "D=" + patientNumber});
    calls->setBrokerSetup([codes](broker::TCCOWQZKBroker& b) { b.setSilentCodes(codes); });
    return calls;
}

} // namespace

RecordWindow::RecordWindow(const DemoSite& site, const QString& patientNumber, const QString& codes)
    : RecordWindow(site.port(), patientNumber, codes) {}

// Members initialise in the header's order, not this list's: m_registry must exist before CallsTo
// takes its paths, and window before the pointers and references read from it.
RecordWindow::RecordWindow(int port, const QString& patientNumber, const QString& codes)
    : m_calls(CallsTo(port, patientNumber, codes, m_registry)),
      window(std::make_unique<TfrmTolvane>(*m_calls,
                                           [this] {
                                               MainWindowServices services;
                                               services.today = [] { return kDemoToday; };
                                               services.endProgram = [this] { ++programEnds; };
                                               services.reportError = [this](const QString& m) {
                                                   reports << m;
                                               };
                                               services.reportError = [this](const QString& e) {
                                                   errors.append(e);
                                               };
                                               return services;
                                           }())),
      header(&window->Header()), dem(&window->Demographics()), patient(window->Patient()),
      record(window->Record()) {
    window->resize(1180, 860);
    // Called in the body because the service callbacks write to errors and programEnds, which are
    // initialised only after window.
    if (!window->FormCreate()) {
        ended = Ended::recordInUse;
    } else if (window->LoadStage() < TfrmTolvane::kStageClinicListRead) {
        ended = Ended::noClinics;
    }
}

RecordWindow::~RecordWindow() {
    // The window was given *m_calls, so it goes first; both are gone before the folders change.
    window.reset();
    m_calls.reset();
    broker::RegistryStore::setFolders({}, {});
}

QStringList RecordWindow::procedures(int from) const {
    return LoggedProcedures(*m_calls, from);
}

int RecordWindow::callCount() const {
    return m_calls->CallLogCount();
}

} // namespace tolvane::testing
