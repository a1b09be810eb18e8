#pragma once

#include "procedures/registry.h"
#include "support/fixture.h"
#include "support/wire_client.h"

#include <memory>

namespace tolvane::server::testing {

Reply parseFramed(const std::string& bytes);

// Piece n (from 1) of an answer line at "^"; empty past the end.
std::string piece(const std::string& line, std::size_t n);

// Calls procedures the way a connection job does, without a socket: for table tests.
class InProcessCaller {
public:
    // Signed on as the user, inside the anticoagulation context.
    InProcessCaller(const std::string& dbPath, int userId);
    Reply call(std::string_view name, const std::vector<WireParam>& params = {});
    std::vector<std::string> lines(std::string_view name,
                                   const std::vector<WireParam>& params = {}) {
        return call(name, params).lines();
    }
    Session& session() { return m_session; }
    Database& db() { return *m_db; }

private:
    std::unique_ptr<Database> m_db;
    Session m_session;
    ServerSettings m_settings;
};

} // namespace tolvane::server::testing
