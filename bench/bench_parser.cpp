// The server's request parser fed as a connection feeds it: whole messages and the same bytes in
// small reads, for messages whose values hold byte 4 and whose names have four characters (the
// cases that once made every read parse the whole buffer again). Time per byte should not grow
// with the size of the message or shrink with the size of the reads: BigO should read N.
#include "protocol/request.h"
#include "support/wire_client.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

// A list call of about `bytes` bytes whose values are full of byte 4, named with four
// characters, in either protocol.
std::string message(std::size_t bytes, bool callback) {
    ListParam list;
    const std::string value(callback ? 900 : 990, '\x04');
    for (std::size_t i = 0; i * (value.size() + 10) < bytes; ++i) {
        list.entries.emplace_back(std::to_string(i), value);
    }
    return callback ? callbackCall("LOCK", {"\x04", list}) : callMessage("LOCK", {"\x04", list});
}

void parseInReads(benchmark::State& state, bool callback) {
    const std::string bytes = message(static_cast<std::size_t>(state.range(0)), callback);
    const auto read = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        RequestReader reader;
        ParseResult r;
        for (std::size_t at = 0; at < bytes.size(); at += read) {
            reader.feed(std::string_view(bytes).substr(at, read));
            r = reader.next();
        }
        if (r.status != ParseResult::Status::Complete) {
            state.SkipWithError("the message did not parse");
            return;
        }
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetComplexityN(static_cast<std::int64_t>(bytes.size()));
}

void BM_SingleProtocol(benchmark::State& state) {
    parseInReads(state, false);
}
void BM_CallbackProtocol(benchmark::State& state) {
    parseInReads(state, true);
}

// A 236 KB call, as in the attack: whole, in 64-byte reads, and a byte at a time.
BENCHMARK(BM_SingleProtocol)->Args({236 * 1024, 236 * 1024})->Args({236 * 1024, 64})
    ->Args({236 * 1024, 1})->Unit(benchmark::kMillisecond);
// Linear in the bytes when dribbled: 16 KB to 900 KB a byte at a time.
BENCHMARK(BM_SingleProtocol)->ArgsProduct({benchmark::CreateRange(16 << 10, 900 << 10, 4), {1}})
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallbackProtocol)->Args({90 * 1024, 90 * 1024})->Args({90 * 1024, 64})
    ->Args({90 * 1024, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallbackProtocol)->ArgsProduct({benchmark::CreateRange(8 << 10, 90 << 10, 3), {1}})
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Eight senders dribbling a 71 KB list each, a few bytes at a time, interleaved on one thread
// as the server's jobs would share the processor: the total cost of all eight.
void BM_EightDribblers(benchmark::State& state) {
    const std::string bytes = message(71 * 1024, false);
    constexpr std::size_t kRead = 3;
    for (auto _ : state) {
        std::vector<RequestReader> readers(8);
        int complete = 0;
        for (std::size_t at = 0; at < bytes.size(); at += kRead) {
            for (RequestReader& reader : readers) {
                reader.feed(std::string_view(bytes).substr(at, kRead));
                complete += reader.next().status == ParseResult::Status::Complete ? 1 : 0;
            }
        }
        if (complete != 8) {
            state.SkipWithError("the messages did not parse");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size() * 8));
}
BENCHMARK(BM_EightDribblers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
