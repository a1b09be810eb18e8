// tolvane: the anticoagulation clinic client.
#include "app/command_line_info.h"
#include "app/program.h"
#include "app/tolvane_application.h"

int main(int argc, char** argv) {
    if (const auto status = tolvane::AnswerInformationArguments(argc, argv, stdout)) {
        return *status;
    }
    tolvane::TolvaneApplication app(argc, argv);
    tolvane::TolvaneProgram program(QCoreApplication::arguments().mid(1));
    if (!program.start()) {
        return 0;
    }
    return QCoreApplication::exec();
}
