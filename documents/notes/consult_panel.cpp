/*
 * Completes one pending consult with the current note and then has the main window closed. The
 * panel starts hidden and needs setServices() and setConsults() before OK can do its work. OK
 * picks a line, hides the panel, files the completion through RunFiling and tells the user how it
 * went; Cancel goes straight to closing. With no services or no note, OK files nothing.
 */
#include "documents/notes/consult_panel.h"

#include "common/alert_box.h"
#include "common/call_layer.h"
#include "common/lookup_controls.h"
#include "common/pieces.h"
#include "documents/notes/note_calls.h"
#include "documents/notes/note_services.h"
#include "documents/notes/progress_note.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {

TConsultPanel::TConsultPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnlConsult"));
    setFrameShape(QFrame::StyledPanel);
    auto* label = new QLabel(QStringLiteral("Choose the pending consult to resolve:"), this);
    label->setObjectName(QStringLiteral("lblConsult"));
    m_lbxConsult = new LookupListBox(this);
    m_lbxConsult->setObjectName(QStringLiteral("lbxConsult"));
    // The date the consult was asked for and what it asks.
    m_lbxConsult->setColumns(CaretColumns{{1, 4}, {12}});
    label->setBuddy(m_lbxConsult);
    m_btnConsult = new QPushButton(QStringLiteral("&OK"), this);
    m_btnConsult->setObjectName(QStringLiteral("btnConsult"));
    m_btnCanCon = new QPushButton(QStringLiteral("&Cancel"), this);
    m_btnCanCon->setObjectName(QStringLiteral("btnCanCon"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnConsult);
    buttons->addWidget(m_btnCanCon);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_lbxConsult, 1);
    layout->addLayout(buttons);
    connect(m_btnConsult, &QPushButton::clicked, this, &TConsultPanel::btnConsultClick);
    connect(m_btnCanCon, &QPushButton::clicked, this, &TConsultPanel::btnCanConClick);
    hide();
}

void TConsultPanel::setServices(const NoteServices* services, const ProgressNote* note) {
    m_services = services;
    m_note = note;
}

QStringList TConsultPanel::Consults() const {
    return m_lbxConsult->lines();
}

void TConsultPanel::setConsults(const QStringList& lines) {
    m_lbxConsult->setLines(lines);
}

void TConsultPanel::btnConsultClick() {
    QString line;
    // A single consult needs no highlighting. With several, the selection is tested first, because
    // a list can have a current row that isn't selected.
    if (m_lbxConsult->count() == 1) {
        line = m_lbxConsult->lineAt(0);
    } else if (!m_lbxConsult->selectedItems().isEmpty()) {
        line = m_lbxConsult->currentLine();
    }
    // This also catches an empty list. The panel stays open, so the user can choose and press OK
    // again.
    if (line.isEmpty()) {
        AlertBox(QStringLiteral("Please highlight consult to complete"),
                 QStringLiteral("Choose Consult"), kMbIconWarning);
        return;
    }
    hide();
    if (m_services != nullptr && m_services->calls != nullptr && m_note != nullptr) {
        // The lambda holds line by reference, so it has to run before this method returns.
        RunFiling(m_services->reportError, [&] {
            // The second caret piece of the line tells CompleteConsult which consult is meant.
            if (CompleteConsult(*m_services->calls, Piece(line, u'^', 2), m_note->number(),
                                m_services->subject().userNumber)) {
                AlertBox(QStringLiteral("Consult completed; alert sent."),
                         QStringLiteral("Consult Complete"), kMbIconWarning);
            } else {
                AlertBox(QStringLiteral("Unable to complete consult."),
                         QStringLiteral("Consult Incomplete"), kMbIconWarning);
            }
        });
    }
    // A consult that couldn't be completed closes the window too; the message is the user's notice
    // that it is still pending.
    closeMainWindow();
}

void TConsultPanel::btnCanConClick() {
    hide();
    closeMainWindow();
}

void TConsultPanel::closeMainWindow() {
    // closeMainWindow may be unset, and then the buttons just hide the panel.
    if (m_services != nullptr && m_services->closeMainWindow) {
        m_services->closeMainWindow();
    }
}

} // namespace tolvane
