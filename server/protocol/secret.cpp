#include "protocol/secret.h"

#include <sodium.h>

namespace tolvane::server {

void wipe(std::string& text) {
    // The bytes past the size but within the capacity may still hold an earlier, longer value.
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size());
    text.clear();
}

} // namespace tolvane::server
