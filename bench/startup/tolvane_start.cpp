// Tolvane's start as its entry runs it, signing on without the sign-on window with the demo
// site's codes, up to the splash's first paint on the screen: then the moment is printed and
// the program ends (the startup benchmark starts it, with a demo site to sign on to).
#include "app/program.h"
#include "app/tolvane_application.h"
#include "broker/qzk_broker.h"
#include "first_paint.h"

int main(int argc, char** argv) {
    tolvane::TolvaneApplication app(argc, argv);
    tolvane::bench::FirstPaint firstPaint("tolvane::TfrmSplashTolvane");
    app.installEventFilter(&firstPaint);
    tolvane::ProgramHooks hooks;
    hooks.brokerSetup = [](tolvane::broker::TCCOWQZKBroker& broker) {
        broker.setSilentCodes(QStringLiteral("NOVAK1234;ANTICOAG#1"));
    };
    tolvane::TolvaneProgram program(QCoreApplication::arguments().mid(1), hooks);
    if (!program.start()) {
        return 1;
    }
    return QCoreApplication::exec();
}
