/*
 * Finds the installed help pages and shows them in a single reusable viewer window.
 * ShowHelpContents checks the requested help file and then the folder, telling the user when
 * either fails, and creates or reuses the HelpWindow before sending it to the contents page.
 * Inside the window the text browser keeps the history; its signals drive the Back and Forward
 * buttons and the caption.
 */
#include "app/help_window.h"

#include "common/alert_box.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvane {
namespace {

// Also the marker for a usable help folder: one without this page counts as having no help.
const QString kContentsPage = QStringLiteral("index.html");

// Only the last part of the path counts, in either case, so "/old/ANTICOAG_HELP_FILE.HLP" is
// accepted too.
bool isTolvaneHelpFile(const QString& helpFile) {
    return QFileInfo(helpFile).fileName().compare(kTolvaneHelpFile, Qt::CaseInsensitive) == 0;
}

QToolButton* toolButton(const char* name, const QString& text, QStyle::StandardPixmap icon,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon, nullptr, parent));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The first candidate with a contents page wins, so pages beside the program come before installed
// ones. Cleaning the path turns "/usr/bin/../share/tolvane/help" into "/usr/share/tolvane/help".
// The application object must exist, since the program's folder is asked from it.
QString HelpFolder() {
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        programDir + QStringLiteral("/help"),
        programDir + QStringLiteral("/../share/tolvane/help"),
        QStringLiteral(TOLVANE_BUILD_HELP_DIR),
    };
    for (const QString& folder : candidates) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + kContentsPage)) {
            return QDir::cleanPath(folder);
        }
    }
    return {};
}

// Qt::Window makes this a window of its own even with a parent, which still owns it. No page is
// loaded here; showContents() does that.
HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(folder), txtHelp(new QTextBrowser(this)),
      btnContents(
          toolButton("btnContents", QStringLiteral("&Contents"), QStyle::SP_DirHomeIcon, this)),
      btnBack(toolButton("btnBack", QStringLiteral("&Back"), QStyle::SP_ArrowBack, this)),
      btnForward(
          toolButton("btnForward", QStringLiteral("&Forward"), QStyle::SP_ArrowForward, this)) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Tolvane Help"));
    // Closing deletes the window, so it must be created with new, and a pointer kept to it must
    // notice the deletion.
    setAttribute(Qt::WA_DeleteOnClose);

    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    txtHelp->setSearchPaths({folder});
    txtHelp->setOpenLinks(true);
    // Pages may point to the web; those open in the browser, not here.
    txtHelp->setOpenExternalLinks(true);
    txtHelp->setAccessibleName(QStringLiteral("Help page"));

    // There is no history yet; from here on the browser's two signals switch the buttons.
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    connect(btnContents, &QToolButton::clicked, this, [this] { showContents(); });
    connect(btnBack, &QToolButton::clicked, txtHelp, &QTextBrowser::backward);
    connect(btnForward, &QToolButton::clicked, txtHelp, &QTextBrowser::forward);
    connect(txtHelp, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
    connect(txtHelp, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
    // Fires for links, Back, Forward and setSource() alike, so this one connection keeps the
    // caption in step with the page.
    connect(txtHelp, &QTextBrowser::sourceChanged, this, &HelpWindow::updateTitle);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(6, 4, 6, 0);
    tools->addWidget(btnContents);
    tools->addWidget(btnBack);
    tools->addWidget(btnForward);
    tools->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(tools);
    layout->addWidget(txtHelp, 1);

    // Sized in characters and lines to follow the font: 7 pixels by 16 gives 770 x 704.
    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * 110, metrics.lineSpacing() * 44);
}

// Checks the disk on every call, as the page may have gone since the window opened; on failure the
// current page stays.
bool HelpWindow::showContents() {
    const QString page = m_folder + QLatin1Char('/') + kContentsPage;
    if (!QFileInfo::exists(page)) {
        return false;
    }
    txtHelp->setSource(QUrl::fromLocalFile(page));
    return true;
}

// A page titled "Visits" gives "Tolvane Help - Visits"; an untitled one gets the plain caption.
void HelpWindow::updateTitle() {
    const QString title = txtHelp->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Tolvane Help")
                                   : QStringLiteral("Tolvane Help - ") + title);
}

HelpWindow* ShowHelpContents(const QString& helpFile, QWidget* parent) {
    return ShowHelpContents(helpFile, HelpFolder(), parent);
}

HelpWindow* ShowHelpContents(const QString& helpFile, const QString& folder, QWidget* parent) {
    // Becomes null by itself when the user closes the window, so the next call creates a new one
    // instead of using a deleted object.
    static QPointer<HelpWindow> window;
    if (!isTolvaneHelpFile(helpFile)) {
        AlertBox(QStringLiteral("The help file \"%1\" is not installed with Tolvane, so this help "
                                "is not available.")
                     .arg(QFileInfo(helpFile).fileName()),
                 QStringLiteral("Help Not Available"), kMbIconInformation);
        return nullptr;
    }
    if (folder.isEmpty() || !QFileInfo::exists(folder + QLatin1Char('/') + kContentsPage)) {
        AlertBox(QStringLiteral("The Tolvane help pages were not found. Please ask your site's "
                                "administrator to reinstall Tolvane."),
                 QStringLiteral("Help Not Available"), kMbIconWarning);
        return nullptr;
    }
    // A window on another folder is closed and replaced. A reused window keeps its first parent,
    // whatever this call passes.
    if (window == nullptr || window->folder() != folder) {
        if (window != nullptr) {
            window->close();
        }
        window = new HelpWindow(folder, parent);
    }
    // Goes back to the contents page even if the open window was showing another. Raising and
    // activating matter for a window that is already open behind others.
    window->showContents();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace tolvane
