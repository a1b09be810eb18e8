// The application object's guard: an exception a handler lets through is reported, and the
// event loop goes on.
#include "app/tolvane_application.h"

#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tolvane;

namespace {

class Throwing : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw std::runtime_error("Error encountered.\r\nFunction was: recv");
        }
        return QObject::event(event);
    }
};

TolvaneApplication& App() {
    return *static_cast<TolvaneApplication*>(QCoreApplication::instance());
}

} // namespace

TEST(Application, ExceptionsFromHandlersAreReportedAndGoNoFurther) {
    QStringList reported;
    App().setErrorReport([&](const QString& text) { reported << text; });

    Throwing receiver;
    QEvent user(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &user));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], "Error encountered.\r\nFunction was: recv");

    // From inside the event loop: a timer's handler throws, the loop carries on to the next.
    bool after = false;
    QTimer::singleShot(0, &receiver, [] { throw 42; });
    QTimer::singleShot(0, &receiver, [&] {
        after = true;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(after);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[1], "An unexpected error occurred in Tolvane.");
    App().setErrorReport({});
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TolvaneApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
