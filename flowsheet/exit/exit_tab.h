#pragma once

#include "flowsheet/model/exit_choices.h"
#include "flowsheet/model/patient_context.h"
#include "flowsheet/model/patient_record.h"

#include <QDate>
#include <QTime>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;

namespace Ui {
class TExitTab;
}

namespace tolvane {

// What the Exit tab works on: the run's patient, the record the main window holds (the tab
// writes only the primary ICD-9 code into it), the tab's part of the visit, today, and the
// header's INR date as it stands (the quick buttons count from it).
struct ExitTabSession {
    const PatientContext* patient = nullptr;
    PatientRecord* record = nullptr;
    ExitChoices* choices = nullptr;
    std::function<QDate()> today;
    std::function<QString()> headerInrDate;
};

// The Exit tab (tsExit): the next draw date and the lab orders, the encounter group, the
// buttons of the progress notes and letters with the area their dialogs open in, and the
// buttons that end the visit.
class TExitTab : public QWidget {
    Q_OBJECT
public:
    explicit TExitTab(QWidget* parent = nullptr);
    ~TExitTab() override;

    void attach(ExitTabSession session);

    // ---- The load and the clinic
    // The clinic configuration held in the record, applied at load and after a change of
    // clinic: encounter filing, the orderable tests, appointment times, the ICD-9 caption.
    void applyClinicConfiguration();
    // The record's next appointment (a new patient's: the visit date) and its discharge.
    void showRecord();
    // Without a loaded next appointment there is no missed appointment to write about.
    void disableMissedAppointmentLetter();
    // The primary ICD-9 code the indication box chose.
    void showPrimaryIcd9(const QString& code);

    // ---- What other tabs change here (the main window connects them)
    // An accepted historical entry files no encounter and cannot be saved unfinished; dropping
    // it restores the encounter group (unless the clinic files no encounters).
    void setHistoricalEntry(bool historical);
    // An accepted outside INR: no local INR draw.
    void outsideInrAccepted();
    // "d/c from clinic": no next draw, no orders; undone, the loaded appointment comes back.
    void setDischarged(bool discharged);
    // The draw-day restriction of the preferences: "Do NOT draw on:" with the days as words.
    // The days themselves are read from the record when a date is checked.
    void showNoDrawDays(const QString& daysText);
    void hideNoDrawDays();
    // A temporary save files nothing for the encounter.
    void checkDoNotFile();
    // A temporary save draws today.
    void setNextDrawDate(QDate date);
    // Until the completion connects them, "&Temp Save" and "&Complete visit" stay disabled.
    void setCompletionButtonsEnabled(bool enabled);

    // ---- The buttons others connect: the notes, the letters and the completion.
    QPushButton* intakeNoteButton() const;
    QPushButton* interimNoteButton() const;
    QPushButton* dischargeNoteButton() const;
    QPushButton* missedAppointmentButton() const;
    QPushButton* completedVisitButton() const;
    QPushButton* tempSaveButton() const;
    QPushButton* completeVisitButton() const;

    // ---- The lower dialog area, where the note and letter groups open one at a time. A group
    // is added once, hidden; showing one hides the others.
    QWidget* dialogArea() const;
    void addDialogGroup(QWidget* group);
    void showDialogGroup(QWidget* group);
    // The group takes the whole tab (the start and interim notes): everything else on the tab
    // steps aside until the group is hidden again.
    void showDialogGroupFullTab(QWidget* group);
    // Hides the group; a group that took the whole tab goes back to the lower area.
    void hideDialogGroup(QWidget* group);
    // The group shown in the dialog area or over the whole tab; nullptr when none is.
    QWidget* shownDialogGroup() const;

    // The panel of note and letter buttons (pnlLettNote).
    void setLettNoteShown(bool shown);
    bool lettNoteShown() const;
    // "Return for INR Draw" (which stays hidden for a discharged patient), "Labs", the encounter
    // group, "&Temp Save" and "&Complete visit": hidden while a note takes the tab.
    void setVisitGroupsShown(bool shown);
    bool visitGroupsShown() const { return m_visitGroupsShown; }

    // ---- Handlers of the tab's controls.
    // Leaving the date picker: the draw-day check; a date that may not stay is reset.
    void dtpNextAppExit();
    void btnPlusClick(QObject* sender);
    void dtpAppTimeChange();
    void edtICD9Exit();
    QTime lastAcceptedTime() const { return m_lastAcceptedTime; }

private:
    // Runs the check on the picker's date (moving it off a weekend); warns on a no-draw day.
    bool drawDayCheck();
    void readVisitType();
    void updateEnabled();
    void updateVisibility();
    void setNextDrawFromAppointment();
    QDate today() const;
    ExitChoices& choices() const { return *m_session.choices; }

    std::unique_ptr<Ui::TExitTab> const m_ui;
    ExitTabSession m_session;
    QWidget* m_fullTabGroup = nullptr;
    bool m_visitGroupsShown = true;
    bool m_discharged = false;
    bool m_historical = false;
    bool m_encounterFiling = true;
    bool m_completionButtons = false;
    // The clinic's orderable tests; both orderable until a configuration says otherwise.
    bool m_inrOrderable = true;
    bool m_cbcOrderable = true;
    bool m_appointmentTimes = false;
    QTime m_lastAcceptedTime{0, 0};
    bool m_checkingDate = false; // the draw-day warning is open
    bool m_checkingIcd9 = false;
    bool m_settingTime = false;  // the program is setting the time picker
};

} // namespace tolvane
