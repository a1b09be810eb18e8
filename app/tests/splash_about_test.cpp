// The splash window and the About box, read from this test program's own version block and
// from a program without one.
#include "app/about_box.h"
#include "app/program_version.h"
#include "app/splash_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace tolvane {
namespace {

QString self() {
    return QCoreApplication::applicationFilePath();
}

// Looks for a label first and then for a memo, so the tests need not know which kind a control is.
// An unknown name fails the test without stopping it and gives the empty text.
QString text(const QWidget& window, const char* name) {
    if (auto* label = window.findChild<QLabel*>(name)) {
        return label->text();
    }
    if (auto* memo = window.findChild<QPlainTextEdit*>(name)) {
        return memo->toPlainText();
    }
    ADD_FAILURE() << "no control " << name;
    return {};
}

// zlib's own CRC of the file, to check the About box against.
quint32 zlibCrc(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    return static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

TEST(Splash, ShowsTheVersionAndSpeaksIt) {
    // The version is read from this test program's own file, so EXPECTED_FILE_VERSION must match
    // the version block built into it.
    TfrmSplashTolvane splash(self());
    EXPECT_EQ(splash.windowTitle(), "Tolvane Splash Screen");
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(text(splash, "lblSplash"), "Tolvane");
    EXPECT_EQ(text(splash, "lblVersion"), QStringLiteral("version ") + EXPECTED_FILE_VERSION);
    auto* lblSplash = splash.findChild<QLabel*>("lblSplash");
    EXPECT_TRUE(lblSplash->font().bold());
    EXPECT_EQ(lblSplash->accessibleName(),
              QStringLiteral("Tolvane version ") + EXPECTED_FILE_VERSION);
    auto* memDisclaimer = splash.findChild<QPlainTextEdit*>("memDisclaimer");
    ASSERT_NE(memDisclaimer, nullptr);
    EXPECT_TRUE(memDisclaimer->isReadOnly());
    EXPECT_TRUE(memDisclaimer->toPlainText().contains("screen reader"));

    splash.showNow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    // focusWidget() names the child that would have the focus even when the window system has not
    // activated the window, so the check does not depend on activation. The focus is set in
    // showEvent.
    EXPECT_EQ(splash.focusWidget(), lblSplash);
}

// Counts the paints of a widget made while its window was on the screen.
class ExposedPaints : public QObject {
public:
    // The filter has to be installed before the window is shown, or the first paints are missed.
    // The widget is held by reference and must outlive this object.
    explicit ExposedPaints(QWidget& widget) : m_widget(widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // windowHandle() is null until the native window exists. Paints made before the window is
        // exposed never reach the screen, so they are not counted.
        if (watched == &m_widget && event->type() == QEvent::Paint &&
            m_widget.windowHandle() != nullptr && m_widget.windowHandle()->isExposed()) {
            ++count;
        }
        // False passes the event on; true would swallow the paint being counted.
        return false;
    }

private:
    QWidget& m_widget;
};

TEST(Splash, IsOnTheScreenAndPaintedWhenShowNowReturns) {
    // The load that follows keeps the event loop busy: nothing may be left for later.
    TfrmSplashTolvane splash(self());
    // Created before showNow and read straight after it, with no event loop run by the test in
    // between. A paint that showNow left pending would therefore not be counted.
    const ExposedPaints paints(splash);
    splash.showNow();
    ASSERT_NE(splash.windowHandle(), nullptr);
    EXPECT_TRUE(splash.windowHandle()->isExposed());
    EXPECT_GE(paints.count, 1);
}

TEST(Splash, LongWaitOnTheServerIsShownUntilItEnds) {
    TfrmSplashTolvane splash(self());
    splash.showNow();
    // Taken while the waiting line is still empty. The comparison at the end shows that the line's
    // reserved height keeps the window from growing when the text appears.
    const QSize size = splash.size();
    ServerWaitNotice notice(splash, [] { return QStringLiteral("10.1.2.3:9200"); });
    // Sees the splash's line at every tick of a real wait, as the notice left it.
    struct Spy : broker::net::WaitObserver {
        ServerWaitNotice* notice = nullptr;
        TfrmSplashTolvane* splash = nullptr;
        QStringList seen;
        void waiting(std::chrono::milliseconds soFar) override {
            notice->waiting(soFar);
            seen << splash->waitingText();
        }
        void waitOver() override {
            notice->waitOver();
            seen << splash->waitingText();
        }
    } spy;
    spy.notice = &notice;
    spy.splash = &splash;
    // SetWaitObserver returns the observer it replaces, which also proves that the notice
    // registered itself in its constructor.
    EXPECT_EQ(broker::net::SetWaitObserver(&spy), &notice);

    int ends[2] = {-1, -1};
    // Nothing is ever written to ends[1], so ends[0] stays connected but has no data. Being
    // non-blocking, a read on it returns at once and leaves the waiting to Receive.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    char buffer[8];
    size_t got = 0;
    // A server that does not answer within 1.6 s.
    EXPECT_EQ(
        broker::net::Receive(ends[0], buffer, sizeof buffer, broker::net::DeadlineAfter(1.6), got),
        10060);
    ::close(ends[0]);
    ::close(ends[1]);
    // The spy is destroyed before the notice, so the notice is put back first and no destroyed
    // observer stays registered.
    EXPECT_EQ(broker::net::SetWaitObserver(&notice), &spy);

    const QString line = "Waiting for the server at 10.1.2.3:9200...";
    // At least one tick before the 1000 ms of kShownAfter with an empty line, one after it with
    // the text, and the final waitOver that clears it. The wait of 1.6 s leaves about 0.6 s for
    // the text to be seen.
    ASSERT_GE(spy.seen.size(), 3);
    EXPECT_EQ(spy.seen.front(), ""); // not for a short wait
    EXPECT_TRUE(spy.seen.contains(line)) << spy.seen.join('|').toStdString();
    EXPECT_EQ(spy.seen.back(), ""); // gone when the wait is over
    EXPECT_EQ(splash.size(), size);
    // As plain text, a server name that contains markup characters is shown as it was typed.
    EXPECT_EQ(splash.findChild<QLabel*>("lblWaiting")->textFormat(), Qt::PlainText);
}

TEST(Splash, AProgramWithoutVersionInformationReadsVersionAlone) {
    TfrmSplashTolvane splash(QStringLiteral(NO_VERSION_BLOCK_PROGRAM));
    // The missing field is an empty text, so the prefix stays, including its trailing space.
    EXPECT_EQ(text(splash, "lblVersion"), "version ");
    EXPECT_EQ(splash.findChild<QLabel*>("lblSplash")->accessibleName(), "Tolvane version ");
}

TEST(About, ShowsEveryFieldWithItsPrefixAndTheCrc) {
    TfrmAboutTolvane about(self());
    // The expected texts come from the same file as the box's, so these checks cover the prefixes
    // and which field goes to which control, not the wording of the version block.
    const ProgramVersionInfo info(self());
    EXPECT_EQ(about.windowTitle(), "About Tolvane");
    EXPECT_EQ(text(about, "lblProductName"), "Tolvane");
    EXPECT_EQ(text(about, "lblFileVersion"), EXPECTED_FILE_VERSION);
    EXPECT_EQ(text(about, "lblCompanyName"), "Developed by the " + info.field("CompanyName"));
    EXPECT_EQ(text(about, "lblFileDescription"), "Compiled " + info.field("FileDescription"));
    // The version block must name this very program: InternalName without the suffix and
    // OriginalFilename with it.
    EXPECT_EQ(text(about, "lblInternalName"), QFileInfo(self()).completeBaseName());
    EXPECT_EQ(text(about, "lblOriginalFileName"), QFileInfo(self()).fileName());
    EXPECT_EQ(text(about, "lblComments"), info.field("Comments"));
    EXPECT_EQ(text(about, "lblLegalCopyright"), info.field("LegalCopyright"));
    EXPECT_EQ(text(about, "lblCRC"), CrcLine(zlibCrc(self())));
    EXPECT_TRUE(text(about, "lbl508Notice").contains("keyboard"));
    for (const char* memo : {"lblLegalCopyright", "lbl508Notice"}) {
        EXPECT_TRUE(about.findChild<QPlainTextEdit*>(memo)->isReadOnly()) << memo;
    }
    EXPECT_EQ(about.findChild<QPlainTextEdit*>("lblLegalCopyright")->verticalScrollBarPolicy(),
              Qt::ScrollBarAlwaysOn);
}

TEST(About, AProgramWithoutVersionInformationShowsThePrefixesAndTheCrc) {
    const QString program = QStringLiteral(NO_VERSION_BLOCK_PROGRAM);
    TfrmAboutTolvane about(program);
    EXPECT_EQ(text(about, "lblCompanyName"), "Developed by the ");
    EXPECT_EQ(text(about, "lblFileDescription"), "Compiled ");
    for (const char* empty : {"lblProductName", "lblFileVersion", "lblInternalName",
                              "lblOriginalFileName", "lblComments", "lblLegalCopyright"}) {
        EXPECT_EQ(text(about, empty), "") << empty;
    }
    // The CRC is taken over the bytes of the file, so it does not depend on there being a version
    // block.
    EXPECT_EQ(text(about, "lblCRC"), CrcLine(zlibCrc(program)));
}

TEST(About, TheCrcLineHasEightUpperCaseDigits) {
    // 0x0000ABCD and 0 show that leading zeros are kept, 0x352441C2 and 0xFFFFFFFF that the digits
    // are upper case and the value is treated as unsigned.
    const struct {
        quint32 crc;
        const char* line;
    } cases[] = {
        {0x352441C2, "CRC: 352441C2"},
        {0x0000ABCD, "CRC: 0000ABCD"},
        {0, "CRC: 00000000"},
        {0xFFFFFFFF, "CRC: FFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CrcLine(c.crc), c.line);
    }
    // A file that does not exist still gives a box, with a CRC of zero in the usual eight digits.
    TfrmAboutTolvane missing(QStringLiteral("/nonexistent/tolvane"));
    EXPECT_EQ(text(missing, "lblCRC"), "CRC: 00000000");
}

TEST(About, OpensModallyWithNothingSelectedAndOkOrEscapeCloseIt) {
    for (const bool escape : {false, true}) {
        bool opened = false;
        // ShowAboutProgram blocks until the box closes, so the steps are queued beforehand and run
        // inside its modal loop.
        QTimer::singleShot(0, qApp, [&] {
            auto* box = qobject_cast<TfrmAboutTolvane*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves just this lambda, not the test. That is why opened is set
            // after it and checked outside.
            ASSERT_NE(box, nullptr);
            opened = true;
            for (const char* name : {"lblLegalCopyright", "lbl508Notice"}) {
                const QTextCursor cursor = box->findChild<QPlainTextEdit*>(name)->textCursor();
                EXPECT_FALSE(cursor.hasSelection()) << name;
                EXPECT_EQ(cursor.position(), 0) << name;
            }
            auto* ok = box->findChild<QPushButton*>("cmdOK");
            EXPECT_EQ(ok->text(), "OK");
            EXPECT_TRUE(ok->isDefault());
            if (escape) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                QTest::mouseClick(ok, Qt::LeftButton);
            }
        });
        ShowAboutProgram(nullptr, self());
        EXPECT_TRUE(opened);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "escape " << escape;
        // A box that was merely hidden would still be listed among the top-level widgets, so this
        // tells a released box from a closed one.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_EQ(qobject_cast<TfrmAboutTolvane*>(w), nullptr) << "the box is released";
        }
    }
}

} // namespace
} // namespace tolvane
