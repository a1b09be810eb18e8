/*
 * Runs the sign-on dialog from the first display to the result its caller gets. RunSignonWindow
 * fills the server labels and calls Run, which loads the introduction text and blocks until the
 * dialog ends. btnOkClick sends the codes through the broker and reads the answer by position. It
 * and btnCancelClick record the outcome in m_success, which Run returns in place of the dialog
 * code. Accepting and rejecting both pass through done, where the window's place and size are
 * saved.
 */
#include "broker/signon/signon_window.h"

#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "broker/signon/error_report.h"
#include "broker/signon/error_window.h"
#include "broker/signon/help_file.h"
#include "broker/signon/signon_config.h"
#include "broker/signon/signon_message_window.h"
#include "broker/signon/signon_prompt.h"
#include "broker/signon/signon_text.h"
#include "broker/signon/verify_code.h"
#include "ui_signon_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

namespace tolvane::broker {

namespace {

constexpr int kLogoSize = 72;

// The picture beside the server's labels: a shield with the site's initial, drawn for the
// screen's pixel ratio so it stays sharp when scaled.
QPixmap Logo(qreal ratio) {
    // The pixmap holds physical pixels, 144 by 144 at a ratio of 2. Once the ratio is set below,
    // all drawing coordinates stay in the 72-unit square.
    QPixmap pixmap(QSize(kLogoSize, kLogoSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(4, 4, kLogoSize - 8, kLogoSize - 8);
    QPainterPath shield;
    shield.moveTo(box.center().x(), box.top());
    shield.lineTo(box.right(), box.top() + box.height() * 0.18);
    shield.cubicTo(box.right(), box.top() + box.height() * 0.7, box.center().x() + 6,
                   box.bottom() - 6, box.center().x(), box.bottom());
    shield.cubicTo(box.center().x() - 6, box.bottom() - 6, box.left(),
                   box.top() + box.height() * 0.7, box.left(), box.top() + box.height() * 0.18);
    shield.closeSubpath();
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor(0x2f, 0x6f, 0xb3));
    fill.setColorAt(1, QColor(0x17, 0x3f, 0x73));
    painter.setPen(QPen(QColor(0x10, 0x2c, 0x52), 1.5));
    painter.setBrush(fill);
    painter.drawPath(shield);
    QFont font = painter.font();
    font.setPixelSize(kLogoSize / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box.adjusted(0, -4, 0, -4), Qt::AlignCenter, QStringLiteral("M"));
    return pixmap;
}

} // namespace

// The order of the last steps matters: the large-fonts rule and the centring come before the
// designed values are captured, and those are captured before the saved settings are loaded over
// them.
TfrmSignon::TfrmSignon(TQZKBroker& broker, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfrmSignon>()), m_broker(broker),
      m_vcEdit(new TVCEdit(broker, this)) {
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    MakeLinkedTextBox(m_ui->introText);
    QFont intro = m_ui->introText->font();
    // Where the designed face is missing, a fixed-pitch one keeps the server's columns.
    intro.setFamilies({"Courier New", "Liberation Mono", "DejaVu Sans Mono"});
    intro.setStyleHint(QFont::TypeWriter);
    m_ui->introText->setFont(intro);
    MakeCodeBox(m_ui->accessCode, true);
    MakeCodeBox(m_ui->verifyCode, true);
    // Both boxes get the same minimum width, room for about 22 average characters.
    const int codeWidth = m_ui->accessCode->fontMetrics().averageCharWidth() * 22;
    m_ui->accessCode->setMinimumWidth(codeWidth);
    m_ui->verifyCode->setMinimumWidth(codeWidth);
    m_ui->imgLogo->setPixmap(Logo(devicePixelRatioF()));
    QFont serverFont = m_ui->lblServer->font();
    serverFont.setBold(true);
    for (QLabel* label : {m_ui->lblServer, m_ui->lblVolume, m_ui->lblUCI, m_ui->lblPort}) {
        label->setFont(serverFont);
    }

    // The platform's window menu cannot be extended here, so its two entries sit on a menu
    // button and on the window's context menu.
    mnuProperties = new QAction("&Properties...", this);
    mnuProperties->setObjectName("mnuProperties");
    mnuAbout = new QAction("&About QZKBroker", this);
    mnuAbout->setObjectName("mnuAbout");
    auto* menu = new QMenu(this);
    menu->setObjectName("mnuSystem");
    menu->addAction(mnuProperties);
    menu->addAction(mnuAbout);
    m_ui->btnSystemMenu->setMenu(menu);
    m_ui->btnSystemMenu->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The context menu policy set below builds its menu from the window's own actions, so both
    // entries are added here as well as to the button's menu.
    addAction(mnuProperties);
    addAction(mnuAbout);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(mnuProperties, &QAction::triggered, this,
            [this] { Guarded([this] { mnuPropertiesClick(); }); });
    connect(mnuAbout, &QAction::triggered, this, [this] { Guarded([this] { mnuAboutClick(); }); });

    connect(m_ui->btnOk, &QPushButton::clicked, this, &TfrmSignon::btnOkClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &TfrmSignon::btnCancelClick);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this,
            [this] { Guarded([this] { ShowHelpTopic(this, kHelpTopic); }); });

    // Changes the introduction font now, so that the larger size becomes part of the designed
    // values. A font the user has saved still replaces it.
    const bool maximise = applyLargeFontsRule();
    CenterOnScreen(*this);
    m_settings.designed = DesignedValues(*this, *m_ui->introText);
    LoadSignonSettings(m_settings);
    ApplySignonSettings(*this, *m_ui->introText, m_settings);
    // After the saved place and size, which would otherwise take the maximised state back.
    if (maximise) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    m_ui->accessCode->setFocus();
}

TfrmSignon::~TfrmSignon() = default;

// Only the font is changed here. The caller applies the maximised state later, from the returned
// flag.
bool TfrmSignon::applyLargeFontsRule() {
    const QString appearance =
        ReadRegText(RegistryRoot::currentUser, "Control Panel\\Appearance", "Current");
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen to ask, 800 is just wide enough that only an appearance name containing
    // "LARGE" triggers the rule.
    const int width = screen ? screen->geometry().width() : 800;
    const LargeScreenRule rule = LargeFontsRule(appearance, width);
    if (rule.maximise) {
        QFont font = m_ui->introText->font();
        font.setPointSize(rule.fontSize);
        m_ui->introText->setFont(font);
    }
    return rule.maximise;
}

// value returns an empty text for a missing entry, so a short list leaves the remaining labels
// blank.
void TfrmSignon::ShowSetup(const QStringList& setup) {
    m_ui->lblServer->setText(setup.value(0));
    m_ui->lblVolume->setText(setup.value(1));
    m_ui->lblUCI->setText(setup.value(2));
    m_ui->lblPort->setText(setup.value(3));
}

void TfrmSignon::LoadIntroText() {
    m_broker.setRemoteProcedure("ZRS INTRO MSG");
    m_broker.Execute();
    ShowLinkedText(m_ui->introText, m_broker.Results());
}

bool TfrmSignon::Run() {
    // Lives until Run returns, so it covers the whole time the dialog is open.
    const HelpFileSwitch help(AgentHelpFile());
    Guarded([this] { LoadIntroText(); });
    // Shown before exec so that it can be raised, activated and given the focus; exec does not
    // return until the dialog ends.
    show();
    raise();
    activateWindow();
    m_ui->accessCode->setFocus();
    exec();
    return m_success;
}

// Entries of the answer are tested in a fixed order. Entry 1 equal to "1" is a refusal and closes
// the window, entry 2 equal to "1" forces a new verify code, and only then does the user number in
// entry 0 count. Anything left is treated as wrong codes, and the window stays open for another
// try.
void TfrmSignon::btnOkClick() {
    m_success = false;
    try {
        const QString verify = m_ui->verifyCode->text();
        m_broker.Param()[0].ParamType = TParamType::literal;
        // Both codes travel as one enciphered value, the access code first and a semicolon between
        // them.
        m_broker.Param()[0].Value = EncipherCode(m_ui->accessCode->text() + ";" + verify);
        m_broker.setRemoteProcedure("ZRS AV CODE");
        m_broker.Execute();
        const QStringList answer = m_broker.Results();
        if (answer.isEmpty() && !m_broker.LastErrorText().isEmpty()) {
            // A failed call that the broker keeps quiet about ends the window as a raised one
            // does, rather than passing for wrong codes.
            btnCancelClick();
            return;
        }
        const QString user = answer.value(0);
        if (answer.value(1) == "1") {
            const QString reason = answer.value(3);
            ShowErrorText(reason.isEmpty() ? QStringLiteral("Sign-on was refused.") : reason,
                          "Error Encountered", this);
            reject();
            return;
        }
        if (answer.value(2) == "1") {
            SignonMessage(this, QMessageBox::Warning,
                          "You must change your VERIFY CODE at this time.");
            // Here the sign-on depends on the change: if the verify code is not changed, the
            // window is rejected and Run returns false.
            m_success = m_vcEdit->ChangeVerifyCode(verify, this);
            done(m_success ? Accepted : Rejected);
            return;
        }
        // An empty user number is no user either.
        if (user != "0" && !user.isEmpty()) {
            m_success = true;
            if (m_ui->cbxChangeVerifyCode->isChecked()) {
                // This change was the user's own choice, so its result is not used and the sign-on
                // stands either way.
                m_vcEdit->ChangeVerifyCode(verify, this);
            }
            bool ok = false;
            // Entry 5 says how many message lines follow from entry 6 on: a count of 2 shows
            // entries 6 and 7. A missing, unreadable or non-positive count shows no message, and a
            // count beyond the end shows the lines there are.
            const int count = answer.size() > 5 ? answer.value(5).trimmed().toInt(&ok) : 0;
            if (ok && count > 0) {
                TfrmSignonMsg message(answer.mid(6, count), this);
                message.exec();
            }
            accept();
            return;
        }
        // Both boxes are emptied before the error is shown, so the next attempt starts afresh in
        // the access code box.
        m_ui->accessCode->clear();
        m_ui->verifyCode->clear();
        const QString reason = answer.value(3);
        ShowErrorText(reason.isEmpty() ? QStringLiteral("Not a valid access code and verify code.")
                                       : reason,
                      "Error Encountered", this);
        m_ui->accessCode->setFocus();
    } catch (...) {
        // Any exception ends the window as a cancel, which also keeps it from passing out of the
        // slot into Qt's event loop.
        btnCancelClick();
    }
}

void TfrmSignon::btnCancelClick() {
    m_success = false;
    // Set before the dialog ends, so the text is in place when Run returns to its caller.
    m_broker.LogIn().FailureText = "User Cancelled Login Process";
    reject();
}

void TfrmSignon::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button, with its failure text; the close box is not.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_ui->btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Accept, reject and the close box all arrive here. The geometry is read before the base class
// hides the window, and a window that is not visible saves nothing.
void TfrmSignon::done(int result) {
    if (isVisible()) {
        SaveSignonSettings(*this, m_settings);
    }
    QDialog::done(result);
}

// The configuration works on the window's own settings by reference and lives only for this call,
// so ShowDialog must have finished with them when it returns.
void TfrmSignon::mnuPropertiesClick() {
    TSignonConfiguration configuration(m_settings, *this, *m_ui->introText);
    configuration.ShowDialog();
}

void TfrmSignon::mnuAboutClick() {
    ShowErrorText("QZKBroker Version is " + m_broker.ClientVersion(), "About QZKBroker", this);
}

// The labels are filled before Run shows the window. The window is destroyed on return, and only
// the success flag outlives it.
bool RunSignonWindow(TQZKBroker& broker, const QStringList& setup) {
    TfrmSignon window(broker);
    window.ShowSetup(setup);
    return window.Run();
}

} // namespace tolvane::broker
