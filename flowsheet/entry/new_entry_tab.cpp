/*
 * Runs the sub-tab where a visit's dosing, comments and notice are entered. Edits to the dosing go
 * to m_rules, and showDosing then redraws the boxes from the visit's dosing, so the visit and not
 * the widgets holds the state. The notice, comments and check boxes write themselves into the
 * visit through their change signals, which do nothing until attach() has supplied it. attach()
 * must also come before the start methods, which use m_rules unchecked. Changes to dosing, INR or
 * nomogram end in refreshSuggestion, which recomputes the advice shown beside the dosing and the
 * note line kept for it.
 */
#include "flowsheet/entry/new_entry_tab.h"

#include "common/alert_box.h"
#include "common/filed_text.h"
#include "common/screen_reader.h"
#include "flowsheet/entry/protocol_suggestion_panel.h"
#include "flowsheet/header_panel.h"
#include "flowsheet/memo_lines.h"
#include "flowsheet/model/history.h"
#include "flowsheet/model/visit.h"
#include "ui_new_entry_tab.h"

#include <QFocusEvent>

namespace tolvane {

namespace {

const QString kClearInr = QStringLiteral("C&lear INR");
const QString kUndo = QStringLiteral("&Undo");
const QString kChangeDosing = QStringLiteral("Change &daily dosing");
const QString kAcceptDosing = QStringLiteral("&OK");
// Wide enough for most doses; a longer number scrolls inside its box.
constexpr int kDayBoxChars = 11;
constexpr int kPillStrengthChars = 6;
constexpr int kCommentLines = 6;

// Writing equal text would still move the cursor to the end and drop the selection and undo
// history, which would disturb a user typing while showDosing redraws the boxes.
void ShowText(QLineEdit* box, const QString& text) {
    if (box->text() != text) {
        box->setText(text);
    }
}

} // namespace

NewEntryTab::NewEntryTab(QWidget* parent) : QWidget(parent), m_ui(new Ui::NewEntryTab) {
    m_ui->setupUi(this);
    Ui::NewEntryTab& ui = *m_ui;
    // Sunday first: the position here is the day index 0 to 6 that also indexes the rows of the
    // dosing, so the order must not change.
    m_tabletBoxes = {ui.edtCTSun, ui.edtCTMon, ui.edtCTTue, ui.edtCTWed,
                     ui.edtCTThu, ui.edtCTFri, ui.edtCTSat};
    m_milligramBoxes = {ui.edtCMSun, ui.edtCMMon, ui.edtCMTue, ui.edtCMWed,
                        ui.edtCMThu, ui.edtCMFri, ui.edtCMSat};

    const int charWidth = fontMetrics().averageCharWidth();
    QFont heading = ui.lblFSentry->font();
    heading.setBold(true);
    ui.lblFSentry->setFont(heading);
    for (const DosingRow row : {DosingRow::tablets, DosingRow::milligrams}) {
        for (int day = 0; day < kDaysOfWeek; ++day) {
            QLineEdit* box = dayBox(row, day);
            box->setFixedWidth(charWidth * kDayBoxChars);
            SetSpokenText(box, DayBoxName(row, day));
            // textEdited reports typing only. showDosing sets the text of these same boxes, and
            // with textChanged that would call dayEdited again from inside the redraw.
            connect(box, &QLineEdit::textEdited, this,
                    [this, row, day](const QString& text) { dayEdited(row, day, text); });
            connect(box, &QLineEdit::editingFinished, this,
                    [this, row, day] { dayLeft(row, day); });
        }
    }
    for (QLineEdit* total : {ui.edtTotT, ui.edtTotM}) {
        total->setFixedWidth(charWidth * kDayBoxChars);
    }
    // The dosing is read all day: closed boxes read as clearly as open ones.
    for (QLineEdit* box : ui.gbxDailyDosing->findChildren<QLineEdit*>()) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Disabled, QPalette::Text,
                         palette.color(QPalette::Active, QPalette::Text));
        box->setPalette(palette);
    }
    SetSpokenText(ui.edtTotT, QStringLiteral("Total tablets"));
    SetSpokenText(ui.edtTotM, QStringLiteral("Total milligrams"));
    ui.edtPS->setFixedWidth(charWidth * kPillStrengthChars);
    SetSpokenText(ui.edtPS, QStringLiteral("Pill strength in milligrams"));
    ui.memNCom->setMinimumHeight(ui.memNCom->fontMetrics().lineSpacing() * kCommentLines);
    for (QLabel* value : {ui.lblNINRval, ui.lblNidate, ui.lblNdate, ui.lblNTWDval}) {
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        value->setMinimumWidth(charWidth * 10);
    }

    // Row by row without a screen reader; day by day with one (makeTextsTabStops).
    QWidget* previous = ui.edtCTSun;
    for (const DosingRow row : {DosingRow::tablets, DosingRow::milligrams}) {
        for (int day = 0; day < kDaysOfWeek; ++day) {
            // Sunday's tablets start the chain and are skipped here, so a box is not chained to
            // itself.
            if (dayBox(row, day) != previous) {
                setTabOrder(previous, dayBox(row, day));
                previous = dayBox(row, day);
            }
        }
    }
    for (QWidget* next : std::initializer_list<QWidget*>{
             ui.edtPS, ui.btnDD, ui.btnCanDose, ui.ckbTWD, ui.edtPtNote, ui.memNCom, ui.btnClose,
             ui.btnCanEnt, ui.btnNEntry, ui.btnNoINR, ui.btnMissedAppt}) {
        setTabOrder(previous, next);
        previous = next;
    }

    // A filter rather than editingFinished, because only the focus event carries the reason for
    // which the focus left.
    ui.edtPS->installEventFilter(this);
    connect(ui.btnDD, &QPushButton::clicked, this, &NewEntryTab::btnDDClick);
    connect(ui.btnCanDose, &QPushButton::clicked, this, &NewEntryTab::btnCanDoseClick);
    connect(ui.btnNEntry, &QPushButton::clicked, this, &NewEntryTab::btnNEntryClick);
    connect(ui.btnNoINR, &QPushButton::clicked, this, &NewEntryTab::btnNoINRClick);
    connect(ui.btnMissedAppt, &QPushButton::clicked, this, &NewEntryTab::btnMissedApptClick);
    connect(ui.btnClose, &QPushButton::clicked, this, &NewEntryTab::btnCloseClick);
    connect(ui.btnCanEnt, &QPushButton::clicked, this, &NewEntryTab::btnCanEntClick);
    connect(ui.edtPtNote, &QLineEdit::returnPressed, this,
            [this] { m_ui->memNCom->setFocus(Qt::OtherFocusReason); });
    // textChanged also reports text set by code, so the notice filled in by resumeEntry and the
    // clearing in btnCanEntClick reach the visit as well.
    connect(ui.edtPtNote, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_visit) {
            m_visit->newEntry.notice = text;
        }
    });
    connect(ui.memNCom, &QPlainTextEdit::textChanged, this, &NewEntryTab::commentsChanged);
    connect(ui.ckbTWD, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_visit) {
            m_visit->newEntry.recordTotalWeeklyDose = checked;
        }
    });

    // Beside the dosing it advises on, which only the clinician changes.
    m_suggestion = new ProtocolSuggestionPanel(this);
    // Unaligned, so that its wrapped lines get the height they need; the dosing keeps its own.
    ui.layDosingRow->insertWidget(1, m_suggestion, 1);
    ui.layDosingRow->setAlignment(ui.gbxDailyDosing, Qt::AlignTop);
    // The box is looked up by its object name inside the panel; if that name changes, findChild
    // returns null and the box drops out of this tab order.
    setTabOrder(ui.btnMissedAppt, m_suggestion->findChild<QWidget*>("ckbSuggestionInNote"));
    connect(m_suggestion, &ProtocolSuggestionPanel::includeInNoteChanged, this,
            [this](bool include) {
                if (m_visit) {
                    m_visit->protocolSuggestion.includeInNote = include;
                }
            });
}

NewEntryTab::~NewEntryTab() = default;

void NewEntryTab::attach(Visit& visit, EntryServices services) {
    // Only a pointer is kept, so the visit has to outlive the tab's use of it.
    m_visit = &visit;
    m_services = std::move(services);
    m_rules = std::make_unique<DosingRules>(visit.newEntry.dosing);
    // Changes made to the controls before this point were ignored for want of a visit, so their
    // present state is copied in once.
    m_visit->newEntry.recordTotalWeeklyDose = m_ui->ckbTWD->isChecked();
    m_visit->newEntry.notice = m_ui->edtPtNote->text();
    m_visit->protocolSuggestion.includeInNote = m_suggestion->includeInNote();
    commentsChanged();
    showDosing();
}

QLineEdit* NewEntryTab::dayBox(DosingRow row, int day) const {
    return row == DosingRow::tablets ? m_tabletBoxes[day] : m_milligramBoxes[day];
}

QDate NewEntryTab::today() const {
    return m_services.today ? m_services.today() : QDate::currentDate();
}

// ---- The record load's hand-over

void NewEntryTab::startFromLastEntry(const EntryLine& lastEntry, double clinicDefault) {
    // Set before showDosing, whose last step computes the suggestion from this date.
    m_lastEntryDate = lastEntry.dateText();
    m_rules->startFromLastEntry(lastEntry.pillStrength(), lastEntry.dailyMilligrams(),
                                clinicDefault);
    showDosing();
}

void NewEntryTab::startNewPatient(double clinicDefault) {
    // Cleared so that the suggestion is not worked out from an earlier entry's date.
    m_lastEntryDate.clear();
    m_rules->startNewPatient(clinicDefault);
    // If the box was checked, its toggled signal also turns the flag off in the visit.
    m_ui->ckbTWD->setChecked(false);
    MarkRequired(m_ui->edtPS, m_ui->lblPillStrength);
    showDosing();
}

void NewEntryTab::clinicChosen(double clinicDefault) {
    m_rules->clinicChosen(clinicDefault);
    showDosing();
}

void NewEntryTab::showMorningMeds(bool shown) {
    m_ui->lblAM->setVisible(shown);
}

void NewEntryTab::makeTextsTabStops() {
    if (!ScreenReaderActive()) {
        return;
    }
    QWidget* previous = m_ui->edtCTSun;
    // The day is the outer loop here: Sunday tablets, Sunday milligrams, Monday tablets and so on,
    // so a listener hears both figures of a day together.
    for (int day = 0; day < kDaysOfWeek; ++day) {
        for (const DosingRow row : {DosingRow::tablets, DosingRow::milligrams}) {
            if (dayBox(row, day) != previous) {
                setTabOrder(previous, dayBox(row, day));
                previous = dayBox(row, day);
            }
        }
    }
    for (QLineEdit* total : {m_ui->edtTotT, m_ui->edtTotM}) {
        total->setFocusPolicy(Qt::TabFocus);
        setTabOrder(previous, total);
        previous = total;
    }
    setTabOrder(previous, m_ui->edtPS);
    SetReaderTabStop(m_ui->lblNTWDval, true);
    // Redrawn because the totals' boxes are enabled only while a screen reader is active.
    showDosing();
}

bool NewEntryTab::dailyDosingOpen() const {
    return m_visit && m_visit->newEntry.dosing.buttonOffersOk;
}

// ---- Dosing

void NewEntryTab::showDosing() {
    if (!m_visit) {
        return;
    }
    const DailyDosing& d = m_visit->newEntry.dosing;
    for (const DosingRow row : {DosingRow::tablets, DosingRow::milligrams}) {
        for (int day = 0; day < kDaysOfWeek; ++day) {
            ShowText(dayBox(row, day), d.row(row)[day]);
            dayBox(row, day)->setEnabled(d.dayBoxesEnabled);
        }
    }
    ShowText(m_ui->edtTotT, d.tabletTotal);
    ShowText(m_ui->edtTotM, d.milligramTotal);
    // The totals are enabled only to let a screen reader reach them; for other users they stay
    // disabled even when the dosing opens them.
    const bool totalsReachable = d.totalsOpenForReader && ScreenReaderActive();
    m_ui->edtTotT->setEnabled(totalsReachable);
    m_ui->edtTotM->setEnabled(totalsReachable);
    ShowText(m_ui->edtPS, d.pillStrengthText);
    m_ui->gbxDailyDosing->setTitle(DosingCaptionText(d.caption));
    m_ui->btnDD->setText(d.buttonOffersOk ? kAcceptDosing : kChangeDosing);
    m_ui->btnCanDose->setVisible(d.cancelShown);
    // The tablets of the suggestion follow the pill strength.
    refreshSuggestion();
}

void NewEntryTab::dayEdited(DosingRow row, int day, const QString& text) {
    // A text that is no dose yet (typing "1." on the way to "1.5") is told when the box is
    // left, not at every key.
    m_rules->editDay(row, day, text);
    // The whole panel is redrawn, since one day's dose also bears on the other row and the totals.
    showDosing();
    QLineEdit* box = dayBox(row, day);
    // Differs when the rules put something else in place of the typed text. Deleting "5" leaves
    // "0"; with it selected, typing 7 gives "7" rather than "07".
    if (box->text() != text) {
        // The emptied box reads "0": the next key replaces it.
        box->selectAll();
    }
}

void NewEntryTab::dayLeft(DosingRow row, int day) {
    // Outside change mode the doses are not being edited, so leaving a box raises no message.
    if (!m_visit || !m_visit->newEntry.dosing.changeMode) {
        return;
    }
    // The user is told but not held in the box; btnDDClick, through tellProblem, is what sends the
    // focus back.
    if (const auto problem = m_rules->dayProblem(row, day)) {
        AlertBox(problem->message, kInvalidNumberCaption, kMbIconWarning);
    }
}

void NewEntryTab::tellProblem(const DosingProblem& problem) {
    AlertBox(problem.message, kInvalidNumberCaption, kMbIconWarning);
    QLineEdit* box =
        problem.box == DosingProblem::Box::day ? dayBox(problem.row, problem.day) : m_ui->edtPS;
    box->setFocus(Qt::OtherFocusReason);
}

void NewEntryTab::btnDDClick() {
    // Pressed by its shortcut the button leaves the focus in the pill strength box: what was
    // typed there is read first, as leaving the box would, so that it is not shown over.
    if (m_ui->edtPS->text() != m_visit->newEntry.dosing.pillStrengthText) {
        edtPSExit();
    }
    // Noted before the rules run, as they may switch the button between its two meanings. Only a
    // successful opening moves the focus to Sunday's tablets.
    const bool opening = !m_visit->newEntry.dosing.buttonOffersOk;
    if (const auto problem = m_rules->btnDDClick()) {
        // Returns without a redraw, with the focus in the box at fault.
        tellProblem(*problem);
        return;
    }
    showDosing();
    if (opening) {
        m_ui->edtCTSun->setFocus(Qt::OtherFocusReason);
    }
}

void NewEntryTab::btnCanDoseClick() {
    m_rules->btnCanDoseClick();
    showDosing();
}

void NewEntryTab::edtPSExit() {
    using Outcome = PillStrengthExit::Outcome;
    const PillStrengthExit exit = m_rules->leavePillStrength(m_ui->edtPS->text());
    switch (exit.outcome) {
    // The early return skips showDosing, so the box is not redrawn and the user is put back in it.
    case Outcome::required:
        AlertBox(QStringLiteral("Pill Strength is required for New Patients.\r\nPlease enter a "
                                "valid strenght in milligrams (e.g., 5)..."),
                 QStringLiteral("Pill Strength Required"), kMbIconWarning);
        m_ui->edtPS->setFocus(Qt::OtherFocusReason);
        return;
    case Outcome::notTaken:
    case Outcome::refused:
        // Both outcomes must come with a problem, as it is dereferenced unchecked. The redraw
        // below then shows the strength text the dosing holds.
        AlertBox(exit.problem->message, kInvalidNumberCaption, kMbIconWarning);
        break;
    case Outcome::unchanged:
    case Outcome::taken:
        break;
    }
    showDosing();
}

bool NewEntryTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->edtPS && event->type() == QEvent::FocusOut && m_visit) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or a menu taking the focus for a moment is no leaving of the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            edtPSExit();
        }
    }
    // The filter only watches: the event goes on, so the box does its own focus handling too.
    return QWidget::eventFilter(watched, event);
}

// ---- Entry panel

void NewEntryTab::btnNEntryClick() {
    if (!m_visit) {
        return;
    }
    // The summary is a snapshot of header INR, visit date and weekly total. Later dosing edits do
    // not reach lblNTWDval until this runs again.
    const HeaderInr inr = m_services.headerInr ? m_services.headerInr() : HeaderInr();
    showEntryInr(inr);
    m_ui->lblNdate->setText(m_services.patient ? m_services.patient->visitDate : QString());
    m_ui->lblNTWDval->setText(m_visit->newEntry.dosing.milligramTotal);
}

void NewEntryTab::resumeEntry(const QStringList& comments, const QString& notice) {
    m_ui->lblFSentry->setText(QStringLiteral("Flow Sheet Entry in Progress:"));
    m_ui->btnNEntry->show();
    // Setting the two texts fires their change signals, which is how the resumed comments and
    // notice get into the visit.
    m_ui->memNCom->setPlainText(comments.join(u'\n'));
    m_ui->edtPtNote->setText(notice);
}

void NewEntryTab::showEntryInr(const HeaderInr& inr) {
    m_visit->newEntry.inr = inr;
    m_ui->lblNINRval->setText(inr.value);
    m_ui->lblNidate->setText(inr.date);
    // The suggestion reads the INR from the header, not from the entry, so callers that change the
    // INR must update the header before calling here.
    refreshSuggestion();
}

// ---- Protocol suggestion

void NewEntryTab::readClinicNomogram() {
    // Emptied first, so that one clinic's nomogram cannot go on advising for another when there is
    // no clinic or no answer.
    m_nomogram = {};
    const QString clinic =
        m_services.configuredClinicKey ? m_services.configuredClinicKey() : QString();
    if (!m_serverLacksNomogram && !clinic.isEmpty() && m_services.call) {
        if (const auto answer = CallNomogram(m_services.call, clinic)) {
            m_nomogram = ReadNomogram(*answer);
        } else {
            // Remembered, so that a server without the procedure is not asked again at each change
            // of clinic.
            m_serverLacksNomogram = true;
        }
    }
    refreshSuggestion();
}

void NewEntryTab::refreshSuggestion() {
    if (!m_visit) {
        return;
    }
    const DailyDosing& dosing = m_visit->newEntry.dosing;
    SuggestionInputs in;
    in.inr = m_services.headerInr ? m_services.headerInr() : HeaderInr();
    in.goal = m_services.goal ? m_services.goal() : QString();
    in.lastEntryDate = m_lastEntryDate;
    // The weekly dose is taken from lastFiledMilligrams and not from the milligram row on screen,
    // so typing in the day boxes does not shift the dose the advice starts from.
    in.filedWeeklyMilligrams = FiledWeeklyMilligrams(dosing.lastFiledMilligrams);
    in.pillStrength = dosing.pillStrength;
    in.today = today();
    const ProtocolSuggestion suggestion = SuggestDoseChange(m_nomogram, in);
    m_suggestion->showSuggestion(suggestion);
    // Kept in the visit whether or not it is wanted in the note; includeInNote holds that choice
    // separately.
    m_visit->protocolSuggestion.shownNoteLine = suggestion.noteLine();
}

void NewEntryTab::btnNoINRClick() {
    // Whether an INR is set aside is itself the button's state: a value present means the button
    // now reads "Undo".
    if (m_visit->newEntry.clearedInr) {
        undoClearInr();
    } else {
        clearInr();
    }
}

void NewEntryTab::clearInr() {
    NewEntry& entry = m_visit->newEntry;
    // Must be saved before the header is blanked. With 2.5 in the header, 2.5 is set aside, header
    // and entry go empty, and Undo brings 2.5 back to both.
    entry.clearedInr = m_services.headerInr ? m_services.headerInr() : HeaderInr();
    if (m_services.showHeaderInr) {
        m_services.showHeaderInr(HeaderInr());
    }
    showEntryInr(HeaderInr());
    m_ui->btnNoINR->setText(kUndo);
}

void NewEntryTab::undoClearInr() {
    NewEntry& entry = m_visit->newEntry;
    // Copied out first, because the reset on the next line destroys the stored value. A value must
    // be present, which btnNoINRClick checks before calling.
    const HeaderInr restored = *entry.clearedInr;
    entry.clearedInr.reset();
    if (m_services.showHeaderInr) {
        m_services.showHeaderInr(restored);
    }
    showEntryInr(restored);
    m_ui->btnNoINR->setText(kClearInr);
}

void NewEntryTab::btnMissedApptClick() {
    m_visit->visitCode = 3;
    // Cleared already: the INR set aside then is the one Undo brings back.
    if (!m_visit->newEntry.clearedInr) {
        clearInr();
    }
    AlertBox(QStringLiteral("Missed appointment flag set."), QStringLiteral("Flag Set"),
             kMbIconInformation);
}

void NewEntryTab::btnCloseClick() {
    // Checked before anything is marked, so a notice with a problem leaves the entry's accepted
    // flag as it was and sends no signal.
    if (const auto problem = NoticeProblem(m_visit->newEntry)) {
        AlertBox(*problem, kFiledTextCaption, kMbIconWarning);
        m_ui->edtPtNote->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_visit->newEntry.accepted = true;
    if (m_visit->newEntry.comments.isEmpty()) {
        // The box's change signal carries this line into the visit, so the comments are no longer
        // empty when entryAccepted goes out.
        m_ui->memNCom->setPlainText(kNoCommentsLine);
    }
    Q_EMIT entryAccepted();
}

void NewEntryTab::btnCanEntClick() {
    // Clearing the boxes also empties the comments and notice in the visit, through their change
    // signals. Dosing and INR are left as they stand.
    m_ui->memNCom->clear();
    m_ui->edtPtNote->clear();
    m_visit->newEntry.accepted = false;
}

void NewEntryTab::commentsChanged() {
    if (m_visit) {
        // Rereads the whole box, so typed, resumed, cleared and filled-in comments reach the visit
        // by the same path.
        m_visit->newEntry.comments = MemoLines(*m_ui->memNCom);
    }
}

} // namespace tolvane
