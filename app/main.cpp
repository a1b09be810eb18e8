// tolvane: the anticoagulation clinic client.
#include "app/program.h"
#include "app/tolvane_application.h"

int main(int argc, char** argv) {
    tolvane::TolvaneApplication app(argc, argv);
    tolvane::TolvaneProgram program(QCoreApplication::arguments().mid(1));
    if (!program.start()) {
        return 0;
    }
    return QCoreApplication::exec();
}
