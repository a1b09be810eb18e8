#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace tolvane {

// "Bridging Comments": the comments on bridging with low molecular weight heparin that are
// filed with the record, edited in one memo. Created once for the run, hidden.
class TBridgeCommentDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBridgeCommentDlg(QWidget* parent);

    QStringList lines() const;
    void setLines(const QStringList& lines);
    void clearLines();
    // Shown modally until closed with OK (true) or Cancel (false, Escape and the close box).
    bool showModal();

    // OK keeps the dialog open while a line cannot be filed, after telling the user.
    void accept() override;

private:
    QPlainTextEdit* m_memo;
};

} // namespace tolvane
