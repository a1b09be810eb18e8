#include "protocol/wire_text.h"

#if __has_include("broker/cp1252.h")
#include "broker/cp1252.h"
#define TOLVANE_HAVE_CP1252 1
#endif

namespace tolvane::server {

#ifdef TOLVANE_HAVE_CP1252
std::string fromWire(std::string_view bytes) {
    return broker::Cp1252ToUtf8(bytes);
}

std::string toWire(std::string_view utf8) {
    return broker::Utf8ToCp1252(utf8);
}
#else
// Until the shared codec is built: Latin-1, which agrees with 1252 outside 0x80-0x9F.
std::string fromWire(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string toWire(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size() && c <= 0xC3) {
            out.push_back(static_cast<char>(((c & 0x03) << 6) |
                                            (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else {
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
                ++i;
            }
            out.push_back('?');
        }
    }
    return out;
}
#endif

} // namespace tolvane::server
