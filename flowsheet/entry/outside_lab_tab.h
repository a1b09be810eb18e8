#pragma once

#include "flowsheet/entry/entry_services.h"
#include "flowsheet/model/outside_lab.h"

#include <QWidget>
#include <memory>

namespace Ui {
class OutsideLabTab;
}

namespace tolvane {

class EntryLine;
struct RecordHeader;
struct Visit;

// The sub-tab "Enter Outside Lab Data" (tsOLD): an INR and/or HCT drawn at an outside lab with
// its date, location, phone and fax. OK makes an outside INR the INR of the visit, or, when it
// is older than the one on record, offers to file the visit as a historical entry. It writes
// the visit's outside lab; nothing is filed from here.
class OutsideLabTab : public QWidget {
    Q_OBJECT
public:
    explicit OutsideLabTab(QWidget* parent = nullptr);
    ~OutsideLabTab() override;

    // The visit the page fills (its outside lab) must outlive the page.
    void attach(Visit& visit, EntryServices services);

    // The record load's hand-over: the lab date is the visit date; the last entry's lab; the
    // record's fee basis and dates.
    void setLabDate(QDate date);
    void takeLastEntry(const EntryLine& lastEntry);
    void takeRecordHeader(const RecordHeader& header);
    // A visit saved unfinished with an outside lab is resumed: its lab, and its INR with the
    // date when it had one, back in the boxes (to be accepted again with OK).
    void resumeLab(const QString& location, const QString& phone, const QString& fax,
                   const std::optional<QString>& inr, QDate date);

    // The location box as it stands: a lab other than the hospital's own brings this page first.
    QString locationText() const;

    // Handlers of the page's controls.
    void btnINRCloseClick();
    void btnCancelClick();
    void btnYHxClick();
    void btnNHxClick();
    void rbFeeClick();

Q_SIGNALS:
    // OK took the lab data and asks nothing more: the window shows the page that comes next.
    void labDataAccepted();
    // The page asks the window for another sub-tab.
    void pageWanted(EntryPage page);
    // The visit became (true) or is no longer (false) a historical entry: encounter data and
    // the temporary save are off while it is one ("Do not file data for this visit").
    void historicalEntryChanged(bool historical);
    // An accepted outside INR is the newest: "Order Local &INR draw" is unchecked.
    void outsideInrAccepted();

private:
    OutsideLabFields boxes() const;
    void focusBox(OutsideLabBox box);
    void showHistoricalQuestion(bool shown);
    // "Cancel outside INR data?" and the clearing; false when the user kept the data.
    bool cancelOutsideData();
    void dropHistoricalEntry();
    QDate today() const;

    std::unique_ptr<Ui::OutsideLabTab> const m_ui;
    Visit* m_visit = nullptr;
    EntryServices m_services;
};

} // namespace tolvane
