#pragma once

#include "demo_site.h"
#include "flowsheet/demographics_tab.h"
#include "flowsheet/header_panel.h"
#include "flowsheet/main_window.h"

#include <QTemporaryDir>
#include <memory>

namespace tolvane {
class CallLayer;
}

namespace tolvane::testing {

// The main window created for one demo patient, signed on without the sign-on window: its
// creation handler runs the whole load against the site.
class RecordWindow {
public:
    enum class Ended { no, noClinics, recordInUse };

    RecordWindow(const DemoSite& site, const QString& patientNumber,
                 const QString& codes = kNovakCodes);
    // The same against whatever listens on the loopback port (a proxy, a scripted server).
    RecordWindow(int port, const QString& patientNumber, const QString& codes = kNovakCodes);
    ~RecordWindow();

    template <typename T> T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // The procedures the window called, in order, from the n-th call on.
    QStringList procedures(int from = 0) const;
    int callCount() const;

private:
    QTemporaryDir m_registry;
    std::unique_ptr<CallLayer> m_calls;

public:
    std::unique_ptr<TfrmTolvane> window;
    THeaderPanel* header;
    TDemographicsTab* dem;
    const PatientContext& patient;
    const PatientRecord& record;
    Ended ended = Ended::no;
    int programEnds = 0;
    // The general error reports the window made.
    QStringList reports;
    // What the window gave to the general error report.
    QStringList errors;
};

} // namespace tolvane::testing
