#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tolvane {

// The About box: the version information and CRC-32 of the program file, the legal notice
// and the accessibility statement.
class TfrmAboutTolvane : public QDialog {
    Q_OBJECT

public:
    // programFile: the program described (the running one by default).
    explicit TfrmAboutTolvane(const QString& programFile, QWidget* parent = nullptr);
    explicit TfrmAboutTolvane(QWidget* parent = nullptr);

    // Caret at the start of both memos, nothing selected.
    void clearSelections();

private:
    QLabel* const lblProductName;
    QLabel* const lblFileVersion;
    QLabel* const lblCompanyName;
    QLabel* const lblOriginalFileName;
    QLabel* const lblComments;
    QLabel* const lblFileDescription;
    QLabel* const lblInternalName;
    QLabel* const lblCRC;
    QPlainTextEdit* const lblLegalCopyright;
    QPlainTextEdit* const lbl508Notice;
    QPushButton* const cmdOK;
};

// Opens the About box modally and releases it when it closes (Help > About Tolvane).
void ShowAbout(QWidget* parent = nullptr);
// The same for another program file.
void ShowAboutProgram(QWidget* parent, const QString& programFile);

// "CRC: " and the CRC-32 as 8 upper-case hexadecimal digits.
QString CrcLine(quint32 crc);

} // namespace tolvane
