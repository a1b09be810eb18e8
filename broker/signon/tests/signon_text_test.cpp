/*
 * Checks how lines of server text become HTML with links, and which clicked addresses reach the
 * URL opener. The fixture replaces the opener with one that records into m_opened, so no browser
 * starts.
 */
#include "broker/signon/signon_text.h"
#include "qt_printers.h"
#include "signon_fixture.h"

#include <QTextBrowser>

using namespace tolvane::broker;
using namespace tolvane::broker::testing;

namespace {
class SignonTextTest : public SignonFixture {};
} // namespace

TEST_F(SignonTextTest, WebAddressesBecomeLinksAndTheRestStaysText) {
    const std::pair<QString, QString> cases[] = {
        {"see https://a.example.org/x?y=1&z=2.",
         "see <a "
         "href=\"https://a.example.org/x?y=1&amp;z=2\">https://a.example.org/x?y=1&amp;z=2</a>."},
        {"www.example.org, then", "<a href=\"http://www.example.org\">www.example.org</a>, then"},
        {"<b>not bold</b> & \"quoted\"", "&lt;b&gt;not bold&lt;/b&gt; &amp; &quot;quoted&quot;"},
        {"(http://x.org)", "(<a href=\"http://x.org\">http://x.org</a>)"},
        {"ftp://files.example.org stays", "ftp://files.example.org stays"},
        {"mailto:help@example.org", "mailto:help@example.org"},
    };
    for (const auto& [line, html] : cases) {
        EXPECT_EQ(MarkWebAddresses({line}),
                  "<div style=\"white-space: pre-wrap;\">" + html + "</div>");
    }
    // Leading blanks survive through pre-wrap, and an empty line gives two breaks in a row.
    EXPECT_EQ(MarkWebAddresses({"  a", "", "b"}),
              "<div style=\"white-space: pre-wrap;\">  a<br><br>b</div>");
}

TEST_F(SignonTextTest, OnlyHttpAndHttpsAddressesAreOpened) {
    QTextBrowser box;
    MakeLinkedTextBox(&box);
    ShowLinkedText(&box, {"https://intranet.example.org/ac/"});
    EXPECT_TRUE(box.isReadOnly());
    EXPECT_FALSE(box.openLinks());
    const std::pair<const char*, bool> urls[] = {
        {"https://intranet.example.org/ac/", true},
        {"HTTP://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"http://", false},
        {"relative/page.html", false},
    };
    for (const auto& [url, opened] : urls) {
        m_opened.clear();
        Q_EMIT box.anchorClicked(QUrl(QString::fromLatin1(url)));
        EXPECT_EQ(m_opened.size(), opened ? 1 : 0) << url;
    }
    // Following a link never replaces what the box shows.
    EXPECT_TRUE(box.toPlainText().contains("intranet.example.org"));
}
