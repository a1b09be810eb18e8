#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QLineEdit;
class QTextBrowser;

// Text boxes of the sign-on windows: rich text whose web addresses are links, and the code boxes.
namespace tolvane::broker {

// lines as HTML: the web addresses (http://, https://, www.) marked as links, everything else
// escaped, with its spacing and line breaks kept.
QString MarkWebAddresses(const QStringList& lines);

// Opens url with the system's handler when it is an http or https address; anything else is not
// opened. Returns whether it was handed on.
bool OpenWebAddress(const QUrl& url);
// What opens the addresses (the system's handler unless a test replaces it); returns the one
// installed before.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener SetUrlOpener(UrlOpener opener);

// A read-only rich text box that follows no link itself: a click goes to OpenWebAddress.
void MakeLinkedTextBox(QTextBrowser* box);
void ShowLinkedText(QTextBrowser* box, const QStringList& lines);

// A code box: typed letters become capitals when capitals is set, and each character shows
// as "*".
void MakeCodeBox(QLineEdit* box, bool capitals);

} // namespace tolvane::broker
