/*
 * Turns the command line into one of four outcomes, help, version, usage error or the call itself,
 * and returns the exit status.
 */
#include "tolvane/project_version.h"
#include "tools/qzk_call.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    tolvane::tools::QzkCallOptions options;
    const QString error = tolvane::tools::ParseQzkCallArguments(app.arguments().mid(1), options);
    // Tested before the error, so "--help --bogus" still prints the help, while "--bogus --help"
    // stops at the unknown option.
    if (options.help) {
        out << tolvane::tools::QzkCallHelp();
        return tolvane::tools::kExitOk;
    }
    if (options.version) {
        out << "qzk-call " << tolvane::kProjectVersion << "\n";
        return tolvane::tools::kExitOk;
    }
    if (!error.isEmpty()) {
        err << "qzk-call: " << error << "\nTry 'qzk-call --help'.\n";
        return tolvane::tools::kExitUsage;
    }
    return tolvane::tools::RunQzkCall(options, tolvane::tools::CodesFromEnvironmentOrTerminal, out,
                                      err);
}
