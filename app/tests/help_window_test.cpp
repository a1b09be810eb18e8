// The help window over the shipped help pages, and what it says when help is missing.
#include "app/help_window.h"
#include "common/alert_box.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

namespace tolvane {
namespace {

// The local pages a page links to, as absolute paths.
QStringList linkedPages(const QString& page) {
    // A page that cannot be opened is recorded as a failure and then read as empty, so it yields
    // no links and the walk goes on with the other pages.
    QFile file(page);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    QStringList pages;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            // Links within the page and https links lead to no local file. Links with other
            // schemes stay in the list and are checked as files.
            if (href.isEmpty() || href.startsWith('#') || QUrl(href).scheme() == "https") {
                continue;
            }
            // path() drops the fragment, so a link to "dosing.html#top" in /help/index.html
            // becomes /help/dosing.html. cleanPath removes "." and "..", which lets one page
            // reached over different routes compare equal.
            const QString path = QUrl(href).path();
            pages << QDir::cleanPath(QFileInfo(page).dir().filePath(path));
        }
    }
    return pages;
}

// Walks the links breadth first from index.html. The reached set keeps pages that link to each
// other from being queued again, and a missing target is reported but not followed.
TEST(HelpPages, EveryPageIsReachableFromTheContentsAndEveryLinkResolves) {
    const QString folder = QStringLiteral(SOURCE_HELP_DIR);
    const QString contents = QDir::cleanPath(folder + "/index.html");
    QSet<QString> reached{contents};
    QStringList queue{contents};
    while (!queue.isEmpty()) {
        const QString page = queue.takeFirst();
        for (const QString& linked : linkedPages(page)) {
            EXPECT_TRUE(QFileInfo::exists(linked))
                << page.toStdString() << " links to missing " << linked.toStdString();
            if (QFileInfo::exists(linked) && !reached.contains(linked)) {
                reached.insert(linked);
                queue << linked;
            }
        }
    }
    // The opposite check: each page lying directly in the folder must have been met by the walk.
    // The comparison is between absolute paths, so SOURCE_HELP_DIR has to be absolute.
    for (const QFileInfo& page : QDir(folder).entryInfoList({"*.html"}, QDir::Files)) {
        EXPECT_TRUE(reached.contains(QDir::cleanPath(page.absoluteFilePath())))
            << page.fileName().toStdString() << " is not reachable from the contents";
    }
    // A lower limit, because the loop above would also pass if the folder listing came back empty.
    EXPECT_GE(reached.size(), 8);
}

TEST(HelpWindow, OpensTheContentsOfTolvanesHelpFile) {
    const QString folder = HelpFolder();
    ASSERT_FALSE(folder.isEmpty()) << "the help pages are copied beside the programs";
    HelpWindow* window = ShowHelpContents(kTolvaneHelpFile, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QFileInfo(window->browser()->source().toLocalFile()).fileName(), "index.html");
    EXPECT_FALSE(window->browser()->documentTitle().isEmpty());
    EXPECT_TRUE(window->windowTitle().startsWith("Tolvane Help"));

    // The name is matched without regard to case or folder; the same window is reused.
    EXPECT_EQ(ShowHelpContents("/opt/tolvane/ANTICOAG_HELP_FILE.HLP", nullptr), window);
    window->close();
}

TEST(HelpWindow, HelpThatIsNotShippedIsReportedPlainly) {
    QTemporaryDir empty;
    // The first case asks for a foreign help file although the folder is there; the other two ask
    // for Tolvane's own file with an empty folder and with no folder name.
    const struct {
        const char* what;
        QString helpFile;
        QString folder;
        const char* mentions;
    } cases[] = {
        {"the agent's help file", "/opt/mondrel/pordix.hlp", HelpFolder(), "pordix.hlp"},
        {"pages missing", kTolvaneHelpFile, empty.path(), "not found"},
        {"no folder", kTolvaneHelpFile, QString(), "not found"},
    };
    for (const auto& c : cases) {
        AlertScript script;
        // The answer is set before the call that raises the alert, and a new script for each case
        // keeps shown() to that case's single alert.
        script.answer(kIdOk);
        EXPECT_EQ(ShowHelpContents(c.helpFile, c.folder, nullptr), nullptr) << c.what;
        ASSERT_EQ(script.shown().size(), 1) << c.what;
        EXPECT_EQ(script.shown()[0].caption, "Help Not Available") << c.what;
        EXPECT_TRUE(script.shown()[0].text.contains(c.mentions)) << c.what;
    }
}

} // namespace
} // namespace tolvane
