/*
 * Hands each direction of the Windows-1252 and UTF-8 conversion to the broker's converters.
 */
#include "protocol/wire_text.h"

#include "broker/cp1252.h"

namespace tolvane::server {

std::string fromWire(std::string_view bytes) {
    return broker::Cp1252ToUtf8(bytes);
}

std::string toWire(std::string_view utf8) {
    return broker::Utf8ToCp1252(utf8);
}

} // namespace tolvane::server
