#pragma once

#include <QDialog>

class QLabel;

namespace tolvane::broker {

// Tells a developer where the callback protocol listens, before the server is asked to call.
class TfrmDebugInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDebugInfo(const QString& text, QWidget* parent = nullptr);

    // Modal when a widget application runs; otherwise the text goes to standard error.
    static void ShowModal(const QString& text);

private:
    QLabel* m_label;
};

} // namespace tolvane::broker
