/*
 * Collects a complication from the tab's boxes, comment and date and files it with the visit or
 * alone. Each widget signal writes straight into one pending complication, so the buttons read
 * that object and not the boxes. Both filing buttons run the same check; one marks the entry for
 * the completion and asks for the entry complete sheet, the other sends it at once and ends the
 * program. attach has to come before startVisit, because until then the entries go to a spare
 * object.
 */
#include "complications_tab.h"

#include "common/alert_box.h"
#include "common/date_text.h"
#include "common/filed_text.h"
#include "common/screen_reader.h"
#include "flowsheet/memo_lines.h"
#include "ui_complications_tab.h"

namespace tolvane {

namespace {

using K = ComplicationKind;

// Drives both the connections in the constructor and the clearing in btnXCompClick. Thrombosis is
// left out because its box is connected and cleared by itself.
constexpr K kBleedingKinds[] = {K::death,          K::criticalArea, K::hospitalization,
                                K::hemoglobinDrop, K::transfusion,  K::otherMajor,
                                K::minorBleed};

const QStringList kMinorBleedLines = {
    QStringLiteral("Any other bleeding complication  (ecchymosis, "),
    QStringLiteral("epistaxis, hematuria, etc.)  without a definable "),
    QStringLiteral("cause (i.e. hematuria r/t UTI, bruise r/t trauma, "),
    QStringLiteral("epistaxis r/t URI, etc.)."),
};

const QString kNothingToFile = QStringLiteral("Nothing to file.");

void Emphasise(QLabel* label, double scale) {
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
}

} // namespace

TComplicationsTab::TComplicationsTab(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TComplicationsTab>()) {
    m_ui->setupUi(this);
    Emphasise(m_ui->lblComplications, 1.3);
    for (QLabel* heading : {m_ui->lblBleeding, m_ui->lblThrombosis}) {
        Emphasise(heading, 1.1);
    }
    for (QLabel* heading : {m_ui->lblMajor, m_ui->lblMinor}) {
        Emphasise(heading, 1.0);
    }
    m_ui->gbxComments->hide();

    // The description of the minor bleed box reads like its caption: no frame, the window's
    // colour, as high as its four lines.
    SetMemoLines(*m_ui->memMinorC, kMinorBleedLines);
    m_ui->memMinorC->viewport()->setAutoFillBackground(false);
    const QFontMetrics metrics(m_ui->memMinorC->font());
    // Four line spacings, the document margin above and below, and 4 pixels to spare: with a
    // spacing of 16 and a margin of 4 that is 64 + 8 + 4 = 76.
    m_ui->memMinorC->setFixedHeight(metrics.lineSpacing() * int(kMinorBleedLines.size()) +
                                    2 * int(m_ui->memMinorC->document()->documentMargin()) + 4);
    SetSpokenText(m_ui->ckbMinorC, QStringLiteral("Minor bleeding"), kMinorBleedLines.join(""));

    for (const K kind : kBleedingKinds) {
        // toggled also fires when code changes a box, so clearing the tab runs the same handler as
        // a click.
        connect(kindBox(kind), &QCheckBox::toggled, this,
                [this, kind](bool checked) { ckbBleedingClick(kind, checked); });
    }
    connect(m_ui->ckbTT, &QCheckBox::toggled, this, &TComplicationsTab::ckbTTClick);
    connect(m_ui->ckbCC, &QCheckBox::toggled, this, &TComplicationsTab::ckbCCClick);
    connect(m_ui->memMCother, &QPlainTextEdit::textChanged, this,
            [this] { complication().commentLines = MemoLines(*m_ui->memMCother); });
    connect(m_ui->dtpComp, &QDateEdit::dateChanged, this,
            [this](QDate date) { complication().date = date; });
    connect(m_ui->btnCCom, &QPushButton::clicked, this, &TComplicationsTab::btnCComClick);
    connect(m_ui->btnFileC, &QPushButton::clicked, this, &TComplicationsTab::btnFileCClick);
    connect(m_ui->btnXComp, &QPushButton::clicked, this, &TComplicationsTab::btnXCompClick);
}

TComplicationsTab::~TComplicationsTab() = default;

void TComplicationsTab::attach(ComplicationsSession session) {
    m_session = std::move(session);
}

PendingComplication& TComplicationsTab::complication() {
    // The spare object gives the handlers something to write to before a session is attached, so
    // they need no null check.
    return m_session.complication ? *m_session.complication : m_unattached;
}

QDate TComplicationsTab::today() const {
    return m_session.today ? m_session.today() : QDate::currentDate();
}

void TComplicationsTab::startVisit() {
    m_ui->dtpComp->setDate(today());
    // Written explicitly because dateChanged stays silent when the box already shows today, and
    // the complication would then keep its old date.
    complication().date = m_ui->dtpComp->date();
    const bool newPatient = m_session.patient && m_session.patient->newPatient;
    // A new patient is entered on the server only during the visit's completion, so filing a
    // complication alone is not offered.
    m_ui->btnFileC->setEnabled(!newPatient);
}

QCheckBox* TComplicationsTab::kindBox(ComplicationKind kind) const {
    // Callers use the result without a null check, so a kind added to kBleedingKinds needs a case
    // here too.
    switch (kind) {
    case K::death:
        return m_ui->ckbMCDeath;
    case K::criticalArea:
        return m_ui->ckbMCR;
    case K::hospitalization:
        return m_ui->ckbMCH;
    case K::hemoglobinDrop:
        return m_ui->ckbMChgb;
    case K::transfusion:
        return m_ui->ckbMCtran;
    case K::otherMajor:
        return m_ui->ckbMCother;
    case K::minorBleed:
        return m_ui->ckbMinorC;
    case K::thrombosis:
        return m_ui->ckbTT;
    }
    return nullptr;
}

void TComplicationsTab::ckbBleedingClick(ComplicationKind kind, bool checked) {
    // Has to come before the comment box is ticked: that runs ckbCCClick, which asks whether a
    // complication is pending and would otherwise warn at the very first tick.
    complication().set(kind, checked);
    switch (CommentBoxAfter(kind, checked, m_ui->memMCother->document()->isEmpty())) {
    case CommentBoxEffect::check:
        m_ui->ckbCC->setChecked(true);
        break;
    case CommentBoxEffect::uncheck:
        m_ui->ckbCC->setChecked(false);
        break;
    case CommentBoxEffect::none:
        break;
    }
}

void TComplicationsTab::ckbTTClick(bool checked) {
    ckbBleedingClick(K::thrombosis, checked);
}

void TComplicationsTab::ckbCCClick(bool checked) {
    PendingComplication& c = complication();
    // Unticking hides the comment but does not erase its text, which is there again when the box
    // is ticked once more.
    if (!checked) {
        c.comment = false;
        m_ui->gbxComments->hide();
        return;
    }
    if (!c.pending()) {
        AlertBox(QStringLiteral("Please select a complication to comment on."),
                 QStringLiteral("Select Complication"), kMbIconWarning);
        // Runs this handler again with false, which clears the comment mark and hides the group.
        m_ui->ckbCC->setChecked(false);
        return;
    }
    c.comment = true;
    m_ui->gbxComments->show();
    m_ui->memMCother->setFocus(Qt::OtherFocusReason);
}

bool TComplicationsTab::fileable() {
    const QString userName = m_session.patient ? m_session.patient->userName : QString();
    if (const auto problem = ComplicationProblem(complication(), today(), userName)) {
        AlertBox(problem->text, problem->caption, kMbIconWarning);
        m_ui->memMCother->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void TComplicationsTab::btnCComClick() {
    if (!complication().pending()) {
        AlertBox(kNothingToFile, QStringLiteral("No Changes"), kMbIconWarning);
        return;
    }
    if (!fileable()) {
        return;
    }
    // Nothing is sent here; the mark only says that the entry is to go with the visit.
    complication().fileOnCompletion = true;
    Q_EMIT entryCompleteSheetWanted();
}

void TComplicationsTab::btnFileCClick() {
    PendingComplication& c = complication();
    if (!c.pending()) {
        AlertBox(kNothingToFile, QStringLiteral("No Changes Made"), kMbIconInformation);
        return;
    }
    if (!fileable()) {
        return;
    }
    // Asked after the checks, so the user confirms only an entry that can be filed. Any answer but
    // OK leaves everything as it was.
    if (AlertBox(QStringLiteral("This will file JUST the complications report and exit.\r\nNo "
                                "other information will be saved."),
                 QStringLiteral("File Complications Only"),
                 kMbOkCancel | kMbIconInformation) != kIdOk) {
        return;
    }
    // This path needs an attached session with a patient and a file callback; neither is tested
    // here.
    const PatientContext& patient = *m_session.patient;
    FilingAnswer answer;
    try {
        answer = ReadFilingAnswer(m_session.file(
            QStringLiteral("TOLV3 COMPENT"),
            {patient.patientNumber, patient.userNumber, QString::number(c.code()),
             ComplicationFiledAloneText(c, today(), patient.userName), ShortDateText(c.date)}));
    } catch (const std::exception& e) {
        // Not filed: the entries stay for another try or for the visit.
        if (m_session.reportError) {
            m_session.reportError(QString::fromUtf8(e.what()));
        }
        return;
    }
    if (answer.refused) {
        // The list of earlier filings is empty because this one stands alone. The tab keeps its
        // entries and the program stays open.
        AlertBox(FilingRefusedText(QStringLiteral("The complication"), answer.reason, {}),
                 kFilingRefusedCaption, kMbIconWarning);
        return;
    }
    if (m_session.unlockAndEnd) {
        m_session.unlockAndEnd();
    }
}

void TComplicationsTab::btnXCompClick() {
    PendingComplication& c = complication();
    // The text goes first, so that the handlers run by the unticking below find an empty comment
    // box.
    m_ui->memMCother->clear();
    // Cleared directly as well, because a box that is already unticked sends no signal. The date
    // is left as it is.
    c.kinds = {};
    c.fileOnCompletion = false;
    for (const K kind : kBleedingKinds) {
        kindBox(kind)->setChecked(false);
    }
    m_ui->ckbTT->setChecked(false);
    m_ui->ckbCC->setChecked(false);
    Q_EMIT entryCompleteSheetWanted();
}

} // namespace tolvane
