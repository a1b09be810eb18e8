// tolvane: the anticoagulation clinic client.
#include "app/command_line_info.h"
#include "app/program.h"
#include "app/tolvane_application.h"

int main(int argc, char** argv) {
    if (const auto status = tolvane::AnswerInformationArguments(argc, argv, stdout)) {
        return *status;
    }
    // The desktop matches the windows to the menu entry and its icon by this name (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tolvane.Tolvane"));
    tolvane::TolvaneApplication app(argc, argv);
    tolvane::TolvaneProgram program(QCoreApplication::arguments().mid(1));
    if (!program.start()) {
        return 0;
    }
    return QCoreApplication::exec();
}
