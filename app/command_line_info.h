#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace tolvane {

// What "tolvane --help" prints: the arguments and where the settings are kept.
std::string TolvaneHelpText();

// --help and --version, answered before any window or display is needed; the program's exit
// status when one of them was given, nullopt otherwise.
std::optional<int> AnswerInformationArguments(int argc, char** argv, std::FILE* out);

} // namespace tolvane
