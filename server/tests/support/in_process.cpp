/*
 * Runs a procedure inside the test process: the call is built as wire bytes, parsed, dispatched,
 * and the framed answer split into security, error and data. One session, one database connection
 * and one set of settings belong to the caller object and serve every call made through it.
 */
#include "support/in_process.h"

#include "protocol/request.h"

#include <stdexcept>

namespace tolvane::server::testing {

Reply parseFramed(const std::string& bytes) {
    // The shortest frame is three bytes: two zero lengths and the closing byte 4.
    if (bytes.size() < 3 || bytes.back() != '\x04') {
        throw std::runtime_error("not a framed reply");
    }
    const std::size_t sec = static_cast<unsigned char>(bytes[0]);
    const std::size_t err = static_cast<unsigned char>(bytes[sec + 1]);
    // The final -1 drops the closing byte.
    return Reply{bytes.substr(1, sec), bytes.substr(sec + 2, err),
                 bytes.substr(sec + 2 + err, bytes.size() - (sec + 2 + err) - 1)};
}

std::string piece(const std::string& line, std::size_t n) {
    std::size_t start = 0;
    for (std::size_t i = 1; i < n; ++i) {
        start = line.find('^', start);
        if (start == std::string::npos) {
            return {};
        }
        ++start;
    }
    // Without a further caret the count stays larger than the rest, so the last piece runs to the
    // end.
    return line.substr(start, line.find('^', start) - start);
}

InProcessCaller::InProcessCaller(const std::string& dbPath, int userId)
    : m_db(std::make_unique<Database>(dbPath, Database::Mode::OpenExisting)) {
    m_session.userId = userId;
    m_session.context = std::string(kAnticoagulationOption);
    m_settings.today = kFixtureToday;
    m_settings.listenerPort = 9200;
}

Reply InProcessCaller::call(std::string_view name, const std::vector<WireParam>& params) {
    // Through the real parser, so the wire form of the parameters is exercised too.
    const ParseResult parsed = parseRequest(callMessage(name, params));
    if (parsed.status != ParseResult::Status::Complete) {
        throw std::runtime_error("test built a bad message: " + parsed.error);
    }
    return parseFramed(dispatchCall(parsed.request, m_session, *m_db, m_settings));
}

} // namespace tolvane::server::testing
