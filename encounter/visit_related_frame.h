#pragma once

#include "encounter/visit_related_rules.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;

namespace tolvane {

// The question frame of the encounter dialog: the group "Visit Related To" with a Yes and a
// No box for each visit-related question, kept to the Yes/No rules whoever changes a box.
class TfraVisitRelated : public QWidget {
    Q_OBJECT
public:
    explicit TfraVisitRelated(QWidget* parent = nullptr);

    QCheckBox* yesBox(Question q) const { return m_yes[static_cast<std::size_t>(Index(q))]; }
    QCheckBox* noBox(Question q) const { return m_no[static_cast<std::size_t>(Index(q))]; }

    // Preparing the dialog: the rows of the questions that apply are enabled, the others not.
    void setApplicable(const ApplicableQuestions& applicable);
    const ApplicableQuestions& applicable() const { return m_applicable; }
    void loadAnswers(const THarloData& answers);
    THarloData readAnswers() const;
    bool scYesChecked() const;
    // The focus on the first box that can take it, top to bottom.
    void focusFirstBox();

    // The shared click handler of the sixteen boxes.
    void chkClick(QuestionBox box);

private:
    VisitRelatedBoxes boxState() const;
    void showBoxes(const VisitRelatedBoxes& boxes);

    QGroupBox* m_group = nullptr;
    std::array<QCheckBox*, kQuestionCount> m_yes{};
    std::array<QCheckBox*, kQuestionCount> m_no{};
    ApplicableQuestions m_applicable;
    std::array<bool, kQuestionCount> m_rowsEnabled{};
    bool m_showing = false; // the frame itself is setting the boxes
};

} // namespace tolvane
