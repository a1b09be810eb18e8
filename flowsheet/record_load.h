#pragma once

#include "flowsheet/model/history.h"
#include "flowsheet/model/patient_context.h"
#include "flowsheet/record_session.h"

namespace tolvane {

class THeaderPanel;
class TDemographicsTab;

// The header and the Demographics tab follow each other: a goal chosen in the header is the
// chart's goal, and so on.
void LinkHeaderAndDemographics(THeaderPanel& header, TDemographicsTab& dem);

// The record load's steps for the header and the Demographics tab, in the order the main
// window's creation runs them: the clinic and its configuration, the laboratory values and
// contact data, the record, and the figures. Each step reads from the server and fills the
// controls and the record the window holds.
class RecordLoad {
public:
    RecordLoad(RecordSession session, THeaderPanel& header, TDemographicsTab& dem);

    // "TOLVSET GETCLINS". False when no clinic has parameters: the load stops there.
    bool readClinicList();
    // "TOLVSET GET" and "TOLVSET INDICS" for the patient's clinic.
    void applyClinicConfiguration();
    // "TOLV HCT", "TOLV INR", "TOLV3 PTADR", "TOLV3 PTFONE".
    void readLabValuesAndContacts();
    // "TOLV1 ACDATA" applied from its last line to its first; the lock piece is returned for
    // the lock test.
    RecordLock readRecord();
    // With persons in the record, they may take messages.
    void allowPersonsMessages();
    // A patient not yet in the file: required items marked, instructions shown.
    void setUpNewPatient();
    void buildSalutation();
    // "TOLV1 OUTINR" with the history's recent INR text, then "TOLV1 PCGOAL" and the time in
    // range, measured against the goals of the history's entries.
    void readOutsideInrsAndPercentInGoal(const History& history);
    // "TOLV2 SHOWRATE".
    void readShowRate();
    // The last INR coloured against the goal, when there is one.
    void colourLastInr();
    // With a screen reader, the header's and the tab's texts become tab stops.
    void makeTextsTabStops();

private:
    void applyRecordHeader(const RecordHeader& header);
    void applyPreferences();
    QDate today() const;

    RecordSession m_session;
    THeaderPanel& m_header;
    TDemographicsTab& m_dem;
};

} // namespace tolvane
