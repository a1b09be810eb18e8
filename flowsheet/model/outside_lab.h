#pragma once

#include "demographics.h"

#include <QDate>
#include <QString>
#include <optional>

// An INR or hematocrit drawn at an outside lab, as the "Enter Outside Lab Data" page takes it,
// and what its OK does with the header's INR and HCT. Nothing is filed from the page; the
// completion reads this. No widgets.
namespace tolvane {

class EntryLine;

// The fee basis of the patient's outside labs ("TOLV1 ADDTOP" files it back).
enum class FeeBasis { none = 0, primary = 1, secondary = 2 };

// The boxes of the page: edtLoc, edtLPhone, edtLFax, edtNewInr, edtNewHCT (texts as typed:
// "2.4", ">8.0") and dtpINR, the day the outside lab drew.
struct OutsideLabFields {
    QString location;
    QString phone;
    QString fax;
    QString inr;
    QString hct;
    QDate date;
};

struct OutsideLab {
    // The location, phone and fax come from the history's last entry at load (the location
    // only when it is not the hospital's own lab) and the date is the visit date; then every
    // field is as the page's OK took it. Cancel clears the INR, location, phone and fax.
    OutsideLabFields fields;
    // Set by the first OK that is not refused; never cleared during the visit.
    bool accepted = false;
    // The visit files a past INR: no encounter data, no temporary save.
    bool historical = false;
    // An accepted outside INR is the newest: "Order Local &INR draw" is to be unchecked.
    bool localInrOrderDropped = false;
    // The header's INR as it was before the first outside INR was accepted.
    std::optional<HeaderInr> headerBefore;
    FeeBasis feeBasis = FeeBasis::none;
    QDate feeBasisExpiration;      // dtpExp
    QDate standingOrderExpiration; // dtpLAB: loaded, never shown, not filed
};

// The outside-lab boxes of the last entry: phone and fax always, the location only when it is
// not the hospital's own lab.
void TakeLastEntryLab(OutsideLab& lab, const EntryLine& lastEntry);
// The location box names a lab other than the hospital's own: the outside-lab page comes first.
bool NamesOutsideLab(const QString& location);

// Which box a refusal is about, for the focus.
enum class OutsideLabBox { location, phone, fax, inr, hct, date };

struct OutsideLabRefusal {
    QString text;
    QString caption;
    OutsideLabBox box = OutsideLabBox::location;
    bool operator==(const OutsideLabRefusal&) const = default;
};

// What the window shows when the page's OK runs.
struct OutsideLabView {
    HeaderInr headerInr;          // the header's INR now
    QString headerHctDate;        // the header's HCT date
    bool tempSaveResumed = false; // the record resumes a temporary save
    QDate today;
};

// What OK does, up to the newer-HCT question.
struct OutsideLabAcceptance {
    // The boxes cannot be taken; nothing else applies and nothing changes.
    std::optional<OutsideLabRefusal> refusal;
    // The boxes as OK takes them: trimmed, the INR and HCT with "." as decimal separator.
    OutsideLabFields taken;
    // What the header's INR becomes; nothing: it stays.
    std::optional<HeaderInr> headerInr;
    // The header's INR to remember as it was before the first outside INR.
    std::optional<HeaderInr> remember;
    // The outside INR is older than the one on record: "Add as historical entry?".
    bool askHistorical = false;
    bool dropLocalInrOrder = false;
    // The outside HCT is older than the header's: "Newer HCT Available".
    bool askNewerHct = false;
};

// The highest INR and HCT that can be meant; more is a typing error.
inline constexpr double kHighestInr = 20;
inline constexpr double kHighestHct = 100;

// boxes: as the user left them when pressing OK.
OutsideLabAcceptance AcceptOutsideLab(const OutsideLabFields& boxes, const OutsideLab& lab,
                                      const OutsideLabView& view);

// Why an INR as typed cannot be taken ("2.4", ">8.0" and "<1.0" can); nothing when it can.
std::optional<QString> InrProblem(const QString& text, const QString& boxName);
// Why an HCT as typed cannot be taken; nothing when it can.
std::optional<QString> HctProblem(const QString& text, const QString& boxName);

} // namespace tolvane
