// Fuzzes the procedure handlers: random calls, with random parameters, to every procedure of
// the stand-in server, from a signed-on session inside the context, from another user's and
// from one not signed on. Every call must be answered with a well-formed reply, and the store
// must stay whole.
#include "procedures/registry.h"
#include "protocol/request.h"
#include "support/fixture.h"
#include "support/wire_client.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Values the handlers know, so that calls get past the first check more often than raw bytes.
const std::array<std::string_view, 34> kTokens = {"",
                                                  "0",
                                                  "1",
                                                  "-1",
                                                  "2",
                                                  "10",
                                                  "11",
                                                  "12",
                                                  "999",
                                                  "1;Alpha Clinic",
                                                  "2;Beta Clinic",
                                                  "03/10/2026",
                                                  "03/11/2026",
                                                  "3/9/26",
                                                  "02/30/2026",
                                                  "12/31/9999",
                                                  "03/12/2026@9:30",
                                                  "2.5",
                                                  ">8.0",
                                                  "<1.0",
                                                  "2.0-3.0",
                                                  "TEMPSAVE",
                                                  "1;20260310.0945;A",
                                                  "Y",
                                                  "N",
                                                  "|",
                                                  "^",
                                                  "5|5|5|5|5|5|5",
                                                  "Entry deleted by: TEST,ANNA",
                                                  "INR",
                                                  "CBC",
                                                  "30",
                                                  "18446744073709551616",
                                                  "TOLV ANTICOAGULATION CONTEXT"};

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_pos < m_size; }
    unsigned byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::string raw(size_t max) {
        const size_t n = std::min<size_t>(byte() % (max + 1), m_size - m_pos);
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }
    std::string token() { return std::string(kTokens[byte() % kTokens.size()]); }
    // A few pieces joined by "^", each a token or raw bytes.
    std::string value() {
        const unsigned kind = byte() % 4;
        if (kind == 0) {
            return raw(64);
        }
        if (kind == 1) {
            return token();
        }
        std::string out;
        const unsigned pieces = 1 + byte() % 12;
        for (unsigned i = 0; i < pieces; ++i) {
            if (i > 0) {
                out += '^';
            }
            out += byte() % 5 == 0 ? raw(16) : token();
        }
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// One fixture store for the whole run, put back as it was now and then so that it does not
// grow without end.
struct Site {
    TempDir dir;
    std::string pristine;
    std::string path;
    std::unique_ptr<Database> db;
    ServerSettings settings;
    std::array<Session, 3> sessions; // Anna, Ben, nobody signed on
    int calls = 0;

    Site() {
        pristine = makeFixtureStore(dir);
        path = dir.file("fuzzed.db");
        reset();
        settings.today = kFixtureToday;
        // A failed sign-on would make the next one wait; here it may come at once.
        settings.limits.signOnDelayMs = 0;
        settings.limits.signOnMaxDelayMs = 0;
    }

    void reset() {
        db.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(path + suffix);
        }
        std::filesystem::copy_file(pristine, path);
        db = std::make_unique<Database>(path, Database::Mode::OpenExisting);
        sessions = {};
        sessions[0].userId = kAnna.id;
        sessions[1].userId = kBen.id;
        for (int i = 0; i < 2; ++i) {
            sessions[i].context = std::string(kAnticoagulationOption);
        }
        for (Session& s : sessions) {
            s.peerAddress = "127.0.0.1";
        }
    }

    void checkStore() {
        auto stmt = db->prepare("PRAGMA integrity_check");
        Check(stmt.step() && stmt.text(0) == "ok");
    }
};

Site& site() {
    static Site s;
    return s;
}

// A frame: two counted segments, then data up to the one end byte at the very end.
void CheckFrame(const std::string& reply) {
    Check(reply.size() >= 3 && reply.back() == '\x04');
    const size_t security = static_cast<unsigned char>(reply[0]);
    Check(security + 2 < reply.size());
    const size_t error = static_cast<unsigned char>(reply[security + 1]);
    const size_t data = security + 2 + error;
    Check(data < reply.size());
    Check(reply.find('\x04', data) == reply.size() - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Site& s = site();
    static const std::vector<std::string> names = procedures().names();
    Input in(data, size);
    for (int call = 0; call < 16 && in.more(); ++call) {
        Session& session = s.sessions[in.byte() % s.sessions.size()];
        std::vector<WireParam> params;
        const unsigned count = in.byte() % 6;
        for (unsigned i = 0; i < count; ++i) {
            if (in.byte() % 3 == 0) {
                ListParam list;
                const unsigned entries = in.byte() % 8;
                for (unsigned e = 0; e < entries; ++e) {
                    std::string subscript =
                        in.byte() % 4 == 0 ? in.raw(8) : std::to_string(e + in.byte() % 2);
                    list.entries.emplace_back(std::move(subscript), in.value());
                }
                params.emplace_back(std::move(list));
            } else {
                params.emplace_back(in.value());
            }
        }
        const std::string& name = names[in.byte() % names.size()];
        const ParseResult parsed = parseRequest(callMessage(name, params));
        if (parsed.status != ParseResult::Status::Complete) {
            continue; // a value the wire cannot carry (over 999 bytes, say)
        }
        CheckFrame(dispatchCall(parsed.request, session, *s.db, s.settings));
        ++s.calls;
    }
    if (s.calls >= 20000) {
        s.checkStore();
        s.reset();
        s.calls = 0;
    }
    return 0;
}
