#pragma once

#include "flowsheet/model/nomogram.h"

#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;

namespace tolvane {

// One remote procedure with literal parameters; the answer lines come back.
using NomogramCall =
    std::function<QStringList(const QString& procedure, const QStringList& literals)>;

// "TOLV2 NOMOGRAM" for the clinic. Nothing when the server does not offer the procedure: a
// hospital server without it refuses the name (or the context) in the reply's security
// segment, which is no error for the user to see. Every other failure is thrown as it comes.
std::optional<QStringList> CallNomogram(const NomogramCall& call, const QString& clinicKey);

// The group "Protocol suggestion" beside the dosing: the row of the clinic's protocol that
// applies to the INR, the weekly total and the doses to hold it suggests, its advice, and that
// the clinician decides; or why there is no suggestion. It displays only: no dose box is
// touched from here.
class ProtocolSuggestionPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ProtocolSuggestionPanel(QWidget* parent = nullptr);

    // Hidden for a suggestion of the kind hidden.
    void showSuggestion(const ProtocolSuggestion& suggestion);
    bool includeInNote() const;

Q_SIGNALS:
    // "Include in note" was ticked or cleared.
    void includeInNoteChanged(bool include);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    bool m_fitWhenShown = false; // a suggestion came while the window was not shown
    QLabel* m_reason;
    QWidget* m_advice; // the rows of a suggestion
    QLabel* m_inr;
    QLabel* m_row;
    QLabel* m_total;
    QLabel* m_hold;
    QLabel* m_text;
    QLabel* m_decides;
    QCheckBox* m_inNote;
};

} // namespace tolvane
