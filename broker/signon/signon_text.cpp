/*
 * Turns plain lines into escaped HTML with links, and sends clicks on those links through one
 * check before anything is opened. ShowLinkedText fills a box that MakeLinkedTextBox has set up;
 * its clicks reach OpenWebAddress, which passes accepted addresses to the replaceable opener.
 * MakeCodeBox separately gives a line edit its masking and optional capitals.
 */
#include "broker/signon/signon_text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTextBrowser>
#include <QValidator>

namespace tolvane::broker {

namespace {

// Returns a reference to the one shared opener, created on first use, so that SetUrlOpener can
// exchange it in place.
UrlOpener& Opener() {
    static UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// Shows every character of a password box as "*", whatever the platform's style uses.
class AsteriskStyle : public QProxyStyle {
public:
    // Over the application's own style, so the box looks like its neighbours.
    AsteriskStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Rewrites the input in place and accepts it. The line edit takes the changed text back, so pasted
// letters become capitals as well as typed ones.
class CapitalsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& /*pos*/) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// Trailing punctuation ends a sentence rather than the address.
QString TrimAddressEnd(const QString& address) {
    QString out = address;
    while (!out.isEmpty() && QStringLiteral(".,;:!?)]}'\"").contains(out.back())) {
        out.chop(1);
    }
    return out;
}

} // namespace

QString MarkWebAddresses(const QStringList& lines) {
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|www\.)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString html;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        // Index of the first character of the line not yet copied to html.
        qsizetype done = 0;
        for (auto it = address.globalMatch(line); it.hasNext();) {
            const auto match = it.next();
            const QString shown = TrimAddressEnd(match.captured());
            if (shown.isEmpty()) {
                continue;
            }
            html += line.mid(done, match.capturedStart() - done).toHtmlEscaped();
            const QString target = shown.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                                       ? "http://" + shown
                                       : shown;
            // Both values go into a single arg call, so a percent sequence inside an address is
            // not mistaken for a placeholder. Escaping keeps quotes and ampersands from breaking
            // the markup.
            html += QStringLiteral("<a href=\"%1\">%2</a>")
                        .arg(target.toHtmlEscaped(), shown.toHtmlEscaped());
            // Advances by the trimmed length, so punctuation cut from the end of the address is
            // copied afterwards as plain text.
            done = match.capturedStart() + shown.size();
        }
        html += line.mid(done).toHtmlEscaped();
        if (n + 1 < lines.size()) {
            html += QLatin1String("<br>");
        }
    }
    // HTML would otherwise collapse runs of spaces, and columns lined up with them would be lost.
    return QStringLiteral("<div style=\"white-space: pre-wrap;\">") + html +
           QStringLiteral("</div>");
}

bool OpenWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        return false;
    }
    // An empty opener may be installed; calling it would throw, so it counts as not opened.
    return Opener() ? Opener()(url) : false;
}

UrlOpener SetUrlOpener(UrlOpener opener) {
    UrlOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

void MakeLinkedTextBox(QTextBrowser* box) {
    box->setReadOnly(true);
    // Without this the box would try to load the clicked address as its own document. The
    // anchorClicked signal still arrives.
    box->setOpenLinks(false);
    box->setOpenExternalLinks(false);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(box, &QTextBrowser::anchorClicked, box,
                     [](const QUrl& url) { OpenWebAddress(url); });
}

void ShowLinkedText(QTextBrowser* box, const QStringList& lines) {
    box->setHtml(MarkWebAddresses(lines));
}

void MakeCodeBox(QLineEdit* box, bool capitals) {
    auto* style = new AsteriskStyle;
    // setStyle does not take ownership, so the box becomes the parent and deletes the style with
    // itself.
    style->setParent(box);
    box->setStyle(style);
    box->setEchoMode(QLineEdit::Password);
    if (capitals) {
        box->setValidator(new CapitalsValidator(box));
    }
}

} // namespace tolvane::broker
