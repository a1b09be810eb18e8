#pragma once

#include "documents/notes/cosign_dialog.h"
#include "documents/notes/note_services.h"
#include "documents/notes/progress_note.h"

#include <QGroupBox>
#include <QPointer>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

namespace tolvane {

class TConsultPanel;
class TfrmCosign;

// The progress note editor of the Exit tab (gbxDC): the intake, interim and discharge notes
// written, submitted with the signature code, created on the server with a cosigner when the
// title needs one, and finished (clinic set, signed) at completion or close.
class TNoteEditor : public QGroupBox {
    Q_OBJECT

public:
    explicit TNoteEditor(QWidget* parent = nullptr);
    ~TNoteEditor() override;

    void setServices(NoteServices services);
    // The Exit tab's "Inta&ke Note", "Inte&rim Note" and "D&/C Note": the openers the focus
    // returns to, disabled for the rest of the run once a note is created.
    void setNoteButtons(QAbstractButton* intake, QAbstractButton* interim,
                        QAbstractButton* discharge);
    // The Exit tab's consult panel, which the finished start note fills.
    void setConsultPanel(TConsultPanel* panel);

    // The Exit tab's note buttons.
    void btnIntakeNoteClick();
    void btnInterimNoteClick();
    void btnDCstartClick();
    // The editor's own controls.
    void btnDCClick();
    void btnDCsignClick();
    void btnDCGCloseClick();
    void edtSigDCEnter();

    // Showing the Exit tab while no note has been created: an untouched note is generated again
    // from what the other tabs show now; a new patient always meets the intake note.
    void ExitTabShown();

    // Visit completion, step 20: sets the note's clinic (the no-encounter clinic when the
    // completion chose none) and signs it with the code given at submission; after a start
    // note, offers the pending consults. True when consults are pending: the program then stays
    // open for the consult panel. Does nothing without a note to file.
    bool FinishNote(const QString& encounterClinic);
    // Closing the main window, after the unlock: a note not yet filed is filed (Yes) or deleted
    // (No).
    void CloseQuestion(const QString& encounterClinic);

    ProgressNote& Note() { return m_note; }
    const ProgressNote& Note() const { return m_note; }
    // The cosigner picker, also the provider picker of the lab orders.
    TfrmCosign& Picker();
    // The editor's text right after the last generation of an intake or interim note.
    const QString& GeneratedText() const { return m_generatedText; }
    bool DischargeTextPlaced() const { return m_dischargeTextPlaced; }
    // Whether the lines would go to the server as they are shown.
    QStringList ShownLines() const;

private:
    enum class ReasonStep { placed, placedToComplete, refused };
    enum class Kind { start, interim };

    void openNote(Kind kind, QAbstractButton* opener);
    void generate(Kind kind);
    void showIn(NotePlacement placement);
    void hideEditor();
    void closeEditor();
    void showAgainWhatOpeningHid();
    void showSignature(bool shown);
    void setCaptions(const QString& dcCaption, const QString& signCaption);
    ReasonStep dischargeReasonStep();
    void submit();
    bool createNote();
    bool cosignerRules(const QString& title);
    bool finish(const QString& encounterClinic, bool offerConsults);
    bool finishSteps(const QString& encounterClinic, bool offerConsults);
    bool consultCheck();
    void reasonChecked(QCheckBox* reason, bool checked);
    NoteSettings settings() const;
    CallLayer& calls() const;

    NoteServices m_services;
    QPointer<QAbstractButton> m_btnIntakeNote;
    QPointer<QAbstractButton> m_btnInterimNote;
    QPointer<QAbstractButton> m_btnDCstart;
    QPointer<TConsultPanel> m_consultPanel;
    std::unique_ptr<TfrmCosign> m_picker;

    QPushButton* m_btnDCGClose;
    QFrame* m_pnlDCTop;
    QCheckBox* m_ckbPMove;
    QLineEdit* m_edtPMove;
    QCheckBox* m_ckbPViol;
    QCheckBox* m_ckbPtDC;
    QLineEdit* m_edtPDC;
    QDateTimeEdit* m_dtpDC;
    QCheckBox* m_ckbOther;
    QPlainTextEdit* m_memDC;
    QWidget* m_pnlDCedt;
    QLabel* m_lblNBox;
    QTextEdit* m_memDCnote;
    QWidget* m_pnlDCsign;
    QLabel* m_lblSigDC;
    QLineEdit* m_edtSigDC;
    QPushButton* m_btnDC;
    QPushButton* m_btnDCsign;

    QPointer<QAbstractButton> m_opener;
    QString m_generatedText;
    bool m_dischargeTextPlaced = false;
    bool m_openingHidVisitGroups = false;
    bool m_settingReasons = false;
    ProgressNote m_note;
};

// Visit completion, step 18: whether the user may order the lab tests alone ("QLES", or both
// "QLELSE" and "PROVIDER"). When not, the picker asks for the provider and places the orders
// itself (none when it is cancelled). True when the picker had to be used; false when the caller
// places the orders with the user as provider.
bool CheckOrderingPermission(CallLayer& calls, TfrmCosign& picker, const LabOrders& orders);

} // namespace tolvane
