#pragma once

#include "flowsheet/model/preferences.h"
#include "flowsheet/record_session.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TPreferencesTab;
}

namespace tolvane {

class TBridgeCommentDlg;

// The tab "Pt Preferences" (tsUp): the patient's standing data that is not part of one visit
// (contact permissions, morning medication, signed agreement, complexity, no-draw days,
// bridging, special instructions and risks, the treatment dates and discharge). "Apply" takes
// them into the record the main window holds and shows them in the header; the visit's
// completion files them from there.
//
// The signals tell the rest of the window what the user changed; what the load set is in the
// record (PatientRecord::preferences, applied, standing and noDrawDays).
class TPreferencesTab : public QWidget {
    Q_OBJECT
public:
    explicit TPreferencesTab(QWidget* parent = nullptr);
    ~TPreferencesTab() override;

    void attach(RecordSession session);

    // At load, after the record: its values on the page (the load has applied them already);
    // for a new patient the items to fill in are marked.
    void showRecord();
    // At the end of the load: the bridging dialog can be opened from now on, holding the
    // loaded bridging comments. It is made when it is first asked for.
    void createBridgeCommentDialog(QWidget* parent);
    // The bridging dialog; nullptr before the load has ended.
    TBridgeCommentDlg* bridgeCommentDialog();

    // "&Apply". False, after telling the user and focusing the box, when a box holds what
    // cannot be filed; nothing is taken then.
    bool btnCUpdateClick();
    // Leaving the tab applies the choices; false keeps the user on the tab.
    bool tsUpExit() { return btnCUpdateClick(); }
    // "&Save/Exit": the visit completion files the record alone from it.
    QPushButton* saveExitButton() const;

    // Handlers of the tab's controls.
    void ckbPmsgClick(bool checked);
    void ckbRestrictClick(bool checked);
    void btnROKClick();
    void btnRCanClick();
    void ckbBridgingClick(bool checked);
    void ckbBridgeCommentsClick(bool checked);
    void ckbDCClick(bool checked);
    // A discharge note was filed: "d/c from clinic" is checked as if the user had clicked it.
    void checkDischarged();

Q_SIGNALS:
    // Apply ran: the header shows what it made of the choices.
    void preferencesApplied(const AppliedPreferences& applied);
    // Apply ran: "Takes AM meds" is shown in the dosing group while this is true.
    void amMedsChanged(bool takesAmMeds);
    // "d/c from clinic" was checked or unchecked: the header, the next draw and the lab orders
    // follow.
    void dischargeChanged(bool discharged);
    // The restriction panel's OK: the Exit tab shows "Do NOT draw on:" with the days as words
    // ("Mon Thurs"); PatientRecord::noDrawDays holds them as digits too.
    void noDrawDaysChanged(const QString& label);
    // The restriction panel's X: the Exit tab hides "Do NOT draw on:".
    void drawRestrictionClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page as it stands, without checking it.
    PreferenceChoices typedChoices() const;
    StandingData typedStanding() const;
    QLineEdit* boxOf(StandingBox box) const;
    // "No draws on:" Monday to Friday.
    std::array<QCheckBox*, 5> dayBoxes() const;
    std::array<bool, 5> checkedDays() const;
    QWidget* focusTargetOf(StandingBox box) const;
    // The focus left a box that must not be left empty.
    void boxExit(StandingBox box);
    // Enabled or disabled as discharge wants them; the texts are left alone.
    void showDischargeState(bool discharged);
    void uncheckComplexity();
    void setStopDateEditable(bool editable);
    QDate today() const;
    bool newPatient() const;

    std::unique_ptr<Ui::TPreferencesTab> const m_ui;
    RecordSession m_session;
    QWidget* m_bridgeParent = nullptr; // known once the load has ended
    TBridgeCommentDlg* m_bridgeDialog = nullptr;
    // The standing data as loaded: what is sent back as it was is not checked again.
    StandingData m_loaded;
    QStringList m_loadedBridging; // "the loaded bridging comments", changed by View/Edit's OK
    // The edited marks of the three memos; set by any change of their text.
    bool m_instructionsEdited = false;
    bool m_risksEdited = false;
    bool m_personsEdited = false;
};

} // namespace tolvane
