// Feeds arbitrary bytes to the server's request parser, whole and in pieces: however the bytes
// arrive, the first message must come out as it does from the whole input.
#include "protocol/request.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using tolvane::server::ParseResult;

// The first answer other than NeedMore, feeding `chunk(i)` bytes at the i-th read.
template <typename Chunk> ParseResult firstResult(std::string_view bytes, Chunk chunk) {
    tolvane::server::RequestReader reader;
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t n = chunk(i);
        reader.feed(bytes.substr(at, n));
        at += n;
        ParseResult r = reader.next();
        if (r.status != ParseResult::Status::NeedMore) {
            // The rest of the stream must still be taken apart without harm.
            reader.feed(bytes.substr(std::min(at, bytes.size())));
            for (auto more = reader.next(); more.status == ParseResult::Status::Complete;
                 more = reader.next()) {
            }
            return r;
        }
    }
    return {};
}

void requireSame(const ParseResult& whole, const ParseResult& pieces) {
    if (whole.status != pieces.status ||
        (whole.status == ParseResult::Status::Complete &&
         (whole.consumed != pieces.consumed || whole.request.name != pieces.request.name ||
          whole.request.params.size() != pieces.request.params.size()))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ParseResult whole = tolvane::server::parseRequest(bytes);
    // One byte at a time, as a dribbling sender sends, and in uneven growing chunks.
    requireSame(whole, firstResult(bytes, [](std::size_t) { return std::size_t{1}; }));
    requireSame(whole,
                firstResult(bytes, [](std::size_t i) { return (std::size_t{1} << (i % 12)) + i; }));
    return 0;
}
