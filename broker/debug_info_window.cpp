/*
 * Shows a text in a small dialog with an OK button, or writes it to standard error when no widget
 * application exists.
 */
#include "broker/debug_info_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace tolvane::broker {

TfrmDebugInfo::TfrmDebugInfo(const QString& text, QWidget* parent)
    : QDialog(parent), m_label(new QLabel(text, this)) {
    setObjectName("frmDebugInfo");
    setWindowTitle("QZKBroker Debug Info");
    m_label->setObjectName("lblDebugInfo");
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void TfrmDebugInfo::ShowModal(const QString& text) {
    // The cast gives null without an application object and also for a console one; creating a
    // widget there would abort the program.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        TfrmDebugInfo window(text);
        // Blocks until the dialog is closed.
        window.exec();
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace tolvane::broker
