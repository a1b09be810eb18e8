#include "record_window.h"

#include <QVBoxLayout>

namespace tolvane::testing {

RecordWindow::RecordWindow(SiteSession& site, const QString& patientNumber)
    : header(new THeaderPanel(&window)), dem(new TDemographicsTab(&window)) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(header);
    layout->addWidget(dem, 1);
    window.resize(1180, 760);
    LinkHeaderAndDemographics(*header, *dem);
    run(site, patientNumber);
}

void RecordWindow::run(SiteSession& site, const QString& patientNumber) {
    patient = *ReadPatientLine(site.call("TOLV PATIENT", {patientNumber}));
    patient.newPatient = ReadPatientCheck(site.call("TOLV1 PTCHECK", {patient.patientNumber})) ==
                         PatientCheck::notInFile;
    ReadProviderLine(site.call("TOLV PROVIDER"), patient);
    header->showPatient(patient);

    load = std::make_unique<RecordLoad>(
        RecordSession{&patient, &record, site.remoteCall(), [] { return kDemoToday; }}, *header,
        *dem);
    if (!load->readClinicList()) {
        ended = Ended::noClinics;
        return;
    }
    load->applyClinicConfiguration();
    load->readLabValuesAndContacts();
    if (!patient.newPatient) {
        if (load->readRecord().inUse) {
            ended = Ended::recordInUse;
            return;
        }
        site.call("TOLV1 LOCK", {patient.patientNumber + '^' + patient.userNumber});
        load->allowPersonsMessages();
        // The history is the flowsheet's; its recent INR text is what the outside INRs need.
        record.history =
            History::Load(site.call("TOLV1 FLOWTT", {patient.patientNumber}), kDemoToday);
    } else {
        load->setUpNewPatient();
    }
    load->buildSalutation();
    load->readOutsideInrsAndPercentInGoal();
    load->readShowRate();
    load->colourLastInr();
    load->makeTextsTabStops();
}

} // namespace tolvane::testing
