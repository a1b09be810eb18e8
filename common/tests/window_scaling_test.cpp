/*
 * Scales windows from the font they were designed in to a new font and checks the resulting
 * geometry and fonts. A horizontal factor comes from letter width and a vertical one from pixel
 * height; ScaleWindowToFont applies them to the client size, keeps the window inside the work area
 * and, if asked, places children by their anchors. Horizontal results are computed through the
 * same factors, as letter widths depend on the installed font, while vertical ones are plain
 * numbers.
 */
#include "common/window_scaling.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace tolvane;

namespace {

QFont PixelFont(int pixels) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Pixel sizes make the vertical factor independent of screen resolution: 10 to 15 is 1.5 on
    // any screen.
    font.setPixelSize(pixels);
    return font;
}

// A window designed in a 10-pixel font, placed at (x, y) with the given client size.
std::unique_ptr<QWidget> DesignedWindow(int x, int y, int width, int height) {
    auto window = std::make_unique<QWidget>();
    window->setFont(PixelFont(10));
    window->setGeometry(x, y, width, height);
    return window;
}

QRect WorkArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(ScaleFactor, RoundsHalfUp) {
    struct Case {
        // Halves go toward positive infinity, also below zero: -1 * 3/2 = -1.5 gives -1 and -3 *
        // 3/2 = -4.5 gives -4, where rounding away from zero would give -2 and -5.
        int value, numerator, denominator, want;
    } cases[] = {
        {1, 3, 2, 2},   {3, 3, 2, 5}, {2, 3, 2, 3},           {0, 3, 2, 0},
        {2, 1, 4, 1},   {1, 1, 3, 0}, {-1, 3, 2, -1},         {-3, 3, 2, -4},
        {10, 1, 1, 10}, {7, 2, 3, 5}, {100000, 7, 3, 233333},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((ScaleFactor{c.numerator, c.denominator}.apply(c.value)), c.want)
            << c.value << "*" << c.numerator << "/" << c.denominator;
    }
}

TEST(ScaleFactors, FromLetterWidthAndPixelHeight) {
    const ScaleFactors same = ScaleFactorsFor(PixelFont(10), PixelFont(10));
    EXPECT_EQ(same.horizontal.apply(123), 123);
    EXPECT_EQ(same.vertical.apply(123), 123);

    const ScaleFactors twice = ScaleFactorsFor(PixelFont(10), PixelFont(20));
    EXPECT_EQ(twice.vertical.apply(100), 200);
    // Letter widths need not double exactly with the pixel size, so a tenth of leeway is given
    // around 2000.
    const int wide = twice.horizontal.apply(1000);
    EXPECT_GT(wide, 1800);
    EXPECT_LT(wide, 2200);

    EXPECT_EQ(MainWindowFont(nullptr).family(), "MS Sans Serif");
    EXPECT_EQ(MainWindowFont(nullptr).pointSize(), 8);
    QWidget main;
    main.setFont(PixelFont(13));
    EXPECT_EQ(MainWindowFont(&main).pixelSize(), 13);
}

TEST(ScaleWindowToFont, ScalesClientSizeAndKeepsPlace) {
    auto window = DesignedWindow(10, 20, 101, 51);
    const ScaleFactors f = ScaleFactorsFor(PixelFont(10), PixelFont(15));
    ScaleWindowToFont(*window, PixelFont(15), ScaleChildren::Keep);
    EXPECT_EQ(window->geometry(),
              QRect(10, 20, f.horizontal.apply(101), 77)); // 51 * 1.5 = 76.5 rounds up
    EXPECT_EQ(window->font().pixelSize(), 15);
    EXPECT_EQ(window->font().family(), "DejaVu Sans");
}

TEST(ScaleWindowToFont, KeptInsideTheWorkArea) {
    const QRect area = WorkArea();
    const ScaleFactors f = ScaleFactorsFor(PixelFont(10), PixelFont(20));
    const auto scaled = [&](const QRect& before) {
        auto window = DesignedWindow(before.x(), before.y(), before.width(), before.height());
        ScaleWindowToFont(*window, PixelFont(20), ScaleChildren::Keep);
        EXPECT_TRUE(area.contains(window->geometry())) << window->geometry().x();
        return window->geometry();
    };

    // Sticks out at the bottom right: moved up and left, size kept.
    const QRect corner = scaled({area.right() - 150, area.bottom() - 100, 100, 60});
    EXPECT_EQ(corner.size(), QSize(f.horizontal.apply(100), 120));
    EXPECT_EQ(corner.bottomRight(), area.bottomRight());

    // Larger than the area once scaled: moved back to its top left and cut to fit.
    EXPECT_EQ(scaled({area.left() + 5, area.top() + 5, area.width() - 10, area.height() - 10}),
              area);

    // Fits: stays where it was.
    EXPECT_EQ(scaled({area.left() + 10, area.top() + 10, 50, 40}),
              QRect(area.left() + 10, area.top() + 10, f.horizontal.apply(50), 80));
}

TEST(ScaleWindowToFont, ChildrenFollowTheirAnchors) {
    auto window = DesignedWindow(0, 0, 200, 100);
    auto* plain = new QLabel(QStringLiteral("plain"), window.get());
    plain->setGeometry(10, 10, 50, 20);
    auto* stretched = new QLabel(QStringLiteral("stretched"), window.get());
    stretched->setGeometry(10, 40, 170, 20); // 20 from the right edge
    // With both sides anchored the 20-pixel right margin stays unscaled and the width takes up the
    // difference: window width less 20 less the scaled left.
    SetAnchors(*stretched, Anchor::Left | Anchor::Right | Anchor::Top);
    auto* tall = new QLabel(QStringLiteral("tall"), window.get());
    tall->setGeometry(100, 10, 20, 80); // 10 from the bottom
    // Top and bottom together fix the height at 150 - 10 - 15 = 125. Right without Left changes
    // nothing here: x and width scale as usual.
    SetAnchors(*tall, Anchor::Top | Anchor::Bottom | Anchor::Right);
    auto* group = new QGroupBox(QStringLiteral("group"), window.get());
    group->setGeometry(130, 10, 60, 60);
    auto* inner = new QPushButton(QStringLiteral("in"), group);
    inner->setGeometry(5, 20, 30, 15);

    const QFont newFont = PixelFont(15);
    // Taken before the scaling, which replaces the window's font; afterwards the factors would
    // come out as 1.
    const ScaleFactors f = ScaleFactorsFor(window->font(), newFont);
    const auto h = [&](int v) { return f.horizontal.apply(v); };
    ScaleWindowToFont(*window, newFont, ScaleChildren::ByAnchors);

    // The expected child sizes below build on this size, so a mismatch ends the test here.
    ASSERT_EQ(window->size(), QSize(h(200), 150));
    EXPECT_EQ(plain->geometry(), QRect(h(10), 15, h(50), 30));
    EXPECT_EQ(stretched->geometry(), QRect(h(10), 60, window->width() - 20 - h(10), 30));
    EXPECT_EQ(tall->geometry(), QRect(h(100), 15, h(20), 150 - 10 - 15));
    EXPECT_EQ(group->geometry(), QRect(h(130), 15, h(60), 90));
    EXPECT_EQ(inner->geometry(), QRect(h(5), 30, h(30), 23)); // 22.5 rounds up
}

TEST(ScaleWindowToFont, KeepLeavesChildGeometryAlone) {
    auto window = DesignedWindow(0, 0, 200, 100);
    auto* label = new QLabel(QStringLiteral("count"), window.get());
    label->setGeometry(10, 10, 50, 20);
    // Set so that the test would notice if Keep still followed anchors.
    SetAnchors(*label, Anchor::Left | Anchor::Right);
    ScaleWindowToFont(*window, PixelFont(20), ScaleChildren::Keep);
    EXPECT_EQ(window->height(), 200);
    EXPECT_EQ(label->geometry(), QRect(10, 10, 50, 20));
}

TEST(ScaleWindowToFont, FontsOfTheDesignSizeTakeTheNewSize) {
    auto window = DesignedWindow(0, 0, 200, 100);
    auto* follows = new QLabel(QStringLiteral("follows"), window.get());
    auto* ownSameSize = new QLabel(QStringLiteral("own"), window.get());
    QFont bold = PixelFont(10);
    bold.setBold(true);
    // An explicit font size is not inherited from the window, so it has to be changed on its own
    // when it equals the design size of 10; the bold stays.
    ownSameSize->setFont(bold);
    auto* ownOtherSize = new QLabel(QStringLiteral("big"), window.get());
    // 18 differs from the design size, so this font is left alone.
    ownOtherSize->setFont(PixelFont(18));

    ScaleWindowToFont(*window, PixelFont(14), ScaleChildren::Keep);
    EXPECT_EQ(window->font().pixelSize(), 14);
    EXPECT_EQ(follows->font().pixelSize(), 14);
    EXPECT_EQ(ownSameSize->font().pixelSize(), 14);
    EXPECT_TRUE(ownSameSize->font().bold());
    EXPECT_EQ(ownOtherSize->font().pixelSize(), 18);
}

TEST(ScaleWindowToFont, GridRowsAreOneAndAHalfFontHeights) {
    auto window = DesignedWindow(0, 0, 300, 200);
    auto* grid = new QTableWidget(3, 2, window.get());
    grid->setGeometry(0, 0, 300, 200);
    ScaleWindowToFont(*window, PixelFont(13), ScaleChildren::ByAnchors);
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 20); // 19.5 rounds up
}

TEST(ScaleWindowToFont, LaidOutChildrenAreLeftToTheLayout) {
    auto window = DesignedWindow(0, 0, 200, 100);
    auto* layout = new QVBoxLayout(window.get());
    auto* button = new QPushButton(QStringLiteral("Don't Close"), window.get());
    layout->addWidget(button);
    // Showing the window activates the layout, so the button has its real place before it is
    // measured.
    window->show();
    const QRect before = button->geometry();
    // The same font gives factors of 1, and nothing may move.
    ScaleWindowToFont(*window, PixelFont(10), ScaleChildren::ByAnchors);
    EXPECT_EQ(button->geometry(), before);
    ScaleWindowToFont(*window, PixelFont(20), ScaleChildren::ByAnchors);
    // Lets the layout answer the new window size before the button is measured.
    QApplication::processEvents();
    // The layout, not the anchors, places it: it fills the window's width less the margins.
    EXPECT_EQ(button->geometry().width(), window->width() - layout->contentsMargins().left() -
                                              layout->contentsMargins().right());
}
