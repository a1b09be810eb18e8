#include "app/splash_window.h"

#include "app/logo.h"
#include "app/product_texts.h"
#include "app/program_version.h"
#include "app/window_layout.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

namespace tolvane {
namespace {

constexpr int kLogoSize = 112;

// Dark enough on white for the contrast that small text needs (about 9:1).
const QColor kGreyText(0x4a, 0x4a, 0x4a);

} // namespace

TfrmSplashTolvane::TfrmSplashTolvane(QWidget* parent)
    : TfrmSplashTolvane(RunningProgramFile(), parent) {}

TfrmSplashTolvane::TfrmSplashTolvane(const QString& programFile, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      lblSplash(new QLabel(QStringLiteral("Tolvane"), this)), lblVersion(new QLabel(this)),
      memDisclaimer(new QPlainTextEdit(this)), lblWaiting(new QLabel(this)) {
    setObjectName(QStringLiteral("frmSplashTolvane"));
    setWindowTitle(QStringLiteral("Tolvane Splash Screen"));

    auto* pnlSplash = new QFrame(this);
    pnlSplash->setObjectName(QStringLiteral("pnlSplash"));
    pnlSplash->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlSplash->setLineWidth(2);
    pnlSplash->setAutoFillBackground(true);
    QPalette panel = pnlSplash->palette();
    panel.setColor(QPalette::Window, Qt::white);
    panel.setColor(QPalette::WindowText, kGreyText);
    panel.setColor(QPalette::Text, kGreyText);
    panel.setColor(QPalette::Base, Qt::white);
    pnlSplash->setPalette(panel);

    auto* imgLogo = new QLabel(pnlSplash);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFrameStyle(QFrame::Box | QFrame::Sunken);
    imgLogo->setPixmap(TolvaneLogo(kLogoSize, devicePixelRatioF()));
    imgLogo->setContentsMargins(6, 6, 6, 6);
    imgLogo->setAlignment(Qt::AlignCenter);
    imgLogo->setAccessibleName(QStringLiteral("Tolvane logo"));

    lblSplash->setParent(pnlSplash);
    lblSplash->setObjectName(QStringLiteral("lblSplash"));
    QFont title = lblSplash->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 2.6);
    lblSplash->setFont(title);
    // Focusable so that a screen reader starts here and reads the title with the version.
    lblSplash->setFocusPolicy(Qt::StrongFocus);

    lblVersion->setParent(pnlSplash);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    QFont version = lblVersion->font();
    version.setPointSizeF(version.pointSizeF() * 1.15);
    lblVersion->setFont(version);

    auto* lblOrganisation = new QLabel(OrganisationLine(), pnlSplash);
    lblOrganisation->setObjectName(QStringLiteral("lblOrganisation"));
    lblOrganisation->setWordWrap(true);

    memDisclaimer->setParent(pnlSplash);
    memDisclaimer->setObjectName(QStringLiteral("memDisclaimer"));
    memDisclaimer->setReadOnly(true);
    memDisclaimer->setFrameStyle(QFrame::NoFrame);
    memDisclaimer->setPlainText(AccessibilityStatement());
    memDisclaimer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memDisclaimer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memDisclaimer->setFocusPolicy(Qt::NoFocus);
    memDisclaimer->setAccessibleName(QStringLiteral("Accessibility statement"));
    // The whole statement in view: the splash cannot be scrolled.
    FitMemoToText(*memDisclaimer, QFontMetrics(memDisclaimer->font()).averageCharWidth() * 68);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(lblSplash);
    texts->addWidget(lblVersion);
    texts->addSpacing(6);
    texts->addWidget(lblOrganisation);
    texts->addStretch();

    auto* head = new QHBoxLayout;
    head->setSpacing(18);
    head->addWidget(imgLogo, 0, Qt::AlignTop);
    head->addLayout(texts, 1);

    lblWaiting->setParent(pnlSplash);
    lblWaiting->setObjectName(QStringLiteral("lblWaiting"));
    lblWaiting->setTextFormat(Qt::PlainText); // it names the server as the user gave it
    // Its line is kept free, so that the window keeps its size when the line appears; it
    // starts where the statement's text does.
    lblWaiting->setMinimumHeight(lblWaiting->fontMetrics().lineSpacing());
    const int margin = qRound(memDisclaimer->document()->documentMargin());
    lblWaiting->setContentsMargins(margin, 0, margin, 0);

    auto* inner = new QVBoxLayout(pnlSplash);
    inner->setContentsMargins(22, 22, 22, 16);
    inner->setSpacing(14);
    inner->addLayout(head);
    inner->addWidget(memDisclaimer);
    inner->addWidget(lblWaiting);

    // A thin line in the logo's colour frames the borderless window on any background.
    setAutoFillBackground(true);
    QPalette frame = palette();
    frame.setColor(QPalette::Window, QColor(0x0b, 0x4f, 0x63));
    setPalette(frame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(pnlSplash);

    const QString fileVersion = FileVersionField(programFile, QStringLiteral("FileVersion"));
    lblVersion->setText(QStringLiteral("version ") + fileVersion);
    lblVersion->repaint();
    lblSplash->setAccessibleName(lblSplash->text() + QStringLiteral(" version ") + fileVersion);

    CentreOnScreen(*this);
}

void TfrmSplashTolvane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    lblSplash->setFocus(Qt::OtherFocusReason);
}

void TfrmSplashTolvane::showNow() {
    show();
    raise();
    // The window system shows a window a moment after it is asked to, and what is painted
    // before that never reaches the screen; the load that follows keeps the event loop busy.
    // So the events are let in until the window is there (within a short limit) and it is
    // painted then.
    const QDeadlineTimer limit(kExposeWaitMs);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && !limit.hasExpired()) {
        QThread::msleep(1);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmSplashTolvane::showWaiting(const QString& text) {
    lblWaiting->setText(text);
    lblWaiting->setAccessibleName(text);
    if (isVisible()) {
        repaint();
    }
}

QString TfrmSplashTolvane::waitingText() const {
    return lblWaiting->text();
}

ServerWaitNotice::ServerWaitNotice(TfrmSplashTolvane& splash, std::function<QString()> server)
    : m_splash(splash), m_server(std::move(server)),
      m_previous(broker::net::SetWaitObserver(this)) {}

ServerWaitNotice::~ServerWaitNotice() {
    broker::net::SetWaitObserver(m_previous);
    waitOver();
}

void ServerWaitNotice::waiting(std::chrono::milliseconds soFar) {
    if (soFar < kShownAfter) {
        return;
    }
    if (!m_shown) {
        m_shown = true;
        m_splash.showWaiting(QStringLiteral("Waiting for the server at ") + m_server() +
                             QStringLiteral("..."));
    } else if (m_splash.isVisible()) {
        m_splash.repaint(); // uncovered parts are painted again while nothing else runs
    }
}

void ServerWaitNotice::waitOver() {
    if (m_shown) {
        m_shown = false;
        m_splash.showWaiting({});
    }
}

} // namespace tolvane
