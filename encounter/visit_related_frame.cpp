/*
 * Shows the visit-related questions as a grid of Yes and No check boxes and keeps them to the
 * shared rules. Clicks, preparation and loading take the same path: the widgets are read into a
 * VisitRelatedBoxes, a rule function alters that copy, and showBoxes writes it back. m_showing
 * marks the write-back, so the signals it causes do not start the path again. setApplicable comes
 * before loadAnswers, because loading and later clicks use the applicable questions it stores.
 */
#include "encounter/visit_related_frame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tolvane {

namespace {

struct Row {
    Question question;
    const char* yesName;
    const char* yesCaption;
    const char* noName;
    const char* noCaption;
};

// Top to bottom, as the frame shows them.
constexpr Row kRows[] = {
    {Question::serviceConnected, "chkSCYes", "Service Connected Condition     Yes", "chkSCNo",
     "Service Connected Condition    No"},
    {Question::combatVeteran, "chkCVYes", "Combat Vet (Combat Related)     Yes", "chkCVNo",
     "Combat Vet (Combat Related)    No"},
    {Question::agentOrange, "chkAOYes", "Agent Orange Exposure     Yes", "chkAONo",
     "Agent Orange Exposure    No"},
    {Question::radiation, "chkIRYes", "Ionizing Radiation Exposure     Yes", "chkIRNo",
     "Ionizing Radiation Exposure    No"},
    {Question::southwestAsia, "chkECYes", "Southwest Asia Conditions     Yes", "chkECNo",
     "Southwest Asia Conditions     No"},
    {Question::shipboardHazard, "chkSHDYes", "Shipboard Hazard and Defense     Yes", "chkSHDNo",
     "Shipboard Hazard and Defense     No"},
    {Question::mst, "chkMSTYes", "MST     Yes", "chkMSTNo", "MST     No"},
    {Question::headNeckCancer, "chkHNCYes", "Head and/or Neck Cancer    Yes", "chkHNCNo",
     "Head and/or Neck Cancer    No"},
};

// A Yes box's tag is its question's number, the No box's that number plus 10.
constexpr int kNoTagOffset = 10;

} // namespace

TfraVisitRelated::TfraVisitRelated(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fraVisitRelated"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_group = new QGroupBox(QStringLiteral("Visit Related To"), this);
    m_group->setObjectName(QStringLiteral("gbxVisitRelated"));
    outer->addWidget(m_group);

    auto* grid = new QGridLayout(m_group);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    auto* yesHeading = new QLabel(QStringLiteral("Yes"), m_group);
    yesHeading->setObjectName(QStringLiteral("lblYes"));
    auto* noHeading = new QLabel(QStringLiteral("No"), m_group);
    noHeading->setObjectName(QStringLiteral("lblNo"));
    grid->addWidget(yesHeading, 0, 0, Qt::AlignHCenter);
    grid->addWidget(noHeading, 0, 1, Qt::AlignLeft);

    int line = 1;
    for (const Row& row : kRows) {
        const auto at = static_cast<std::size_t>(Index(row.question));
        // Tags count from 1: the question with index 0 gets tag 1 on its Yes box and 11 on its No
        // box.
        const int number = Index(row.question) + 1;
        auto* yes = new QCheckBox(m_group);
        yes->setObjectName(QString::fromLatin1(row.yesName));
        // Drawn without text: the caption is what a screen reader says for it.
        yes->setAccessibleName(QString::fromLatin1(row.yesCaption));
        yes->setProperty("tag", number);
        auto* no = new QCheckBox(QString::fromLatin1(row.noCaption), m_group);
        no->setObjectName(QString::fromLatin1(row.noName));
        no->setProperty("tag", number + kNoTagOffset);
        // Stored by question index, not by grid line: combat veteran is second on the screen but
        // keeps its own index here, so these arrays line up with those of VisitRelatedBoxes.
        m_yes[at] = yes;
        m_no[at] = no;
        grid->addWidget(yes, line, 0, Qt::AlignHCenter);
        grid->addWidget(no, line, 1);
        ++line;
        // The handler runs after every change, made by the user or by the program.
        const Question q = row.question;
        // toggled is emitted once isChecked() has its new value, and for setChecked() as well as
        // for a click. q is captured by value because the handler outlives this pass of the loop.
        connect(yes, &QCheckBox::toggled, this, [this, q] {
            if (!m_showing) {
                chkClick({q, true});
            }
        });
        connect(no, &QCheckBox::toggled, this, [this, q] {
            if (!m_showing) {
                chkClick({q, false});
            }
        });
    }
    // Every row stays disabled until the dialog knows which questions apply.
    showBoxes(VisitRelatedBoxes{});
}

VisitRelatedBoxes TfraVisitRelated::boxState() const {
    VisitRelatedBoxes boxes;
    // The flags come from m_rowsEnabled and not from isEnabled(), which is also false while a
    // parent widget is disabled and would then make answered rows read as unanswered.
    boxes.enabled = m_rowsEnabled;
    for (const Question q : kQuestions) {
        const auto at = static_cast<std::size_t>(Index(q));
        boxes.yes[at] = m_yes[at]->isChecked();
        boxes.no[at] = m_no[at]->isChecked();
    }
    return boxes;
}

void TfraVisitRelated::showBoxes(const VisitRelatedBoxes& boxes) {
    // Without the flag, the first setChecked() that changes a box would run chkClick in the middle
    // of the loop, with some boxes new and others still old.
    m_showing = true;
    m_rowsEnabled = boxes.enabled;
    for (const Question q : kQuestions) {
        const auto at = static_cast<std::size_t>(Index(q));
        m_yes[at]->setChecked(boxes.yes[at]);
        m_no[at]->setChecked(boxes.no[at]);
        m_yes[at]->setEnabled(boxes.enabled[at]);
        m_no[at]->setEnabled(boxes.enabled[at]);
    }
    m_showing = false;
}

void TfraVisitRelated::chkClick(QuestionBox box) {
    VisitRelatedBoxes boxes = boxState();
    // boxes already includes the click, as ApplyBoxChange expects, so box just names which one
    // changed.
    ApplyBoxChange(boxes, box, m_applicable);
    showBoxes(boxes);
}

void TfraVisitRelated::setApplicable(const ApplicableQuestions& applicable) {
    m_applicable = applicable;
    VisitRelatedBoxes boxes = boxState();
    // Changes the enabled flags alone; check marks stay as they are, and the service connection
    // rules are not run here.
    EnableApplicableRows(boxes, applicable);
    showBoxes(boxes);
}

void TfraVisitRelated::loadAnswers(const THarloData& answers) {
    VisitRelatedBoxes boxes = boxState();
    LoadAnswers(boxes, answers, m_applicable);
    showBoxes(boxes);
}

THarloData TfraVisitRelated::readAnswers() const {
    return ReadAnswers(boxState());
}

bool TfraVisitRelated::scYesChecked() const {
    // Looks at the check mark whether or not the row is enabled, while readAnswers() leaves
    // disabled rows out.
    return yesBox(Question::serviceConnected)->isChecked();
}

void TfraVisitRelated::focusFirstBox() {
    // Follows kRows for the order on the screen: if the service connection row is disabled, combat
    // veteran is tried next. With no enabled box the focus stays where it is.
    for (const Row& row : kRows) {
        for (QCheckBox* box : {yesBox(row.question), noBox(row.question)}) {
            if (box->isEnabled()) {
                box->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
}

} // namespace tolvane
