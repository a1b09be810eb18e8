#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace tolvane::broker {

// The broker's error window: a text in a fixed-pitch, read-only memo with an OK button.
class TfrmErrMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmErrMsg(const QString& text, const QString& caption = "Error Encountered",
                        QWidget* parent = nullptr);

    QPlainTextEdit* mmoErrorMessage;
    QPushButton* Button1;
};

// Shows text in TfrmErrMsg, modally ("Error Encountered" unless another caption is given).
void ShowErrorText(const QString& text, const QString& caption = "Error Encountered",
                   QWidget* parent = nullptr);

} // namespace tolvane::broker
