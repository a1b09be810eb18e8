#pragma once

#include "encounter/harlo_data.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace tolvane {

class TfraVisitRelated;

// One remote procedure with literal parameters through the call layer; the answer lines.
using EncounterCall =
    std::function<QStringList(const QString& procedure, const QStringList& literals)>;

// The encounter dialog ("Service Connection"): the patient's service-connection text beside
// the visit-related questions that apply. Created once, hidden; prepared and shown by the
// visit completion for each attempt.
class TfrmHarlo : public QDialog {
    Q_OBJECT
public:
    // How one showing ends: the answers passed the checks and are in the record; the user
    // cancelled; or a check failed and the dialog is to be shown again as the user left it.
    enum Result { harloOk = QDialog::Accepted, harloCancel = 2, harloRetry = 4 };

    explicit TfrmHarlo(QWidget* parent = nullptr);
    ~TfrmHarlo() override;

    TfraVisitRelated* frame() const { return m_frame; }

    // Fills the text from "QLWHARLO SCDIS", the questions that apply from "QLWHARLO SCSEL"
    // (asked again at every attempt, so a clinic chosen meanwhile counts), enables their rows
    // and loads the record's answers. OK writes the answers into record, which must outlive
    // the dialog's use.
    void Prepare(const EncounterCall& call, const QString& patientNumber,
                 const QString& visitString, const QString& encounterClinic, THarloData& record);
    // Whether the prepared dialog has a question to ask.
    bool HasQuestions() const;
    // One modal showing.
    Result ShowModal();
    // Step 2 of the encounter filing: prepares, and while a question applies shows the
    // dialog until it ends with OK or Cancel. False when the user cancelled.
    bool AskQuestions(const EncounterCall& call, const QString& patientNumber,
                      const QString& visitString, const QString& encounterClinic,
                      THarloData& record);

    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_text = nullptr;
    TfraVisitRelated* m_frame = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    THarloData* m_record = nullptr;
};

} // namespace tolvane
