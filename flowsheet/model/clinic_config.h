#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The clinics that have anticoagulation parameters, one clinic's configuration, and the
// indications a clinician may choose from, read from their server answers.
namespace tolvane {

// The clinic lines of "TOLVSET GETCLINS" (clinic name ^ clinic key), the status line removed.
struct ClinicList {
    bool noParameters = false; // status "0": no clinic has parameters
    QStringList clinics;       // whole lines, kept as the list entries' values

    // The key of the only clinic, when exactly one is listed.
    std::optional<QString> singleClinicKey() const;
    // The index of the clinic whose name (piece 1) is name; -1 when none.
    int indexOfName(const QString& name) const;
};
ClinicList ReadClinicList(const QStringList& answer);

// The clinic's orderable lab tests; an empty text means the test cannot be ordered.
struct OrderableItems {
    QString inrTest;
    QString cbcTest;
    bool hasInrTest() const { return !inrTest.isEmpty(); }
    bool hasCbcTest() const { return !cbcTest.isEmpty(); }
};

// The settings of "TOLVSET GET", every piece the program reads.
struct ClinicConfig {
    // line 1
    QString clinicName;
    QString startNoteTitle;
    QString interimNoteTitle;
    QString dischargeNoteTitle;
    QString visitTypeSimplePhone;
    QString visitTypeSubsequentOffice;
    QString visitTypeComplexPhone;
    QString visitTypeOrientation;
    QString visitTypeInitialOffice;
    int consultSetting = 999;
    QString encounterFiling; // "1": encounter data may be filed
    QString visitTypeLetter;
    QStringList clinicAddress; // three lines for letters
    // line 2
    QString signerName;
    QString signerTitle;
    QString letterClinicName;
    QString clinicPhone;
    QString clinicFax;
    QString letterHeading;
    double defaultPillStrength = 5;
    QString appointmentTimeMode = QStringLiteral("0");
    QString tollFreePhone;
    // line 3
    QString inPersonClinic;
    QString telephoneClinic;
    QString noEncounterClinic;
    // Nothing when the piece is empty: the order boxes are then left as they are.
    std::optional<OrderableItems> orderableItems;
    QString encounterValue;
    QString consultService;
    QString reportFolder;
    QString autoPrimaryIndicationCode;
    QString autoPrimaryIndicationText;

    bool encounterFilingAllowed() const { return encounterFiling == QLatin1String("1"); }
    bool appointmentTimesShown() const { return appointmentTimeMode == QLatin1String("1"); }
    bool hasAutoPrimaryIndication() const { return !autoPrimaryIndicationCode.isEmpty(); }
};

// The clinic pill strength used when the configuration gives none that can be used.
inline constexpr double kDefaultPillStrength = 5;

// Nothing when line 1 is "0" (or the answer is empty): the clinic has no parameters.
std::optional<ClinicConfig> ReadClinicConfig(const QStringList& answer);

// The entries of the indication box (text ^ code), without the clinic's automatic primary
// indication and with "Other" last. Nothing when line 1 is "0": the parameter is broken.
std::optional<QStringList> ReadIndicationList(const QStringList& answer,
                                              const QString& autoPrimaryIndicationCode);
// The first entry whose text (piece 1) begins with text, letter case ignored; -1 when none.
int FindIndication(const QStringList& entries, const QString& text);

} // namespace tolvane
