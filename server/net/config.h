#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::server {

// A config file that cannot be used; the message names the file and the line.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One "name = value" line of a config file.
struct ConfigSetting {
    std::string name;
    std::string value;
    int line = 0;
};

// The settings of a config file, in file order.
struct ConfigFile {
    std::string path;
    std::vector<ConfigSetting> settings;
};

// Reads the text of a config file: "name = value" lines, blank lines, and comment lines that
// start with "#". A value may be put in double quotes to keep spaces at its ends. A line that
// is none of these, a name not in `known`, or a name given twice is refused with its line.
ConfigFile parseConfig(std::string_view text, const std::string& path,
                       const std::vector<std::string>& known);

// Reads and parses the file; a file that cannot be read is a ConfigError too.
ConfigFile readConfigFile(const std::string& path, const std::vector<std::string>& known);

} // namespace tolvane::server
