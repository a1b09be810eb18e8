/*
 * Answers the arguments that only ask for information. main() calls AnswerInformationArguments
 * before it creates the application object, and ends with the returned status if there is one;
 * otherwise the normal start goes on. The help text describes ports, paths and arguments that are
 * handled elsewhere, so it has to be changed along with them.
 */
#include "app/command_line_info.h"

#include "tolvane/project_version.h"

#include <cstring>

namespace tolvane {

std::string TolvaneHelpText() {
    // A raw literal prints exactly as typed, so quotes and backslashes need no escapes and every
    // blank counts. A closing parenthesis followed directly by a double quote would end the text
    // early.
    return R"(usage: tolvane [S=SERVER] [P=PORT] [D=PATIENT] [DEBUG] [SHOWRPCS]
       tolvane --help | --version

Tolvane, the anticoagulation clinic client. It signs on to the hospital server, opens the
anticoagulation record of one patient, records a visit and files it: the flowsheet entry,
the record, encounter data and lab orders, a signed progress note and a letter.

Arguments (names in either case):
  S=SERVER, SERVER=SERVER   the server's host name or dotted address
  P=PORT, PORT=PORT         the broker listener's port (9200 when not a number)
  D=PATIENT                 the patient number to open; without it, the patient selected
                            in the user's name in the clinical record program
  DEBUG                     the broker's debug mode: calls are not timed, and a callback
                            connection shows its address and port first, so that a
                            developer can start the server job by hand
  SHOWRPCS                  accepted for other programs' sake; no visible effect here
  --help                    show this text
  --version                 show the version

Without S= and P= the server is chosen from the server list: with one entry it is used at
once, with several the "Connect To" window offers them, and with none BROKERSERVER port
9200 is used (and written to the system scope when the user may write there).

Settings are kept in two INI files, in the keys of the broker's registry
("Software\Mondrel\Broker", its "Servers" list, "Software\Mondrel\Signon"):
  /etc/xdg/Mondrel/Registry.ini    for every user of the workstation (the system scope;
                                   XDG_CONFIG_DIRS moves it): the broker's defaults and the
                                   site's server list, set by the desktop team
  ~/.config/Mondrel/Registry.ini   this user's own (XDG_CONFIG_HOME moves it): servers the
                                   user added and the look of the sign-on window
The user's servers are offered after those of the system scope.

The help pages are read from share/tolvane/help beside the program's prefix.
)";
}

// Scans from 1 to skip the program name, and the first match wins: "S=host --version --help"
// prints the version alone. Matching is exact, so "--HELP" is passed over. The status is 0, which
// still counts as an answer: callers must test whether the optional holds a value, not the value
// itself.
std::optional<int> AnswerInformationArguments(int argc, char** argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(TolvaneHelpText().c_str(), out);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fprintf(out, "tolvane %s\n", kProjectVersion);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace tolvane
