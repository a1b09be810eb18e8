#include "flowsheet/entry/protocol_suggestion_panel.h"

#include "broker/broker_error.h"
#include "common/screen_reader.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace tolvane {

namespace {

// How the broker raises a refusal sent in the reply's security segment.
constexpr const char* kRefusedAction = "Error Returned";
// Wide enough for a row and its weekly total on a line or two.
constexpr int kPanelChars = 60;

// A figure stays on one line with its unit when the text wraps.
QString KeptWithUnits(QString text) {
    return text.replace(QStringLiteral(" %"), QStringLiteral("\u00a0%"))
        .replace(QStringLiteral(" mg"), QStringLiteral("\u00a0mg"));
}

QLabel* WrappedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

std::optional<QStringList> CallNomogram(const NomogramCall& call, const QString& clinicKey) {
    try {
        return call(QStringLiteral("TOLV2 NOMOGRAM"), {clinicKey});
    } catch (const broker::EBrokerError& e) {
        if (e.Code() == 0 && e.Action() == kRefusedAction) {
            return std::nullopt;
        }
        throw;
    }
}

ProtocolSuggestionPanel::ProtocolSuggestionPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Protocol suggestion"), parent) {
    setObjectName(QStringLiteral("gbxProtocolSuggestion"));
    setMaximumWidth(fontMetrics().averageCharWidth() * kPanelChars);
    setMinimumWidth(fontMetrics().averageCharWidth() * (kPanelChars * 2 / 3));
    auto* layout = new QVBoxLayout(this);

    m_reason = WrappedLabel("lblSuggestionReason", this);
    layout->addWidget(m_reason);

    m_advice = new QWidget(this);
    auto* form = new QFormLayout(m_advice);
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    m_inr = WrappedLabel("lblSuggestionInr", m_advice);
    m_row = WrappedLabel("lblSuggestionRow", m_advice);
    QFont bold = m_row->font();
    bold.setBold(true);
    m_row->setFont(bold);
    m_total = WrappedLabel("lblSuggestionTotal", m_advice);
    m_hold = WrappedLabel("lblSuggestionHold", m_advice);
    m_text = WrappedLabel("lblSuggestionAdvice", m_advice);
    form->addRow(QStringLiteral("INR:"), m_inr);
    form->addRow(QStringLiteral("Protocol row:"), m_row);
    form->addRow(QStringLiteral("Weekly total:"), m_total);
    form->addRow(QStringLiteral("Doses to hold:"), m_hold);
    form->addRow(QStringLiteral("Advice:"), m_text);
    layout->addWidget(m_advice);

    m_decides = WrappedLabel("lblSuggestionDecides", this);
    m_decides->setText(kClinicianDecides);
    QFont italic = m_decides->font();
    italic.setItalic(true);
    m_decides->setFont(italic);
    layout->addWidget(m_decides);

    m_inNote = new QCheckBox(QStringLiteral("Include in &note"), this);
    m_inNote->setObjectName(QStringLiteral("ckbSuggestionInNote"));
    SetSpokenText(m_inNote, QStringLiteral("Include the protocol suggestion in the progress note"));
    layout->addWidget(m_inNote);
    layout->addStretch();
    connect(m_inNote, &QCheckBox::toggled, this, &ProtocolSuggestionPanel::includeInNoteChanged);
    hide();
}

void ProtocolSuggestionPanel::showSuggestion(const ProtocolSuggestion& s) {
    using Kind = ProtocolSuggestion::Kind;
    setVisible(s.kind != Kind::hidden);
    const bool advice = s.kind == Kind::advice;
    m_reason->setVisible(s.kind == Kind::reason);
    m_reason->setText(s.reason);
    m_advice->setVisible(advice);
    m_decides->setVisible(advice);
    m_inNote->setVisible(advice);
    m_inr->setText(s.inr);
    m_row->setText(KeptWithUnits(s.row));
    m_total->setText(KeptWithUnits(s.weeklyTotal));
    m_hold->setText(s.hold);
    m_text->setText(s.advice);
    // Measuring wrapped text takes its layout: while the window is not yet on the screen (the
    // record loading), the panel is measured when it is shown.
    m_fitWhenShown = !window()->isVisible();
    if (!m_fitWhenShown) {
        fitHeight();
    }
    SetSpokenText(this, title(),
                  advice ? s.row + QStringLiteral(". ") + s.weeklyTotal + QStringLiteral(". ") +
                               kClinicianDecides
                         : s.reason);
}

// The row beside the dosing sizes the group by its size hint, which counts each wrapped text as
// one line: ask for the height of every line at the width the group has (its narrowest before
// it is laid out). The width does not follow the height, so this settles in one resize.
void ProtocolSuggestionPanel::fitHeight() {
    const int height =
        isHidden() ? 0 : layout()->totalHeightForWidth(std::max(width(), minimumWidth()));
    if (height != minimumHeight()) {
        setMinimumHeight(height);
    }
}

void ProtocolSuggestionPanel::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    if (m_fitWhenShown) {
        m_fitWhenShown = false;
        fitHeight();
    }
}

void ProtocolSuggestionPanel::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    fitHeight();
}

bool ProtocolSuggestionPanel::includeInNote() const {
    return m_inNote->isChecked();
}

} // namespace tolvane
