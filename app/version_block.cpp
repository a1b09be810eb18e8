/*
 * Turns a fixed header followed by alternating NUL-terminated keys and values into a list of
 * pairs, and looks fields up in it. A lookup takes two steps: the translation entry supplies eight
 * hexadecimal digits, which then form part of the key for the field itself.
 */
#include "app/version_block.h"

#include <algorithm>
#include <cctype>

namespace tolvane {
namespace {

// The explicit length takes in the NUL after the 23 visible characters; converting the bare
// literal would stop before it.
constexpr std::string_view kMagic("TOLVANE VERSION BLOCK 1\0", 24);
constexpr std::string_view kTranslationKey = "\\VarFileInfo\\Translation";

// Keys compare as the Windows version lookup does: without regard to letter case.
bool sameKey(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

const std::string* find(const VersionEntries& entries, std::string_view key) {
    // The first match wins, so a later duplicate of a key is never seen.
    for (const auto& [k, v] : entries) {
        if (sameKey(k, key)) {
            return &v;
        }
    }
    return nullptr;
}

} // namespace

VersionEntries ParseVersionBlock(std::string_view block) {
    VersionEntries entries;
    if (block.substr(0, kMagic.size()) != kMagic) {
        return entries;
    }
    block.remove_prefix(kMagic.size());
    for (;;) {
        const auto keyEnd = block.find('\0');
        if (keyEnd == 0 || keyEnd == std::string_view::npos) {
            break; // the empty key that ends the block, or a block cut short
        }
        const auto valueEnd = block.find('\0', keyEnd + 1);
        if (valueEnd == std::string_view::npos) {
            break;
        }
        // For "K\0V\0", keyEnd is 1 and valueEnd 3: the value is the one character at offset 2,
        // and four bytes are then dropped. An empty value is kept.
        entries.emplace_back(std::string(block.substr(0, keyEnd)),
                             std::string(block.substr(keyEnd + 1, valueEnd - keyEnd - 1)));
        block.remove_prefix(valueEnd + 1);
    }
    return entries;
}

std::string VersionBlockField(const VersionEntries& entries, std::string_view field) {
    const std::string* translation = find(entries, kTranslationKey);
    if (translation == nullptr) {
        return {};
    }
    // The first pair: language and code page, each four hexadecimal digits.
    const auto start = translation->find_first_not_of(' ');
    // Checked before substr, which throws when start is npos.
    if (start == std::string::npos || translation->size() - start < 8) {
        return {};
    }
    const std::string pair = translation->substr(start, 8);
    if (!std::all_of(pair.begin(), pair.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
        return {};
    }
    const std::string key = "\\StringFileInfo\\" + pair + "\\" + std::string(field);
    const std::string* value = find(entries, key);
    return value != nullptr ? *value : std::string();
}

} // namespace tolvane
