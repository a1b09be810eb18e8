#pragma once

#include "flowsheet/model/demographics.h"
#include "flowsheet/model/preferences.h"
#include "flowsheet/record_session.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <array>
#include <memory>

namespace Ui {
class THeaderPanel;
}

namespace tolvane {

class LookupComboBox;

// The window header above every tab (pnlTop): who the patient is and how to reach them, the
// last INR coloured against the goal, and the indication, goal and clinic boxes with the two
// small boxes for a goal or an indication of one's own.
class THeaderPanel : public QFrame {
    Q_OBJECT
public:
    // The entries of the goal box; "other" opens the box for a goal of one's own.
    static inline const QStringList kGoalChoices{
        QStringLiteral("1.5-2.5"), QStringLiteral("2.0-3.0"), QStringLiteral("2.5-3.5"),
        QStringLiteral("other")};

    explicit THeaderPanel(QWidget* parent = nullptr);
    ~THeaderPanel() override;

    void attach(RecordSession session);

    // The load fills the header.
    void showPatient(const PatientContext& patient);
    void setClinics(const ClinicList& clinics);
    // Reads the clinic's configuration and indications and applies them; false when the
    // clinic has no parameters (the load goes on without them; a clinic chosen later then
    // drops every setting of the one before).
    bool ApplyClinicConfiguration();
    void showLastInr(const HeaderInr& inr);
    // The caption before the last INR: "Last INR:", or "Old INR:" for a historical entry.
    void setLastInrCaption(const QString& caption);
    void showContact(const ContactAddress& address, const Telephones& phones);
    // Goal and indication from the record header; the indication box selects the entry that
    // begins with the recorded text and runs its change.
    void showGoalAndIndication(const RecordHeader& header);
    // Record header piece 10: 0 standard, 1 complex, 2 inactive.
    void setComplexity(int complexity);
    void setComplexText(const QString& text);
    // "d/c from clinic" checked shows "Inactive Patient"; unchecked hides "Complex Patient".
    void showDischarged(bool discharged);
    void setAgreementText(const QString& text);
    // "Incomplete Entry": a visit saved unfinished is resumed.
    void showIncompleteEntry();
    // What Apply of the preferences made of the header texts.
    void showApplied(const AppliedPreferences& applied);
    // The items a new patient must fill in: yellow, with "* " in front of their captions.
    void markRequired();
    // The header's texts become tab stops (for a screen reader).
    void makeTextsTabStops();
    // INR colouring of the last-INR panel against the goal.
    void ColourLastInr();

    QString goalText() const;
    QString indicationText() const;
    QString lastInrText() const;
    QString lastInrDateText() const;
    // The official address as shown: the three street lines and the city line.
    std::array<QString, 4> addressTexts() const;
    QString homePhoneText() const;
    QString workPhoneText() const;
    QString clinicText() const;
    void focusClinic();

    // Handlers of the header's controls.
    void cbxINRGoalChange();
    void cbxINRGoalCloseUp();
    void cbxINRGoalExit();
    void cbxIndicChange();
    void cbxIndicExit();
    void cbxSiteChange();
    void cbxSiteExit();
    void btnNGOKClick();
    void btnNGCloseClick();
    void btnNIOKClick();
    void btnNICloseClick();

Q_SIGNALS:
    // The user changed the goal (the chart follows, percent in goal no longer applies).
    void goalChangedByUser(const QString& goal);
    // The primary ICD-9 code of the encounter group.
    void primaryIcd9Changed(const QString& code);
    // The clinic configuration was applied (again), or dropped for a clinic without
    // parameters: the tabs take their settings from the record's configuration.
    void clinicConfigurationApplied();
    // The user picked another clinic and its configuration is in place.
    void clinicChosen();
    // A click in the goal or indication box: the window need no longer stay on top.
    void normalLevelWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The indication captions and list for the configuration held (none: a clinic without
    // parameters); the tabs are told to take their settings from it.
    void showClinicSettings();
    void readIndications();
    void setPrimaryIcd9(const QString& code);
    void showOwnBox(QWidget* box, QWidget* first);
    void closeOwnBox(QWidget* box, QWidget* focus);
    void onFocusChanged(QWidget* old, QWidget* now);
    bool onKeyInIndication(QKeyEvent* event);
    void setPanelColours(const QColor& background, const QColor& text);
    QDate today() const;

    std::unique_ptr<Ui::THeaderPanel> const m_ui;
    RecordSession m_session;
};

// The yellow of a control a new patient must fill in.
inline const QColor kRequiredColour(255, 255, 160);
// A control to fill in: yellow, and "* " in front of its caption (once).
void MarkRequired(QWidget* control, QWidget* label);
// A key typed into a box that already holds 29 characters or more: "Reached character limit"
// with the caption, and the text cut to its first 30 characters before the key takes effect.
void WarnAtCharacterLimit(QLineEdit& box, const QKeyEvent& key, const QString& caption);

} // namespace tolvane
