#pragma once

#include "letter_inputs.h"
#include "letter_texts.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tolvane {

class ReportSystem;

// What the letter groups need from the window around them.
struct LetterServices {
    // The window's values at this moment.
    std::function<LetterInputs()> inputs;
    // The progress note editor holds no lines: only then may instructions go into the note.
    std::function<bool()> noteEditorEmpty;
    ReportSystem* reports = nullptr;
};

enum class LetterKind { completedVisit, missedAppointment };

// A letter that was shown, printed or saved: what it leaves for the note and the filing.
struct PrintedLetter {
    LetterKind kind = LetterKind::completedVisit;
    // The letter instruction lines: the whole editable text, its line breaks CR LF.
    QString instructionText;
    // The completed-visit letter's schedule as the visit held it when it printed: the
    // milligrams and the pill strength.
    WeekTexts milligrams;
    QString pillStrength;
};

// The two letter groups of the Exit tab, one shown at a time in its lower dialog area: the
// completed-visit letter (gbxCA) and the missed-appointment letter (gbxMA).
class TLetterGroups : public QWidget {
    Q_OBJECT

public:
    explicit TLetterGroups(LetterServices services, QWidget* parent = nullptr);
    ~TLetterGroups() override;

    // "Missed &Appointment " and "Completed &Visit": open the letter's group. False when the
    // return date is not in the future (the warning has been shown; the caller focuses the
    // date picker).
    bool btnMAClick();
    bool btnCVClick();

    bool groupOpen() const;
    // A group's "Include in Note?" is checked.
    bool instructionsInNote() const;

    QGroupBox* completedVisitGroup() const { return m_gbxCA; }
    QGroupBox* missedAppointmentGroup() const { return m_gbxMA; }

Q_SIGNALS:
    // The letter and note buttons are hidden while a group is open.
    void groupOpened(tolvane::LetterKind kind);
    // The group closed: show the buttons again and focus the letter's button.
    void groupClosed(tolvane::LetterKind kind);
    // A missed-appointment letter is being printed: the visit is a missed appointment.
    void missedAppointmentRecorded();
    // The tablet boxes are to show their fractions, as the letter prints them.
    void tabletsRewritten(const tolvane::WeekTexts& tablets);
    void letterPrinted(const tolvane::PrintedLetter& letter);
    void instructionsInNoteChanged(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCompletedVisitGroup();
    void buildMissedAppointmentGroup();

    // Handlers of the completed-visit group.
    void rbMCClick();
    void rbNoMCClick();
    void ckbHoldClick(bool checked);
    void ckbTakeClick(bool checked);
    void ckbWSClick(bool checked);
    void btnCVLClick();
    void btnCAClick();
    // Handlers of the missed-appointment group.
    void btnMAPreviewClick();
    void btnMACloseClick();
    void memMAEnter();
    void memMAExit();

    // Checks one option: the others are unchecked and their boxes emptied.
    void checkOnly(QCheckBox* option);
    void optionChecked();
    void optionUnchecked();
    void enableIncludeInNote(QCheckBox* box, bool enable);
    void setCvlCaption(const QString& caption);
    void showMemo(bool shown);
    void acceptOption();
    void printCompletedVisit();
    void closeGroup(LetterKind kind);
    // Fills the named report of the project file in the report folder and sends it out.
    bool printReport(const LetterInputs& inputs, const QString& projectFile,
                     const QString& reportName, const ReportParameters& parameters);
    // Refuses a text the filing would change (characters outside the code page).
    bool checkFiledText(QPlainTextEdit* memo, const QString& boxName);

    LetterServices m_services;
    // The instruction and closing texts of the medication choice.
    LetterTexts m_texts;

    QGroupBox* m_gbxCA;
    QRadioButton* m_rbMC;
    QRadioButton* m_rbNoMC;
    QWidget* m_pnlMChange;
    QCheckBox* m_ckbHold;
    QLineEdit* m_edtHDays;
    QCheckBox* m_ckbTake;
    QLineEdit* m_edtTTabs;
    QCheckBox* m_ckbWS;
    QLabel* m_lblCL;
    QPlainTextEdit* m_memCL;
    QPushButton* m_btnCVL;
    QPushButton* m_btnCA;
    QCheckBox* m_ckbCAInclInst;

    QGroupBox* m_gbxMA;
    QDateEdit* m_dtpMA;
    QLabel* m_lblNAppt;
    QPlainTextEdit* m_memMA;
    QPushButton* m_btnMAPreview;
    QPushButton* m_btnMAClose;
    QCheckBox* m_ckbMAInclInst;
};

} // namespace tolvane
