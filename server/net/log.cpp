#include "net/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace tolvane::server {

void logLine(std::string_view text) {
    static std::mutex mutex;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s mondrel-sim: %.*s\n", stamp, static_cast<int>(text.size()),
                 text.data());
}

} // namespace tolvane::server
