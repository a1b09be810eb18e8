#pragma once

#include "flowsheet/entry/entry_services.h"
#include "flowsheet/model/daily_dosing.h"
#include "flowsheet/model/nomogram.h"

#include <QWidget>
#include <array>
#include <memory>

namespace Ui {
class NewEntryTab;
}

class QLineEdit;

namespace tolvane {

class EntryLine;
class ProtocolSuggestionPanel;
struct Visit;

// The sub-tab "New Flow Sheet Entry" (tsNewFSEntry): the dosing of the coming week in tablets
// and milligrams with its totals and pill strength, and the entry panel with the INR, the
// patient notice and the comments. It writes the visit's new entry and visit code; nothing is
// filed from here.
class NewEntryTab : public QWidget {
    Q_OBJECT
public:
    explicit NewEntryTab(QWidget* parent = nullptr);
    ~NewEntryTab() override;

    // The visit the page fills (its new entry and visit code) must outlive the page.
    void attach(Visit& visit, EntryServices services);

    // The record load's hand-over: the initial dosing from the history's last entry, or a new
    // patient's suggestion (total weekly dose not recorded, pill strength marked required).
    void startFromLastEntry(const EntryLine& lastEntry, double clinicDefault);
    void startNewPatient(double clinicDefault);
    // Another clinic was chosen (its default pill strength may apply to a new patient).
    void clinicChosen(double clinicDefault);
    // "Takes AM meds" beside the dosing.
    void showMorningMeds(bool shown);
    // With a screen reader: the dosing boxes day by day, the totals and the weekly dose label
    // become tab stops.
    void makeTextsTabStops();
    // A visit saved unfinished is resumed: "Flow Sheet Entry in Progress:", "&Update", and
    // the entry's comments and notice back in their boxes.
    void resumeEntry(const QStringList& comments, const QString& notice);
    // The daily dosing is open for a change (its button offers "&OK").
    bool dailyDosingOpen() const;
    // The clinic's dose-change protocol read again, for the clinic whose configuration now
    // holds (none without one); a server that does not offer it is not asked again.
    void readClinicNomogram();
    // The protocol suggestion made again from the header's INR, the goal and the dosing.
    void refreshSuggestion();

    // Handlers of the page's controls.
    void btnNEntryClick(); // the summary refresh ("&Update")
    void btnDDClick();
    void btnCanDoseClick();
    void edtPSExit();
    void btnNoINRClick();
    void btnMissedApptClick();
    void btnCloseClick();
    void btnCanEntClick();

    QLineEdit* dayBox(DosingRow row, int day) const;

Q_SIGNALS:
    // OK of the entry panel took the entry: the window shows the page that comes next.
    void entryAccepted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dayEdited(DosingRow row, int day, const QString& text);
    void dayLeft(DosingRow row, int day);
    // The boxes, captions and buttons as the dosing now stands.
    void showDosing();
    void showEntryInr(const HeaderInr& inr);
    void clearInr();
    void undoClearInr();
    void tellProblem(const DosingProblem& problem);
    void commentsChanged();
    QDate today() const;

    std::unique_ptr<Ui::NewEntryTab> const m_ui;
    std::array<QLineEdit*, kDaysOfWeek> m_tabletBoxes{};
    std::array<QLineEdit*, kDaysOfWeek> m_milligramBoxes{};
    Visit* m_visit = nullptr;
    std::unique_ptr<DosingRules> m_rules;
    EntryServices m_services;
    bool m_showingDosing = false;
    ProtocolSuggestionPanel* m_suggestion = nullptr;
    NomogramTable m_nomogram;
    bool m_serverLacksNomogram = false;
    // The date of the history's last entry, whose dose may already answer the header's INR.
    QString m_lastEntryDate;
};

} // namespace tolvane
