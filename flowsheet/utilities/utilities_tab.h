#pragma once

#include "flowsheet/record_session.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TUtilitiesTab;
}

namespace tolvane {

class TClinicLoadChart;

// The Utilities tab (tsSTAT): clinic-wide figures for the clinic following the patient
// (percent in goal, the 45-day clinic load with its chart, patients lost to follow-up or
// overdue for their draw) and the release of records left locked.
class TUtilitiesTab : public QWidget {
    Q_OBJECT
public:
    inline static const QString kUnlockListHint = QStringLiteral(
        "Type patient name, last initial/last 4, or use the up or down cursor keys to find the "
        "patient whose record you wish to unlock.");

    explicit TUtilitiesTab(QWidget* parent = nullptr);
    ~TUtilitiesTab() override;

    void attach(RecordSession session);

    // Handlers of the tab's buttons.
    void btnXPCClick();
    void btnTWeekClick();
    void btnLostClick();
    void btnOverdueClick();
    void btnUnlockClick();
    void btnUnlockRecClick();
    void btnCancelUnlockClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString clinicNumber() const;
    QString clinicName() const;
    // Shows the results area with the two panels as asked.
    void showResults(bool percentPanel, bool loadPanel);
    void showPatientList(const QString& heading, const QStringList& lines,
                         const QString& whenEmpty);
    void showLockHolder();
    QDate today() const;

    std::unique_ptr<Ui::TUtilitiesTab> const m_ui;
    RecordSession m_session;
    TClinicLoadChart* m_chart = nullptr;
};

} // namespace tolvane
