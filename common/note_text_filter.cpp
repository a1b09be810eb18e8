/*
 * Builds the printable line in one pass over the code points: tabs, line ends and no-break spaces
 * are handled first, the Windows-1252 code decides the rest, and trailing blanks are trimmed at
 * the end.
 */
#include "note_text_filter.h"

#include "broker/cp1252.h"

#include <QList>
#include <QStringView>

namespace tolvane {

namespace {

constexpr char32_t kTab = 9;
constexpr char32_t kLineFeed = 10;
constexpr char32_t kReturn = 13;
constexpr char32_t kNoBreakSpace = 160;

} // namespace

QString CleanNoteText(const QString& text, int tabWidth) {
    const int width = tabWidth < 1 ? 1 : tabWidth;
    QString result;
    result.reserve(text.size());
    for (const char32_t cp : QStringView(text).toUcs4()) {
        if (cp == kTab) {
            // Tab stops count from the output built so far: at width 8, three characters get 5
            // blanks, and eight get a full 8.
            result += QString(width - result.size() % width, QLatin1Char(' '));
            continue;
        }
        if (cp == kLineFeed || cp == kReturn || cp == kNoBreakSpace) {
            result += QLatin1Char(' ');
            continue;
        }
        const auto byte = broker::CodePointToCp1252(cp);
        const int code = byte ? *byte : -1;
        // Codes 128 to 159 become "?" although they have a byte; codes below 32 match neither
        // branch and vanish.
        if (code < 0 || (code >= 128 && code <= 159)) {
            result += QLatin1Char('?');
        } else if (code >= 32) {
            result += QChar(static_cast<char16_t>(cp));
        }
    }
    if (result.endsWith(QLatin1Char(' '))) {
        qsizetype end = result.size();
        while (end > 0 && result.at(end - 1) == QLatin1Char(' ')) {
            --end;
        }
        result.truncate(end);
        result += QLatin1Char(' ');
    }
    return result;
}

} // namespace tolvane
