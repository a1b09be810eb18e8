#pragma once

#include "common/filed_text.h"
#include "flowsheet/model/history.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class FlowsheetTab;
}

namespace tolvane {

struct PatientContext;

// What the Flowsheet tab needs to file an edit: who edits which patient, the time stamped
// into the edit lines and the way to the server.
struct FlowsheetServices {
    const PatientContext* context = nullptr;
    // The workstation's date and time.
    std::function<QDateTime()> now;
    // Sends "TOLV1 LOG" and gives its answer; throws (broker::EBrokerError) when the link or
    // the server fails.
    std::function<FilingAnswer(const LogCall& call)> sendLog;
    // The general error report; unset: the application's exception handler.
    std::function<void(const QString& message)> reportError;
};

// The Flowsheet tab: the history grid, the comments pane, and edit mode, in which one past
// entry is corrected or deleted on the server at once. The history belongs to the main window.
class FlowsheetTab : public QWidget {
    Q_OBJECT
public:
    // Grid columns, in the order shown.
    enum Column { colDate, colINR, colNotice, colTWD, colComp, kColumnCount };

    explicit FlowsheetTab(QWidget* parent = nullptr);
    ~FlowsheetTab() override;

    void setServices(FlowsheetServices services);

    // Fills the grid from the history, which edits then keep up to date; it must outlive the
    // tab or be replaced first. nullptr (a new patient) leaves the grid empty.
    void showHistory(History* history);
    History* history() const { return m_history; }

    bool inEditMode() const { return m_editMode; }
    // A row is loaded into the edit group.
    bool editingRow() const { return m_edit.has_value(); }

    // Tab rules, run by the main window when the tab is shown and before it is left.
    void tsFlowShow();
    // False, after telling the user, while a change of the daily dosing is open: the tab stays.
    bool tsFlowExit(bool dailyDosingOpen);

    // The grid's cell selection; row counts the header row as 0, so entry i is row i + 1.
    void stgACSelectCell(int row, int column);
    void btnEditClick();
    void btnEditOKClick();
    void ckbEditDelClick();
    void btnEditCanClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The edit group's fields, set aside while a deletion asks its questions.
    struct EditFields {
        QDate date;
        QString inr, notice, weeklyDose;
        QString memo;
    };

    void fillGrid();
    // The grid is as wide as its columns; the comments pane takes the rest.
    void fitGridWidth();
    void setRow(int entry, const HistoryRow& row);
    void scrollToTopRow();
    void setEditMode(bool on);
    void loadEditRow(int row);
    void closeEdit();
    // Asks, sends and updates; false when nothing was filed.
    bool applyEdit();
    // False, after telling the user, when a typed text cannot be filed as it stands.
    bool editTextsCanBeFiled();
    EditFields editFields() const;
    void setEditFields(const EditFields& fields);
    QDate today() const;
    void reportError(const QString& message) const;

    std::unique_ptr<Ui::FlowsheetTab> const m_ui;
    FlowsheetServices m_services;
    History* m_history = nullptr;
    bool m_editMode = false;
    std::optional<EntryEditState> m_edit;
    // The loaded date could not be read, and the picker was not touched since.
    bool m_editDateUnread = false;
    int m_pendingTopRow = 0; // scroll target until the grid has its size
};

} // namespace tolvane
