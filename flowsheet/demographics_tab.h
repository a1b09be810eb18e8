#pragma once

#include "flowsheet/model/demographics.h"
#include "flowsheet/record_session.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TDemographicsTab;
}

namespace tolvane {

class TInrChart;

// The Demographics tab (tsDem): percent in goal with the time in therapeutic range, show rate,
// last HCT, the INR chart and the patient's reminder; for a new patient, instructions instead.
class TDemographicsTab : public QWidget {
    Q_OBJECT
public:
    // The new-patient instructions, line by line (the empty lines belong to the text).
    static const QStringList kNewPatientInstructions;

    explicit TDemographicsTab(QWidget* parent = nullptr);
    ~TDemographicsTab() override;

    void attach(RecordSession session);
    TInrChart* chart() const;

    // The load fills the tab.
    void showHct(const LastHct& hct);
    // The last HCT's date as shown (lblHCTdate).
    QString hctDateText() const;
    // The chart from the record's local and outside INRs.
    void showChart();
    // The goal the chart shows (title and band).
    void setGoal(const QString& goal);
    // The user changed the goal: percent in goal was figured against the old one.
    void goalChangedByUser(const QString& goal);
    // "TOLV1 PCGOAL" for the scope the group shows (stable visits at load); the time in range
    // follows the same scope.
    void readPercentInGoal();
    void showShowRate(const ShowRate& rate);
    // The reminder lines and date of the record.
    void showReminder();
    // The lines of the reminder text as they stand.
    QStringList reminderLines() const;
    void setUpNewPatient();
    // Flips the reminder button, the chart and the three figure groups in and out of view.
    void ToggleDemVisible();
    void makeTextsTabStops();
    // At activation: a reminder that is due is shown, once per run.
    void ShowDueReminder();
    QString ttrText() const;

    // Handlers of the tab's controls.
    void btnSwitchClick();
    void btnRemindClick();
    void btnRemCanClick();
    void btnRemOKClick();
    void btnRemClearClick();
    void btnCloseInstrClick();

Q_SIGNALS:
    // The reminder was filed and the user chose to leave: the main window closes.
    void exitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTtr();
    void onFocusChanged(QWidget* old, QWidget* now);
    QDate today() const;

    std::unique_ptr<Ui::TDemographicsTab> const m_ui;
    RecordSession m_session;
    PercentInGoalScope m_scope;
};

} // namespace tolvane
