/*
 * Reads a config file into memory, then splits it line by line into names, text values and line
 * numbers. The first bad line throws ConfigError with the path and line number, so a caller gets
 * all the settings or none. Blank lines and comments are skipped but still counted, which keeps
 * those numbers true to the file.
 */
#include "net/config.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace tolvane::server {

namespace {

// A config file is a handful of lines; anything much bigger is not one.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool validName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

} // namespace

ConfigFile parseConfig(std::string_view text, const std::string& path,
                       const std::vector<std::string>& known) {
    ConfigFile file{path, {}};
    int number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        ++number;
        // A last line without a newline makes find return npos; min turns that into the end of the
        // text, and the next start then lies past it and ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = trim(text.substr(at, end - at));
        at = end + 1;
        const auto fail = [&](const std::string& why) {
            throw ConfigError(path + " line " + std::to_string(number) + ": " + why);
        };
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.find('\0') != std::string_view::npos) {
            fail("holds a NUL byte");
        }
        // Only the first equals sign splits the line, so a = b=c gives a the value b=c.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            fail("expected \"name = value\", not \"" + std::string(line.substr(0, 60)) + "\"");
        }
        const std::string name(trim(line.substr(0, eq)));
        std::string_view value = trim(line.substr(eq + 1));
        if (!validName(name)) {
            fail("\"" + name.substr(0, 60) + "\" is not a setting name");
        }
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            fail("unknown setting \"" + name + "\"");
        }
        for (const ConfigSetting& earlier : file.settings) {
            if (earlier.name == name) {
                fail(name + " is already set on line " + std::to_string(earlier.line));
            }
        }
        // The size check stops a lone quote from counting as both ends, so it reaches the error
        // below. Quotes come off after trimming, so blanks inside them are kept.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        } else if (!value.empty() && (value.front() == '"' || value.back() == '"')) {
            fail("the value of " + name + " has an unmatched quote");
        }
        file.settings.push_back({name, std::string(value), number});
    }
    return file;
}

ConfigFile readConfigFile(const std::string& path, const std::vector<std::string>& known) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ConfigError("cannot read the config file " + path + ": " + std::strerror(errno));
    }
    // Asks for one byte over the limit: a file of exactly 1048576 bytes passes, and a longer one
    // is noticed without being read whole.
    std::string text(kMaxConfigBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so
    // only badbit counts as a read error.
    if (in.bad()) {
        throw ConfigError("cannot read the config file " + path);
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxConfigBytes) {
        throw ConfigError(path + " is too large for a config file");
    }
    return parseConfig(text, path, known);
}

} // namespace tolvane::server
