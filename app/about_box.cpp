/*
 * Builds and shows a dialog describing one program file. The constructor does nearly all the work:
 * it creates the labels and memos, fills them from the file's version fields and checksum, fits
 * the memos and lays everything out. ShowAbout picks the running program and passes it to
 * ShowAboutProgram, which builds the dialog, clears the memo selections, centres it and runs it
 * until it is closed. The dialog reads the file once and does not refresh.
 */
#include "app/about_box.h"

#include "app/logo.h"
#include "app/product_texts.h"
#include "app/program_version.h"
#include "app/window_layout.h"
#include "common/file_crc.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {
namespace {

constexpr int kLogoSize = 72;

// The parent owns the label. Each caller passes the member's own name as object name, so the
// widget can be found by it.
QLabel* infoLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    // Site administrators copy versions and checksums into support requests.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Read-only text can still be selected for copying. Tab has to leave the memo instead of counting
// as input to it, or keyboard users could not move on to the OK button.
QPlainTextEdit* memo(const char* name, const QString& accessibleName, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setAccessibleName(accessibleName);
    edit->setTabChangesFocus(true);
    return edit;
}

} // namespace

// Pads with zeros to eight digits, so 0x1a2b3c gives "CRC: 001A2B3C"; unpadded, checksums with
// leading zeros would differ in length. toUpper() applies to the digits alone.
QString CrcLine(quint32 crc) {
    return QStringLiteral("CRC: ") +
           QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

TfrmAboutTolvane::TfrmAboutTolvane(QWidget* parent)
    : TfrmAboutTolvane(RunningProgramFile(), parent) {}

// Version fields and checksum both come from programFile, so the box stays consistent when it
// describes a program other than the running one.
TfrmAboutTolvane::TfrmAboutTolvane(const QString& programFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      lblProductName(infoLabel("lblProductName", this)),
      lblFileVersion(infoLabel("lblFileVersion", this)),
      lblCompanyName(infoLabel("lblCompanyName", this)),
      lblOriginalFileName(infoLabel("lblOriginalFileName", this)),
      lblComments(infoLabel("lblComments", this)),
      lblFileDescription(infoLabel("lblFileDescription", this)),
      lblInternalName(infoLabel("lblInternalName", this)), lblCRC(infoLabel("lblCRC", this)),
      lblLegalCopyright(memo("lblLegalCopyright", QStringLiteral("Legal notice"), this)),
      lbl508Notice(memo("lbl508Notice", QStringLiteral("Accessibility statement"), this)),
      cmdOK(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("frmAboutTolvane"));
    setWindowTitle(QStringLiteral("About Tolvane"));

    auto* imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // The size is in logical pixels: at a device pixel ratio of 2 the pixmap has 144 x 144 real
    // pixels, yet still takes up 72 x 72 in the layout.
    imgLogo->setPixmap(TolvaneLogo(kLogoSize, devicePixelRatioF()));
    imgLogo->setContentsMargins(4, 4, 4, 4);
    imgLogo->setAccessibleName(QStringLiteral("Tolvane logo"));

    // font() gives the label's current font, so a changed copy has to be set back. Scaling it,
    // rather than naming a size, keeps to the desktop's setting: 10 points become 18.
    QFont product = lblProductName->font();
    product.setBold(true);
    product.setPointSizeF(product.pointSizeF() * 1.8);
    lblProductName->setFont(product);
    QFont version = lblFileVersion->font();
    version.setBold(true);
    lblFileVersion->setFont(version);

    const ProgramVersionInfo info(programFile);
    // The prefix ends in a blank because the field is appended directly; an empty field would
    // leave the prefix standing alone.
    lblCompanyName->setText(QStringLiteral("Developed by the ") +
                            info.field(QStringLiteral("CompanyName")));
    lblFileDescription->setText(QStringLiteral("Compiled ") +
                                info.field(QStringLiteral("FileDescription")));
    lblFileVersion->setText(info.field(QStringLiteral("FileVersion")));
    lblInternalName->setText(info.field(QStringLiteral("InternalName")));
    lblLegalCopyright->setPlainText(info.field(QStringLiteral("LegalCopyright")));
    // The key is spelled "OriginalFilename", unlike the label's name.
    lblOriginalFileName->setText(info.field(QStringLiteral("OriginalFilename")));
    lblProductName->setText(info.field(QStringLiteral("ProductName")));
    lblComments->setText(info.field(QStringLiteral("Comments")));
    lblCRC->setText(CrcLine(FileCrc32(programFile)));

    lbl508Notice->setPlainText(AccessibilityStatement());
    lblLegalCopyright->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbl508Notice->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Both memos share one width, measured in the legal memo's font so that it grows with larger
    // fonts: at 7 pixels per average character it is 490.
    const QFontMetrics metrics(lblLegalCopyright->font());
    const int textWidth = metrics.averageCharWidth() * 70;
    FitMemoToText(*lblLegalCopyright, textWidth, 6);
    FitMemoToText(*lbl508Notice, textWidth);

    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    // Escape rejects the dialog, which closes it just as OK does.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // The inner layouts start without a parent; addLayout() hands each to the layout around it,
    // and the outermost belongs to the dialog.
    auto* head = new QVBoxLayout;
    head->setSpacing(2);
    head->addWidget(lblProductName);
    head->addWidget(lblFileVersion);
    head->addWidget(lblComments);
    head->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(imgLogo, 0, Qt::AlignTop);
    top->addLayout(head, 1);

    auto* details = new QVBoxLayout;
    details->setSpacing(3);
    // The order of this list is the order on screen, which differs from the order of the members.
    for (QLabel* label :
         {lblCompanyName, lblFileDescription, lblOriginalFileName, lblInternalName, lblCRC}) {
        details->addWidget(label);
    }

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addWidget(rule);
    layout->addLayout(details);
    layout->addWidget(lblLegalCopyright);
    layout->addWidget(lbl508Notice);
    layout->addLayout(buttons);
    // Holds the dialog at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    cmdOK->setMinimumWidth(metrics.averageCharWidth() * 12);
    // Starts the keyboard focus on OK rather than in one of the memos.
    cmdOK->setFocus();
}

// textCursor() returns a copy, so the moved cursor must be set back to take effect. Moving without
// keeping the anchor is what drops a selection.
void TfrmAboutTolvane::clearSelections() {
    for (QPlainTextEdit* edit : {lblLegalCopyright, lbl508Notice}) {
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::Start);
        edit->setTextCursor(cursor);
    }
}

void ShowAbout(QWidget* parent) {
    ShowAboutProgram(parent, RunningProgramFile());
}

// The box lives on the stack and exec() returns only once it is closed, so it is destroyed here.
// The result is ignored, as OK and Escape mean the same.
void ShowAboutProgram(QWidget* parent, const QString& programFile) {
    TfrmAboutTolvane box(programFile, parent);
    box.clearSelections();
    CentreOnScreen(box);
    box.exec();
}

} // namespace tolvane
