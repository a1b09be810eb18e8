// Feeds arbitrary bytes to the server's request parser, whole and in pieces.
#include "protocol/request.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)tolvane::server::parseRequest(bytes);

    // The same bytes as a stream in uneven chunks, as a connection receives them.
    tolvane::server::RequestReader reader;
    std::size_t at = 0;
    std::size_t chunk = 1;
    while (at < bytes.size()) {
        reader.feed(bytes.substr(at, chunk));
        at += chunk;
        chunk = chunk * 2 + 1;
        for (auto r = reader.next(); r.status == tolvane::server::ParseResult::Status::Complete;
             r = reader.next()) {
        }
    }
    return 0;
}
