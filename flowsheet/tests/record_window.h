#pragma once

#include "demo_site.h"
#include "flowsheet/demographics_tab.h"
#include "flowsheet/header_panel.h"
#include "flowsheet/model/patient_context.h"
#include "flowsheet/model/patient_record.h"
#include "flowsheet/record_load.h"

#include <QWidget>
#include <memory>

namespace tolvane::testing {

// The header above the Demographics tab, loaded for one demo patient the way the main window's
// creation loads them: patient and user, then the record load's steps in their order.
class RecordWindow {
public:
    enum class Ended { no, noClinics, recordInUse };

    RecordWindow(SiteSession& site, const QString& patientNumber);

    QWidget window;
    THeaderPanel* header;
    TDemographicsTab* dem;
    PatientContext patient;
    PatientRecord record;
    std::unique_ptr<RecordLoad> load;
    Ended ended = Ended::no;

    template <typename T> T* find(const char* name) const {
        return window.findChild<T*>(QString::fromLatin1(name));
    }

private:
    void run(SiteSession& site, const QString& patientNumber);
};

} // namespace tolvane::testing
