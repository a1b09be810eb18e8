/*
 * Checks how the sign-on window's place, size, colours and font travel between the registry, the
 * window and the properties dialog. A test saves values, makes the window, drives the dialog
 * through ModalDriver steps and then reads both the registry and the widgets. An empty result from
 * Saved() stands for a setting that is back to its design. The last test calls the conversion
 * functions directly and needs no window.
 */
#include "broker/signon/signon_settings.h"
#include "broker/signon/signon_window.h"
#include "qt_printers.h"
#include "signon_fixture.h"

#include <QAction>
#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTextBrowser>

using namespace tolvane::broker;
using namespace tolvane::broker::testing;

namespace {

QString Saved(const char* name) {
    return ReadRegText(RegistryRoot::currentUser, kSignonKey, name);
}

void Save(const char* name, const QString& value) {
    WriteRegText(RegistryRoot::currentUser, kSignonKey, name, value);
}

class SignonSettingsTest : public SignonFixture {
protected:
    // The sign-on window, shown, without a connection.
    std::unique_ptr<TfrmSignon> Window() {
        auto window = std::make_unique<TfrmSignon>(m_broker);
        window->show();
        return window;
    }
    // Opens "Sign-on Properties" from the window menu and runs steps on it and what it opens.
    void Properties(TfrmSignon& window, std::vector<ModalDriver::Step> steps) {
        ModalDriver driver;
        for (auto& step : steps) {
            driver.then(std::move(step));
        }
        // The call returns when the properties dialog has closed; until then the driver's timer
        // runs the steps inside it. The two checks below therefore see the finished sequence.
        window.findChild<QAction*>("mnuProperties")->trigger();
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
        EXPECT_EQ(driver.pending(), 0u);
    }

    TQZKBroker m_broker;
};

// Without a button the dialog stays open, which is needed when the click itself opens a further
// window or when another choice follows in the same step.
ModalDriver::Step Choose(const char* radio, const char* button = nullptr) {
    return [=](QWidget* dialog) {
        Child<QRadioButton>(dialog, radio)->click();
        if (button) {
            Press(dialog, button);
        }
    };
}

ModalDriver::Step PickColor(const QColor& color) {
    return [=](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(dialog, nullptr) << Describe(w).toStdString();
        dialog->setCurrentColor(color);
        dialog->accept();
    };
}

} // namespace

TEST_F(SignonSettingsTest, SavedPlaceAndSizeOpenTheWindowAndMode2RemembersThem) {
    struct Case {
        QString pos, size;
        QPoint openedAt; // null: centred
        QSize openedSize;
        QString posAfter, sizeAfter;
    };
    // A position is mode^top^left and a size is mode^width^height: "2^100^200" opens at x 200, y
    // 100. After the move to (300, 50) and the resize to 720 by 520, mode 2 saves "2^50^300" and
    // "2^720^520", while mode 1 keeps its old values. Values that aren't numbers open the window
    // centred at its designed size, yet their mode 2 still saves at close. With nothing saved,
    // nothing is written.
    const Case cases[] = {
        {"2^100^200", "2^700^500", {200, 100}, {700, 500}, "2^50^300", "2^720^520"},
        {"1^100^200", "1^700^500", {200, 100}, {700, 500}, "1^100^200", "1^700^500"},
        {"2^top^200", "2^wide^500", {}, {779, 580}, "2^50^300", "2^720^520"},
        {"", "", {}, {779, 580}, "", ""},
    };
    for (const Case& c : cases) {
        Save("SignonPos", c.pos);
        Save("SignonSiz", c.size);
        auto window = Window();
        EXPECT_EQ(window->size(), c.openedSize) << c.pos.toStdString();
        if (!c.openedAt.isNull()) {
            EXPECT_EQ(window->pos(), c.openedAt) << c.pos.toStdString();
        } else {
            const QRect area = window->screen()->availableGeometry();
            // Two pixels of slack allow for rounding when sizes are halved.
            EXPECT_LE(std::abs(window->geometry().center().x() - area.center().x()), 2);
            EXPECT_LE(std::abs(window->geometry().center().y() - area.center().y()), 2);
        }
        window->move(300, 50);
        window->resize(720, 520);
        // The new geometry is saved on closing through done(), so the registry is read after it.
        window->done(QDialog::Rejected);
        EXPECT_EQ(Saved("SignonPos"), c.posAfter) << c.pos.toStdString();
        EXPECT_EQ(Saved("SignonSiz"), c.sizeAfter) << c.pos.toStdString();
    }
}

TEST_F(SignonSettingsTest, LargeFontsMaximiseTheWindow) {
    WriteRegText(RegistryRoot::currentUser, "Control Panel\\Appearance", "Current",
                 "Windows Standard (large)");
    // The word "large" in the scheme name is enough at any screen width, so the result doesn't
    // depend on the test machine's screen.
    auto window = Window();
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
}

TEST_F(SignonSettingsTest, CenterAndNormalDeleteTheSavedPlaceAndCurrentKeepsIt) {
    Save("SignonPos", "2^100^200");
    Save("SignonSiz", "2^700^500");
    auto window = Window();
    Properties(*window, {[](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Sign-on Properties");
        // The saved mode 2 selects the third position button; with no background colour saved, the
        // first background button is selected.
        EXPECT_TRUE(Child<QRadioButton>(dialog, "rgrWindowPosition_2")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(dialog, "rgrIntroBackClr_0")->isChecked());
        // The first choice leaves the dialog open and the second presses OK, so both are applied
        // together.
        Choose("rgrWindowPosition_0")(dialog);
        Choose("rgrWindowSize_0", "OKBtn")(dialog);
    }});
    EXPECT_EQ(Saved("SignonPos"), "");
    EXPECT_EQ(Saved("SignonSiz"), "");
    EXPECT_EQ(window->size(), QSize(779, 580)); // the designed size again
    window->move(10, 20);
    Properties(*window, {Choose("rgrWindowPosition_1", "OKBtn")});
    // Mode 1, then top 20 and left 10, from the move to (10, 20).
    EXPECT_EQ(Saved("SignonPos"), "1^20^10");
    EXPECT_EQ(Saved("SignonSiz"), "");
}

TEST_F(SignonSettingsTest, ColoursAreWrittenAndTheDesignedOnesDeleted) {
    auto window = Window();
    auto* intro = window->findChild<QTextBrowser*>("introText");
    // The steps follow the windows as they come up: properties, question, font, text colour,
    // properties again, question, background colour, properties again. The properties dialog needs
    // a step each time it is back on top, so adding or dropping a window shifts the steps after
    // it.
    Properties(*window, {[](QWidget* d) { Press(d, "Button1"); },
                         [](QWidget* question) {
                             EXPECT_EQ(question->windowTitle(), "Configuration Selection Question");
                             EXPECT_EQ(Child<QLabel>(question, "lblQuestion")->text(),
                                       "Do you want to use the Default Font face and size?");
                             Press(question, "btnNo");
                         },
                         [](QWidget* fonts) {
                             auto* dialog = qobject_cast<QFontDialog*>(fonts);
                             ASSERT_NE(dialog, nullptr);
                             QFont font("DejaVu Sans Mono", 13);
                             font.setBold(true);
                             dialog->setCurrentFont(font);
                             dialog->accept();
                         },
                         PickColor(QColor(255, 0, 0)), Choose("rgrIntroBackClr_1"),
                         [](QWidget* question) { Press(question, "btnNo"); },
                         PickColor(QColor(0, 0, 255)), [](QWidget* d) { Press(d, "OKBtn"); }});
    // Red is the lowest byte of the saved number, so pure red is 255 and pure blue is 255 * 65536
    // = 16711680.
    EXPECT_EQ(Saved("IntroTextClr"), "255");
    EXPECT_EQ(Saved("IntroBackClr"), "16711680");
    EXPECT_EQ(Saved("IntroTextFont"), "DejaVu Sans Mono^13");
    EXPECT_EQ(Saved("IntroTextStyle"), ""); // bold, as designed
    EXPECT_EQ(intro->font().pointSize(), 13);
    EXPECT_EQ(intro->palette().color(QPalette::Base), QColor(0, 0, 255));
    EXPECT_EQ(intro->palette().color(QPalette::Text), QColor(255, 0, 0));

    // The designed font and the standard background delete both values again.
    Properties(*window,
               {[](QWidget* d) { Press(d, "Button1"); },
                [](QWidget* question) { Press(question, "btnOK"); }, Choose("rgrIntroBackClr_1"),
                [](QWidget* question) { Press(question, "btnOK"); },
                [](QWidget* d) { Press(d, "OKBtn"); }});
    EXPECT_EQ(Saved("IntroTextClr"), "");
    EXPECT_EQ(Saved("IntroBackClr"), "");
    EXPECT_EQ(Saved("IntroTextFont"), "");
}

TEST_F(SignonSettingsTest, DefaultsDeleteEverySettingAfterAsking) {
    const char* names[] = {"SignonPos",    "SignonSiz",     "IntroBackClr",
                           "IntroTextClr", "IntroTextFont", "IntroTextStyle"};
    // Answering No must keep all six values and answering Yes must delete them; each round saves
    // them afresh.
    for (const bool yes : {false, true}) {
        Save("SignonPos", "2^100^200");
        Save("SignonSiz", "2^700^500");
        Save("IntroBackClr", "255");
        Save("IntroTextClr", "65280");
        Save("IntroTextFont", "DejaVu Sans^14");
        Save("IntroTextStyle", "IU");
        auto window = Window();
        auto* intro = window->findChild<QTextBrowser*>("introText");
        EXPECT_EQ(intro->font().pointSize(), 14);
        // The letters "IU" replace the designed style instead of adding to it, so bold goes off.
        EXPECT_TRUE(intro->font().italic() && intro->font().underline() && !intro->font().bold());
        EXPECT_EQ(intro->palette().color(QPalette::Base), QColor(255, 0, 0));
        // There is no third step, so the properties dialog has to close by itself after either
        // answer. If it came back on top, the driver would list it as unexpected.
        Properties(*window, {[](QWidget* d) { Press(d, "btnDefaults"); },
                             [yes](QWidget* box) {
                                 EXPECT_EQ(TextOf(box), "Are you sure you want to reset all "
                                                        "settings to their defaults?");
                                 Answer(box, yes ? QMessageBox::Yes : QMessageBox::No);
                             }});
        for (const char* name : names) {
            EXPECT_EQ(Saved(name).isEmpty(), yes) << name;
        }
        if (yes) {
            // The open window goes back to the designed 11 point bold at once, without being made
            // again.
            EXPECT_EQ(intro->font().pointSize(), 11);
            EXPECT_TRUE(intro->font().bold());
            window->done(QDialog::Rejected);
            EXPECT_EQ(Saved("SignonPos"), ""); // nothing left to remember at close
        }
    }
}

TEST(SignonValues, ColourNumbersStylesAndTheLargeScreenRule) {
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Text, QColor(4, 5, 6));
    EXPECT_EQ(ColorFromNumber(255, palette), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromNumber(0x00FF00, palette), QColor(0, 255, 0));
    // These two numbers stand for palette roles and not for fixed colours, so the result follows
    // the palette passed in.
    EXPECT_EQ(ColorFromNumber(kClWindow, palette), QColor(1, 2, 3));
    EXPECT_EQ(ColorFromNumber(kClWindowText, palette), QColor(4, 5, 6));
    EXPECT_EQ(NumberFromColor(QColor(0x12, 0x34, 0x56)), 0x563412);

    // Letters are accepted in any order and case but come back in the order BIUS: "SUIB" gives
    // "BIUS" and "bi" gives "BI".
    for (const QString letters : {"", "B", "BIUS", "SUIB", "bi"}) {
        QFont font;
        ApplyStyleLetters(font, letters);
        QString expected;
        for (const QChar c : QString("BIUS")) {
            if (letters.contains(c, Qt::CaseInsensitive)) {
                expected += c;
            }
        }
        EXPECT_EQ(StyleLetters(font), expected) << letters.toStdString();
    }

    // Either condition is enough: "large" in any case at any width, or a width below 800. The rows
    // for 799 and 800 pin that limit. Where the rule doesn't apply, the font size is 0.
    const std::tuple<QString, int, bool, int> rules[] = {
        {"Windows Standard", 1024, false, 0},
        {"Windows Standard (large)", 1024, true, 15},
        {"", 640, true, 9},
        {"", 700, true, 10},
        {"", 799, true, 11},
        {"LARGE", 1099, true, 15},
        {"large", 1199, true, 16},
        {"Large", 1600, true, 19},
        {"", 800, false, 0},
    };
    for (const auto& [appearance, width, maximise, size] : rules) {
        const LargeScreenRule rule = LargeFontsRule(appearance, width);
        EXPECT_EQ(rule.maximise, maximise) << appearance.toStdString() << width;
        EXPECT_EQ(rule.fontSize, size) << appearance.toStdString() << width;
    }
}
