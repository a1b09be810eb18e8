#pragma once

#include "flowsheet/model/complication.h"
#include "flowsheet/model/patient_context.h"
#include "flowsheet/record_session.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;

namespace Ui {
class TComplicationsTab;
}

namespace tolvane {

// What the Complications sub-tab works with: the run's patient and user, the visit's
// complication, the way to the server, today's date, and the end of the program once the
// complication has been filed alone.
struct ComplicationsSession {
    const PatientContext* patient = nullptr;
    PendingComplication* complication = nullptr;
    // A filing: throws broker::EBrokerError, saying that nothing was filed, when the link is
    // down or breaks during the call.
    RemoteCall file;
    std::function<QDate()> today;
    // The general error report.
    std::function<void(const QString& message)> reportError;
    // Releases the record ("TOLV1 UNLOCK") and ends the program without its close steps.
    std::function<void()> unlockAndEnd;
};

// The sub-tab "Complications" (tsComplications) of "Enter Information": the kinds of bleeding
// and thrombosis that occurred, their date and a comment, kept for the visit or filed alone at
// once with "TOLV3 COMPENT", after which the program ends.
class TComplicationsTab : public QWidget {
    Q_OBJECT
public:
    explicit TComplicationsTab(QWidget* parent = nullptr);
    ~TComplicationsTab() override;

    void attach(ComplicationsSession session);
    // At load: the date of the complication is today; a patient not yet in the file cannot
    // have complications filed alone.
    void startVisit();

    // Handlers of the sub-tab's controls.
    void ckbBleedingClick(ComplicationKind kind, bool checked);
    void ckbTTClick(bool checked);
    void ckbCCClick(bool checked);
    void btnCComClick();
    void btnFileCClick();
    void btnXCompClick();

Q_SIGNALS:
    // "File on completion" or "Cancel": the hidden sheet "Flow Sheet Entry Complete!" is shown.
    void entryCompleteSheetWanted();

private:
    PendingComplication& complication();
    QCheckBox* kindBox(ComplicationKind kind) const;
    // The complication can be filed as entered; otherwise the user is told why.
    bool fileable();
    QDate today() const;

    std::unique_ptr<Ui::TComplicationsTab> const m_ui;
    ComplicationsSession m_session;
    PendingComplication m_unattached; // until the visit's own is attached
};

} // namespace tolvane
