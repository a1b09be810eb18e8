/*
 * Converts between Qt strings and Windows-1252 bytes, with UTF-8 as the step between them.
 */
#include "cp1252_text.h"

#include "broker/cp1252.h"

#include <string_view>

namespace tolvane {

QByteArray ToCp1252(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The explicit size keeps zero bytes inside the text; a bare pointer would end at the first.
    const std::string bytes =
        broker::Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString FromCp1252(const QByteArray& bytes) {
    const std::string utf8 = broker::Cp1252ToUtf8(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace tolvane
