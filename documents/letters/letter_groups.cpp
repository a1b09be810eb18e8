/*
 * Runs two letter forms, one for a completed visit and one for a missed appointment, inside one
 * panel that stays hidden until a form is opened. Data is fetched through m_services whenever a
 * step needs it, and results leave as signals, so the panel keeps no copy of the record. In the
 * completed visit form the caption of m_btnCVL holds the state: with kOk a click builds the letter
 * text from the checked option, with kPreviewPrint it prints. Both forms print through
 * printReport, emit letterPrinted only if a letter was produced, and then end in closeGroup.
 * m_texts carries the closing text from the choice to the printing.
 */
#include "letter_groups.h"

#include "common/alert_box.h"
#include "common/date_text.h"
#include "common/filed_text.h"
#include "documents/report_engine/report_system.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// btnCVLClick compares the button's caption with kOk to decide what to do, so captions must be set
// from these constants and the two must stay different.
const QString kOk = QStringLiteral("&OK");
const QString kPreviewPrint = QStringLiteral("&Preview/Print");

// More lines than the missed-appointment letter has room for.
constexpr int kMaxInstructionLines = 5;

// Hands back the same pointer, so a widget can be created, named and stored in one expression.
// Ownership stays with the parent given to the constructor.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The memo's text with the letters' CR LF line breaks.
QString MemoText(const QPlainTextEdit* memo) {
    // toPlainText separates lines with a bare LF, so this replacement cannot double a CR.
    return memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void SetMemoText(QPlainTextEdit* memo, const QString& text) {
    QString shown = text;
    // Pairs have to go first: if single CRs were replaced before them, every CR LF would turn into
    // two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memo->setPlainText(shown);
}

// Lines as the platform's memo counts them: a last line that is empty is not counted.
int MemoLineCount(const QPlainTextEdit* memo) {
    const QString text = memo->toPlainText();
    if (text.isEmpty()) {
        return 0;
    }
    // Example: "a\nb" and "a\nb\n" both count as 2 lines, and a lone line break counts as 1.
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    return text.endsWith(QLatin1Char('\n')) ? lines - 1 : lines;
}

QPushButton* CloseButton(QWidget* parent, const char* name, const QString& hint) {
    auto* button = Named(new QPushButton(QStringLiteral("X"), parent), name);
    button->setToolTip(hint);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("XX")) + 16);
    // In a dialog an auto-default button can be the one that Enter presses; the close button must
    // not be triggered that way.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TLetterGroups::TLetterGroups(LetterServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("pnlLetters"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildCompletedVisitGroup();
    buildMissedAppointmentGroup();
    layout->addWidget(m_gbxCA);
    layout->addWidget(m_gbxMA);
    // The groups need their own hide: showing the panel would otherwise bring up both, and
    // groupOpen reads exactly this state.
    m_gbxCA->hide();
    m_gbxMA->hide();
    hide();
}

TLetterGroups::~TLetterGroups() = default;

// Row 0 of the grid holds the choice and the close button, row 1 the options on the left and the
// text on the right, row 2 the buttons. Qt deletes the widgets together with the group box, so the
// member pointers do not own them.
void TLetterGroups::buildCompletedVisitGroup() {
    m_gbxCA = Named(new QGroupBox(QStringLiteral("Completed Visit Letter"), this), "gbxCA");
    auto* grid = new QGridLayout(m_gbxCA);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);

    m_rbMC = Named(new QRadioButton(QStringLiteral("&Meds Changed"), m_gbxCA), "rbMC");
    m_rbNoMC = Named(new QRadioButton(QStringLiteral("&No Med Change"), m_gbxCA), "rbNoMC");
    m_btnCA = CloseButton(m_gbxCA, "btnCA",
                          QStringLiteral("Click to close Completed Visit Letter dialog"));
    auto* choice = new QHBoxLayout;
    choice->addWidget(m_rbMC);
    choice->addWidget(m_rbNoMC);
    choice->addStretch(1);
    choice->addWidget(m_btnCA);
    grid->addLayout(choice, 0, 0, 1, 2);

    m_pnlMChange = Named(new QWidget(m_gbxCA), "pnlMChange");
    auto* options = new QGridLayout(m_pnlMChange);
    options->setContentsMargins(0, 0, 0, 0);
    options->setVerticalSpacing(2);
    m_ckbHold = Named(new QCheckBox(QStringLiteral("&Hold dose for"), m_pnlMChange), "ckbHold");
    m_edtHDays = Named(new QLineEdit(m_pnlMChange), "edtHDays");
    // One character and a digits-only validator leave an empty box or 0 to 9. Empty and 0 are not
    // stopped here; the text goes to OptionTexts as typed.
    m_edtHDays->setMaxLength(1);
    m_edtHDays->setToolTip(QStringLiteral("Number of days"));
    m_edtHDays->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]")), m_edtHDays));
    m_ckbTake = Named(new QCheckBox(QStringLiteral("&Take"), m_pnlMChange), "ckbTake");
    m_edtTTabs = Named(new QLineEdit(m_pnlMChange), "edtTTabs");
    m_edtTTabs->setMaxLength(3);
    m_edtTTabs->setToolTip(QStringLiteral("Number of days"));
    // Whole or half tablets: 2, 1.5, .5.
    m_edtTTabs->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), m_edtTTabs));
    const int boxWidth = m_edtTTabs->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 14;
    m_edtHDays->setFixedWidth(boxWidth);
    m_edtTTabs->setFixedWidth(boxWidth);
    m_ckbWS = Named(new QCheckBox(QStringLiteral("&Just see weekly dose schedule"), m_pnlMChange),
                    "ckbWS");
    options->addWidget(m_ckbHold, 0, 0);
    options->addWidget(m_edtHDays, 0, 1);
    options->addWidget(Named(new QLabel(QStringLiteral("days"), m_pnlMChange), "lblHDays"), 0, 2);
    options->addWidget(m_ckbTake, 1, 0);
    options->addWidget(m_edtTTabs, 1, 1);
    options->addWidget(
        Named(new QLabel(QStringLiteral("tablets today"), m_pnlMChange), "lblTTabs"), 1, 2);
    options->addWidget(m_ckbWS, 2, 0, 1, 3);
    options->setRowStretch(3, 1);
    grid->addWidget(m_pnlMChange, 1, 0);

    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    m_lblCL = Named(new QLabel(QStringLiteral("Edit/Add Text"), m_gbxCA), "lblCL");
    m_memCL = Named(new QPlainTextEdit(m_gbxCA), "memCL");
    m_memCL->setTabChangesFocus(true);
    m_lblCL->setBuddy(m_memCL);
    text->addWidget(m_lblCL);
    text->addWidget(m_memCL, 1);
    grid->addLayout(text, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    m_btnCVL = Named(new QPushButton(kOk, m_gbxCA), "btnCVL");
    m_btnCVL->setToolTip(QStringLiteral("Click to accept changes"));
    // Stays disabled until a choice is made; the handlers of the radio buttons and check boxes
    // switch it from then on.
    m_btnCVL->setEnabled(false);
    m_ckbCAInclInst =
        Named(new QCheckBox(QStringLiteral("Include in Note?"), m_gbxCA), "ckbCAInclInst");
    m_ckbCAInclInst->setToolTip(
        QStringLiteral("Check to include patient instructions in your clinic note."));
    m_ckbCAInclInst->setEnabled(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_btnCVL);
    bottom->addSpacing(12);
    bottom->addWidget(m_ckbCAInclInst);
    bottom->addStretch(1);
    grid->addLayout(bottom, 2, 0, 1, 2);

    // Choosing shows the options or the text; until then neither.
    m_pnlMChange->hide();
    showMemo(false);

    // The clicked signal does not fire on setChecked, so btnCAClick can uncheck a radio button
    // without running these handlers.
    connect(m_rbMC, &QRadioButton::clicked, this, &TLetterGroups::rbMCClick);
    connect(m_rbNoMC, &QRadioButton::clicked, this, &TLetterGroups::rbNoMCClick);
    // Unchecking by program runs the handlers too: the options keep one another exclusive.
    connect(m_ckbHold, &QCheckBox::toggled, this, &TLetterGroups::ckbHoldClick);
    connect(m_ckbTake, &QCheckBox::toggled, this, &TLetterGroups::ckbTakeClick);
    connect(m_ckbWS, &QCheckBox::toggled, this, &TLetterGroups::ckbWSClick);
    connect(m_btnCVL, &QPushButton::clicked, this, &TLetterGroups::btnCVLClick);
    connect(m_btnCA, &QPushButton::clicked, this, &TLetterGroups::btnCAClick);
    // The signal carries the state of both letters' boxes together, not that of the box toggled:
    // unchecking this one still reports true while the other is checked.
    connect(m_ckbCAInclInst, &QCheckBox::toggled, this,
            [this] { Q_EMIT instructionsInNoteChanged(instructionsInNote()); });
}

void TLetterGroups::buildMissedAppointmentGroup() {
    m_gbxMA = Named(new QGroupBox(QStringLiteral("Missed Appointment Letter"), this), "gbxMA");
    auto* grid = new QGridLayout(m_gbxMA);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);

    m_dtpMA = Named(new QDateEdit(m_gbxMA), "dtpMA");
    m_dtpMA->setCalendarPopup(true);
    m_dtpMA->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    auto* missedLabel =
        Named(new QLabel(QStringLiteral("Missed Appointment Date:"), m_gbxMA), "lblMADate");
    missedLabel->setBuddy(m_dtpMA);
    m_lblNAppt = Named(new QLabel(m_gbxMA), "lblNAppt");
    m_btnMAClose = CloseButton(m_gbxMA, "btnMAClose",
                                QStringLiteral("Click to close Missed Appointment Letter dialog"));
    auto* top = new QHBoxLayout;
    top->addWidget(missedLabel);
    top->addWidget(m_dtpMA);
    top->addSpacing(12);
    top->addWidget(Named(new QLabel(QStringLiteral("New Appointment:"), m_gbxMA), "lblNApptCap"));
    top->addSpacing(4);
    top->addWidget(m_lblNAppt);
    top->addStretch(1);
    top->addWidget(m_btnMAClose);
    grid->addLayout(top, 0, 0);

    m_memMA = Named(new QPlainTextEdit(m_gbxMA), "memMA");
    // Besides leaving Tab out of the text, this makes Tab move the focus away, which is what
    // brings eventFilter to memMAExit.
    m_memMA->setTabChangesFocus(true);
    auto* instructions =
        Named(new QLabel(QStringLiteral("Enter/Edit Instructions:"), m_gbxMA), "lblMAInst");
    instructions->setBuddy(m_memMA);
    grid->addWidget(instructions, 1, 0);
    grid->addWidget(m_memMA, 2, 0);
    grid->setRowStretch(2, 1);

    m_btnMAPreview = Named(new QPushButton(kPreviewPrint, m_gbxMA), "btnMAPreview");
    m_ckbMAInclInst = Named(new QCheckBox(QStringLiteral("Include Instructions in Note?"), m_gbxMA),
                            "ckbMAInclInst");
    m_ckbMAInclInst->setToolTip(
        QStringLiteral("Click to include patient instructions in your no-show note."));
    // Becomes available in memMAExit, once there are instructions to include.
    m_ckbMAInclInst->setEnabled(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_btnMAPreview);
    bottom->addSpacing(12);
    bottom->addWidget(m_ckbMAInclInst);
    bottom->addStretch(1);
    grid->addLayout(bottom, 3, 0);

    // QPlainTextEdit has no signals for the Enter key or for losing the focus, so eventFilter
    // watches for both.
    m_memMA->installEventFilter(this);
    connect(m_btnMAPreview, &QPushButton::clicked, this, &TLetterGroups::btnMAPreviewClick);
    connect(m_btnMAClose, &QPushButton::clicked, this, &TLetterGroups::btnMACloseClick);
    connect(m_ckbMAInclInst, &QCheckBox::toggled, this,
            [this] { Q_EMIT instructionsInNoteChanged(instructionsInNote()); });
}

bool TLetterGroups::groupOpen() const {
    // Asks for visibility relative to this panel, so an open group still counts while the window
    // around the panel is hidden.
    return m_gbxCA->isVisibleTo(this) || m_gbxMA->isVisibleTo(this);
}

bool TLetterGroups::instructionsInNote() const {
    return m_ckbCAInclInst->isChecked() || m_ckbMAInclInst->isChecked();
}

// Returns false when the return date is refused. That check comes before any widget is touched, so
// a refusal leaves a group that is already open as it was.
bool TLetterGroups::btnCVClick() {
    const LetterInputs in = m_services.inputs();
    if (const auto problem = ReturnDateProblem(in.nextDrawDate, in.today)) {
        AlertBox(problem->text, problem->caption, kMbIconWarning);
        return false;
    }
    m_gbxMA->hide();
    m_gbxCA->show();
    show();
    // Emitted after the group is shown, so a receiver that asks groupOpen gets true.
    Q_EMIT groupOpened(LetterKind::completedVisit);
    m_rbMC->setFocus();
    return true;
}

// Uses the same date check as btnCVClick. Two appointments are involved: the one loaded with the
// record fills the date picker as the missed one, and nextDrawDate is shown as the new one.
bool TLetterGroups::btnMAClick() {
    const LetterInputs in = m_services.inputs();
    if (const auto problem = ReturnDateProblem(in.nextDrawDate, in.today)) {
        AlertBox(problem->text, problem->caption, kMbIconWarning);
        return false;
    }
    m_gbxCA->hide();
    // The appointment that was missed is the one loaded with the record.
    if (in.loadedNextAppointment.isValid()) {
        // Without a valid loaded appointment the picker keeps the date it has, which the user can
        // change.
        m_dtpMA->setDate(in.loadedNextAppointment);
    }
    m_lblNAppt->setText(ShortDateText(in.nextDrawDate));
    m_gbxMA->show();
    show();
    Q_EMIT groupOpened(LetterKind::missedAppointment);
    m_dtpMA->setFocus();
    return true;
}

// A callback that is not set counts as an empty note editor. Only the availability changes: a box
// that was checked stays checked when disabled and still counts in instructionsInNote.
void TLetterGroups::enableIncludeInNote(QCheckBox* box, bool enable) {
    // Instructions reach a note only when its text is generated, so not once it has lines.
    box->setEnabled(enable && (!m_services.noteEditorEmpty || m_services.noteEditorEmpty()));
}

void TLetterGroups::setCvlCaption(const QString& caption) {
    m_btnCVL->setText(caption);
}

void TLetterGroups::showMemo(bool shown) {
    m_memCL->setVisible(shown);
    m_lblCL->setVisible(shown);
}

// Goes back to the stage before an option is accepted. The memo is only hidden here; its text is
// dropped when an option is checked.
void TLetterGroups::rbMCClick() {
    showMemo(false);
    m_pnlMChange->show();
    setCvlCaption(kOk);
    m_btnCVL->setEnabled(false);
    m_ckbCAInclInst->setEnabled(false);
}

// There is no number to enter for this choice, so the text is built at once and the button goes
// straight to kPreviewPrint without an OK step.
void TLetterGroups::rbNoMCClick() {
    // Cleared before the instruction is put in, so that nothing written for an earlier choice gets
    // into this letter.
    m_memCL->clear();
    m_pnlMChange->hide();
    m_texts = NoMedChangeTexts();
    SetMemoText(m_memCL, ReplaceFirstLine(MemoText(m_memCL), m_texts.instruction));
    showMemo(true);
    m_btnCVL->setEnabled(true);
    enableIncludeInNote(m_ckbCAInclInst, true);
    setCvlCaption(kPreviewPrint);
}

// The memo still holds the text of the previous option, so it is emptied and the caption goes back
// to kOk. The new option must then be accepted before anything can be printed.
void TLetterGroups::optionChecked() {
    m_btnCVL->setEnabled(true);
    setCvlCaption(kOk);
    enableIncludeInNote(m_ckbCAInclInst, true);
    m_memCL->clear();
}

void TLetterGroups::optionUnchecked() {
    m_btnCVL->setEnabled(false);
    m_ckbCAInclInst->setEnabled(false);
}

// Makes the given option the only checked one and empties the number boxes of the others. The
// weekly schedule has no number box, hence the null entry.
void TLetterGroups::checkOnly(QCheckBox* option) {
    const std::pair<QCheckBox*, QLineEdit*> options[] = {
        {m_ckbHold, m_edtHDays}, {m_ckbTake, m_edtTTabs}, {m_ckbWS, nullptr}};
    for (const auto& [box, edit] : options) {
        if (box != option) {
            // Unchecking a checked box runs its toggled handler right here, within the loop. That
            // handler never checks a box, so the calls cannot go round in circles.
            box->setChecked(false);
            if (edit) {
                edit->clear();
            }
        }
    }
    // Must come last. When Take replaces Hold, unchecking Hold runs optionUnchecked and disables
    // the button; this call enables it again.
    optionChecked();
}

void TLetterGroups::ckbHoldClick(bool checked) {
    checked ? checkOnly(m_ckbHold) : optionUnchecked();
}

void TLetterGroups::ckbTakeClick(bool checked) {
    checked ? checkOnly(m_ckbTake) : optionUnchecked();
}

void TLetterGroups::ckbWSClick(bool checked) {
    if (checked) {
        checkOnly(m_ckbWS);
        return;
    }
    // Differs from optionUnchecked: the button is disabled, but the include box remains available
    // as long as the note editor is empty.
    m_btnCVL->setEnabled(false);
    enableIncludeInNote(m_ckbCAInclInst, true);
}

void TLetterGroups::btnCVLClick() {
    if (m_btnCVL->text() == kOk) {
        acceptOption();
    } else {
        // Printing reads the memo as it stands, so what the user edited after the OK click is part
        // of the letter.
        printCompletedVisit();
    }
}

// Turns the checked option and its number into letter text. checkOnly leaves at most one box
// checked, so the order of the tests below does not matter.
void TLetterGroups::acceptOption() {
    std::optional<LetterOption> option;
    QString box;
    if (m_ckbHold->isChecked()) {
        option = LetterOption::hold;
        box = m_edtHDays->text();
    } else if (m_ckbTake->isChecked()) {
        option = LetterOption::take;
        box = m_edtTTabs->text();
    } else if (m_ckbWS->isChecked()) {
        option = LetterOption::weeklySchedule;
    }
    if (!option) {
        // Nothing chosen yet (after "X" undid "No Med Change"): there is no text to build.
        m_rbMC->setFocus();
        return;
    }
    const LetterInputs in = m_services.inputs();
    const auto texts = OptionTexts(*option, box, in.pillStrength, in.today);
    // On a warning nothing has been changed yet: the caption still reads kOk, so the user can
    // correct the number and click again.
    if (const auto* warning = std::get_if<LetterWarning>(&texts)) {
        AlertBox(warning->text, warning->caption, kMbIconWarning);
        return;
    }
    m_texts = std::get<LetterTexts>(texts);
    // The memo can already be visible from an earlier option, so its present text is passed along
    // instead of starting from nothing. It is converted to CR LF for the call and back for
    // display.
    SetMemoText(m_memCL, ReplaceFirstLine(MemoText(m_memCL), m_texts.instruction));
    showMemo(true);
    setCvlCaption(kPreviewPrint);
}

// Shows the problem, puts the focus back into the memo and returns false; the caller must then
// stop before it emits or prints anything.
bool TLetterGroups::checkFiledText(QPlainTextEdit* memo, const QString& boxName) {
    if (const auto problem = FiledTextProblem(memo->toPlainText(), boxName, FiledTextKind::value)) {
        AlertBox(*problem, kFiledTextCaption, kMbIconWarning);
        memo->setFocus();
        return false;
    }
    return true;
}

// Returns true only if a letter was produced. m_services.reports is dereferenced here, so it must
// be set before anything is printed.
bool TLetterGroups::printReport(const LetterInputs& inputs, const QString& projectFile,
                                const QString& reportName, const ReportParameters& parameters) {
    ReportProject project(*m_services.reports);
    // Cleared for both letters, so that a value left unset (the third address line) never
    // carries over from an earlier letter.
    project.clearParameters();
    project.setProjectFile(ReportProjectPath(inputs.reportFolder, projectFile));
    project.open();
    // Parameters are set on the open project, before execute uses them.
    for (const ReportParameter& p : parameters) {
        project.setParameter(p.name, p.value);
    }
    const ReportOutcome outcome = project.execute(reportName);
    // The outcome is kept first, so the project is closed whether or not a letter was produced.
    project.close();
    return outcome == ReportOutcome::produced;
}

// Reached only while the caption is kPreviewPrint, which rbNoMCClick and acceptOption set right
// after filling m_texts, so the closing text belongs to the current choice. Both checks come
// before the first signal, so a stopped print leaves the form open and unchanged.
void TLetterGroups::printCompletedVisit() {
    if (!checkFiledText(m_memCL, QStringLiteral("Edit/Add Text"))) {
        return;
    }
    const QString addText = MemoText(m_memCL);
    LetterInputs in = m_services.inputs();
    // The patient takes the schedule home: never a letter with a day left blank.
    if (const auto problem = ScheduleProblem(in)) {
        AlertBox(problem->text, problem->caption, kMbIconWarning);
        return;
    }
    const WeekTexts rewritten = TabletFractionTexts(in.tablets);
    // The signal goes out only if some text really changed. The inputs here are a local copy, so
    // they are updated as well; otherwise the letter would show the old tablet texts.
    if (rewritten != in.tablets) {
        Q_EMIT tabletsRewritten(rewritten);
        in.tablets = rewritten;
    }
    const bool printed = printReport(in, kCompletedVisitProject, kCompletedVisitReport,
                                     CompletedVisitParameters(in, addText, m_texts.closing));
    // Only a letter that was shown, printed or saved stands for the visit's instructions.
    if (printed) {
        Q_EMIT letterPrinted({LetterKind::completedVisit, addText, in.milligrams, in.pillStrength});
    }
    // Reached even if no letter was produced, so a cancelled preview closes the form too, just
    // without letterPrinted.
    closeGroup(LetterKind::completedVisit);
}

void TLetterGroups::btnMAPreviewClick() {
    if (!checkFiledText(m_memMA, QStringLiteral("Enter/Edit Instructions"))) {
        return;
    }
    // Emitted before the inputs are fetched, so changes made by a directly connected receiver can
    // still reach the letter. It does not depend on whether the letter is then printed.
    Q_EMIT missedAppointmentRecorded();
    const QString addInfo = MemoText(m_memMA);
    const LetterInputs in = m_services.inputs();
    const bool printed =
        printReport(in, kMissedAppointmentProject, kMissedAppointmentReport,
                    MissedAppointmentParameters(in, m_dtpMA->date(), addInfo));
    if (printed) {
        // The two empty values stand where the completed visit letter reports milligrams and pill
        // strength.
        Q_EMIT letterPrinted({LetterKind::missedAppointment, addInfo, {}, {}});
    }
    closeGroup(LetterKind::missedAppointment);
}

// Hides the whole panel along with the group. That is enough because opening one group hides the
// other, and groupClosed therefore goes out when groupOpen is already false.
void TLetterGroups::closeGroup(LetterKind kind) {
    (kind == LetterKind::completedVisit ? m_gbxCA : m_gbxMA)->hide();
    hide();
    Q_EMIT groupClosed(kind);
}

// Undoes the current choice before closing, so that the form opens without it next time. If
// neither radio button is checked, there is nothing to undo.
void TLetterGroups::btnCAClick() {
    if (m_rbMC->isChecked()) {
        // Each box that was checked runs its toggled handler here, which also disables m_btnCVL.
        m_ckbHold->setChecked(false);
        m_ckbTake->setChecked(false);
        m_ckbWS->setChecked(false);
        m_edtHDays->clear();
        m_edtTTabs->clear();
        m_texts.instruction.clear();
        showMemo(false);
        setCvlCaption(kOk);
    } else if (m_rbNoMC->isChecked()) {
        m_memCL->clear();
        showMemo(false);
        // A checked radio button of an exclusive group cannot be unchecked on its own.
        m_rbNoMC->setAutoExclusive(false);
        m_rbNoMC->setChecked(false);
        m_rbNoMC->setAutoExclusive(true);
        setCvlCaption(kOk);
        // If OK is then clicked with no option checked, acceptOption finds nothing to build and
        // moves the focus to m_rbMC.
        m_btnCVL->setEnabled(true);
    }
    closeGroup(LetterKind::completedVisit);
}

// Only closes: the instructions typed so far stay in the memo, unlike in btnCAClick.
void TLetterGroups::btnMACloseClick() {
    closeGroup(LetterKind::missedAppointment);
}

// Runs on the key press, before the new break is in the text, so it counts the lines present so
// far. With five lines Enter gives no warning, with six it does.
void TLetterGroups::memMAEnter() {
    if (MemoLineCount(m_memMA) > kMaxInstructionLines) {
        AlertBox(QStringLiteral("Space on letter will not accept more than 5 lines of text."),
                 QStringLiteral("Line Limit Exceded"), kMbIconWarning);
    }
}

// Offers to include the instructions once there are some and the note editor is empty. It only
// enables the box; emptying the memo later does not disable it.
void TLetterGroups::memMAExit() {
    if (!m_memMA->toPlainText().isEmpty() &&
        (!m_services.noteEditorEmpty || m_services.noteEditorEmpty())) {
        m_ckbMAInclInst->setEnabled(true);
        // Moves the user on to the check box just offered, in place of the control the focus was
        // going to.
        m_ckbMAInclInst->setFocus();
    }
}

bool TLetterGroups::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_memMA) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt has separate codes for the main key and the one on the number pad.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The warning only: the line break is still made.
                memMAEnter();
            }
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Leaving for another control, not for a message box or another window.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                memMAExit();
            }
        }
    }
    // The base class does not swallow the event, so the memo still handles each key and focus
    // change itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
