// The window header's own rules: colouring, the goal and indication boxes, and leaving boxes.
#include "common/alert_box.h"
#include "common/lookup_controls.h"
#include "flowsheet/demographics_tab.h"
#include "flowsheet/header_panel.h"
#include "flowsheet/inr_chart.h"
#include "flowsheet/record_load.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QValueAxis>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QColor kGreen(192, 220, 192);

// The header and the tab in a shown, active window with no server behind them: the rules
// tested here make no call.
class HeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(header);
        layout->addWidget(dem);
        LinkHeaderAndDemographics(*header, *dem);
        // The session points at the fixture's own patient and record, so tests change
        // patient.newPatient or read record.primaryIcd9 directly, without attaching again. Its
        // call function fails the test and names the procedure, which holds the rules to working
        // without a server.
        const RecordSession session{&patient,
                                    &record,
                                    [](const QString& procedure, const QStringList&) {
                                        ADD_FAILURE() << "called " << procedure.toStdString();
                                        return QStringList();
                                    },
                                    [] { return QDate(2026, 3, 10); },
                                    {}};
        header->attach(session);
        dem->attach(session);
        // Each line is a text and its code, split at a caret. "Other" at index 2 has no code;
        // choosing it opens the box for an indication of the user's own.
        find<LookupComboBox>("cbxIndic")
            ->setLines({"Atrial fibrillation^427.31", "Deep vein thrombosis^453.40", "Other"});
        find<LookupComboBox>("cbxSite")->setLines({"Main Anticoagulation Clinic^1;Main"});
        find<LookupComboBox>("cbxSite")->selectIndex(0);
        window.show();
        // Keyboard focus works only in an active window, and many of the rules tested here run
        // when the focus moves.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Searches the whole window by object name, so controls of the header and of the demographics
    // tab are found alike.
    template <typename T> T* find(const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    QColor panel() { return find<QWidget>("pnlINR")->palette().color(QPalette::Window); }
    QColor valueText() { return find<QLabel>("lblINRval")->palette().color(QPalette::WindowText); }
    bool shown(const char* name) { return find<QWidget>(name)->isVisible(); }
    // The focus moves on from the box to another control, as Tab moves it, and settles.
    void leave(QWidget* box) {
        // A message box closed before leaves the offscreen window inactive.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The box needs the focus before it can lose it; a check tied to leaving would otherwise
        // not run.
        box->setFocus(Qt::TabFocusReason);
        find<QPushButton>("btnSwitch")->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    QWidget window;
    // Both panels are children of the window, which deletes them, so the window has to be declared
    // first.
    THeaderPanel* header = new THeaderPanel(&window);
    TDemographicsTab* dem = new TDemographicsTab(&window);
    PatientContext patient;
    PatientRecord record;
};

} // namespace

// Both ends of the goal count as inside, so 2.0 and 3.0 are green for 2.0-3.0. The comparison is
// by number: 10.0 is above 3.0, though as text it would sort before 2.0. ">8.0" is red against a
// goal, and "<1.0" is red even with none. An unusable goal such as "2.0-x", an empty value or one
// with leading spaces changes nothing.
TEST_F(HeaderTest, LastInrColouredAgainstTheGoal) {
    const QColor plain = panel();
    struct Case {
        QString value;
        QString goal;
        QColor panel; // invalid: the colours stay as they were
        QColor text;
    } cases[] = {
        {"2.6", "2.0-3.0", kGreen, Qt::black},
        {"2.0", "2.0-3.0", kGreen, Qt::black},
        {"3.0", "2.0-3.0", kGreen, Qt::black},
        {"3.1", "2.0-3.0", Qt::red, Qt::white},
        {"1.9", "2.0-3.0", Qt::red, Qt::white},
        {"10.0", "2.0-3.0", Qt::red, Qt::white},
        {">8.0", "2.0-3.0", Qt::red, Qt::white},
        {"<1.0", "", Qt::red, Qt::white},
        {"2.6", "OTHER", {}, {}},
        {"2.6", "", {}, {}},
        {"", "2.0-3.0", {}, {}},
        {"  2.6", "2.0-3.0", {}, {}},
        {"2.6", "2.0-x", {}, {}},
    };
    for (const auto& c : cases) {
        // Back to the starting colour for each case, or a case that must change nothing would see
        // the colour of the one before.
        QPalette reset = find<QWidget>("pnlINR")->palette();
        reset.setColor(QPalette::Window, plain);
        find<QWidget>("pnlINR")->setPalette(reset);
        header->showLastInr({c.value, "03/06/2026"});
        find<LookupComboBox>("cbxINRGoal")->setFreeText(c.goal);
        header->ColourLastInr();
        const std::string what = (c.value + " against " + c.goal).toStdString();
        EXPECT_EQ(panel(), c.panel.isValid() ? c.panel : plain) << what;
        // The value and its caption change colour together. Cases that leave the panel alone do
        // not check the text, since only the panel is reset.
        if (c.text.isValid()) {
            EXPECT_EQ(valueText(), c.text) << what;
            EXPECT_EQ(find<QLabel>("lblLastINR")->palette().color(QPalette::WindowText), c.text);
        }
    }
}

// Follows the goal through its states: a listed range, "other" with the range box open, "other"
// with that box closed again, and a range typed by the user. Leaving is refused in the third
// state, when the goal is "other" and no range is being entered.
TEST_F(HeaderTest, OtherGoalOpensItsBoxAndLeavingWithoutOneWarns) {
    auto* goal = find<LookupComboBox>("cbxINRGoal");
    auto* chart = dem->chart();
    header->showLastInr({"2.9", "03/06/2026"});
    goal->setFreeText("2.0-3.0");
    header->ColourLastInr();
    ASSERT_EQ(panel(), kGreen);

    goal->setFocus();
    // activated is the signal a user's choice sends; setting the index in code does not send it,
    // so the test emits it. Index 3 is the "other" line.
    Q_EMIT goal->activated(3);
    QApplication::processEvents();
    EXPECT_EQ(goal->currentText(), "other");
    // The range box takes the place of the contact box; closing it brings the contact box back.
    EXPECT_TRUE(shown("gbxINRset"));
    EXPECT_FALSE(shown("gbxContactInfo"));
    EXPECT_EQ(window.focusWidget(), find<QWidget>("edtMin"));
    EXPECT_EQ(chart->title(), "INR  (Goal: other)");
    EXPECT_FALSE(find<QLabel>("lblPCgoal")->isEnabled());
    // Closing the list on "other" does not colour; leaving into the open box does not warn.
    {
        AlertScript none;
        goal->hidePopup();
        QApplication::processEvents();
        EXPECT_EQ(panel(), kGreen);
        EXPECT_TRUE(none.shown().isEmpty());
    }

    find<QPushButton>("btnNGClose")->click();
    EXPECT_FALSE(shown("gbxINRset"));
    EXPECT_TRUE(shown("gbxContactInfo"));
    EXPECT_EQ(goal->currentText(), "other");
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        leave(goal);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, "INR Goal Range Required");
        EXPECT_EQ(boxes.shown()[0].text,
                  "No specific INR Goal Range entered.\r\nPlease specify a valid range...");
        EXPECT_EQ(window.focusWidget(), goal);
    }

    Q_EMIT goal->activated(3);
    QApplication::processEvents();

    QApplication::processEvents();
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        find<QLineEdit>("edtMin")->setText("1.8");
        find<QPushButton>("btnNGOK")->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, "Please complete all fields");
        EXPECT_EQ(boxes.shown()[0].caption, "Incomplete Record");
    }
    find<QLineEdit>("edtMax")->setText("2.8");
    find<QPushButton>("btnNGOK")->click();
    // The two numbers are joined with a hyphen into the form of a listed goal, and the chart
    // title, the goal band and the panel colour all follow the new range.
    EXPECT_EQ(goal->currentText(), "1.8-2.8");
    EXPECT_FALSE(shown("gbxINRset"));
    EXPECT_TRUE(shown("gbxContactInfo"));
    EXPECT_EQ(window.focusWidget(), goal);
    EXPECT_EQ(chart->title(), "INR  (Goal: 1.8-2.8)");
    ASSERT_TRUE(chart->goalBand());
    EXPECT_DOUBLE_EQ(chart->goalBand()->high, 2.8);
    // 2.9 is above the goal that now holds.
    EXPECT_EQ(panel(), QColor(Qt::red));
}

TEST_F(HeaderTest, IndicationSetsTheCodeOrOpensTheBoxForOneOfOurOwn) {
    auto* indication = find<LookupComboBox>("cbxIndic");
    QSignalSpy codes(header, &THeaderPanel::primaryIcd9Changed);
    indication->setFocus();
    // Four letters complete to the listed text whatever their case, and the code of that line goes
    // into the record. The signal is counted once, although several keys were pressed.
    QTest::keyClicks(indication->lineEdit(), "deep");
    EXPECT_EQ(indication->currentText(), "Deep vein thrombosis");
    EXPECT_EQ(record.primaryIcd9, "453.40");
    ASSERT_EQ(codes.size(), 1);

    Q_EMIT indication->activated(2);
    QApplication::processEvents();

    QApplication::processEvents();
    EXPECT_TRUE(shown("gbxICD"));
    EXPECT_FALSE(shown("gbxContactInfo"));
    EXPECT_EQ(window.focusWidget(), find<QWidget>("edtNIndic"));
    // While the box is open the focus stays in it.
    find<QWidget>("cbxSite")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(window.focusWidget(), find<QWidget>("edtNIndic"));

    find<QLineEdit>("edtNIndic")->setText("Heart failure");
    find<QLineEdit>("edtNICD9")->setText("428.0");
    find<QPushButton>("btnNIOK")->click();
    EXPECT_EQ(indication->currentText(), "Heart failure");
    EXPECT_EQ(record.primaryIcd9, "428.0");
    EXPECT_TRUE(shown("gbxContactInfo"));
    EXPECT_EQ(window.focusWidget(), indication);

    Q_EMIT indication->activated(2);
    QApplication::processEvents();

    QApplication::processEvents();
    find<QPushButton>("btnNIClose")->click();
    EXPECT_TRUE(find<QLineEdit>("edtNIndic")->text().isEmpty());
    // Closing without OK drops the earlier code 428.0 along with the text, so the indication
    // counts as not entered and leaving it warns.
    EXPECT_EQ(record.primaryIcd9, "");
    AlertScript boxes;
    boxes.answer(kIdOk);
    leave(indication);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Indication Required");
    EXPECT_EQ(boxes.shown()[0].text,
              "No specific indication entered.\r\nPlease choose a valid indication...");
    EXPECT_EQ(window.focusWidget(), indication);
}

TEST_F(HeaderTest, LongOwnIndicationIsCut) {
    Q_EMIT find<LookupComboBox>("cbxIndic")->activated(2);
    QApplication::processEvents();
    auto* edit = find<QLineEdit>("edtNIndic");
    // Starts at 28 characters, so b makes 29, c makes 30 and d would make 31. Two boxes are
    // expected for the three keys.
    edit->setText(QString(28, 'a'));
    AlertScript boxes;
    boxes.answer(kIdOk).answer(kIdOk);
    QTest::keyClicks(edit, "bcd");
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].caption, "Long Indication");
    EXPECT_EQ(boxes.shown()[0].text, "Reached character limit");
    EXPECT_EQ(edit->text().left(30), QString(28, 'a') + "bc");
}

TEST_F(HeaderTest, EmptyBoxesThatMustBeFilled) {
    struct Case {
        const char* box;
        bool newPatient;
        QString caption;
        QString text;
    } cases[] = {
        {"cbxINRGoal", true, "INR Goal Range Required",
         "INR Goal Range is required for New Patients.\r\nPlease choose a valid range..."},
        {"cbxIndic", true, "Indication Required",
         "Indication is required for New Patients.\r\nPlease choose a valid indication..."},
        {"cbxSite", false, "Clinic Required", "Must have a Clinic selected to proceed."},
        {"cbxSite", true, "Clinic Required", "Must have a Clinic selected to proceed."},
        {"cbxINRGoal", false, "", ""},
        {"cbxIndic", false, "", ""},
    };
    // A clinic is required for new and known patients alike, a goal and an indication only for new
    // ones. For the cases without a caption no answer is queued and no box may come up.
    for (const auto& c : cases) {
        patient.newPatient = c.newPatient;
        auto* box = find<LookupComboBox>(c.box);
        box->setFreeText(QString());
        AlertScript boxes;
        if (!c.caption.isEmpty()) {
            boxes.answer(kIdOk);
        }
        leave(box);
        if (c.caption.isEmpty()) {
            EXPECT_TRUE(boxes.shown().isEmpty()) << c.box;
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1) << c.box;
        EXPECT_EQ(boxes.shown()[0].caption, c.caption);
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(window.focusWidget(), box) << c.box;
        // Filled, the box lets the focus go without a word.
        box->isListOnly() ? box->selectIndex(0) : box->setFreeText("2.0-3.0");
        leave(box);
    }
}

TEST(InrChartTest, HighValuesKeepTheValueAxisReadableAndTheChartDrawn) {
    // A mistyped or corrupt value must neither hang the chart with a grid line per unit nor
    // fall off it.
    for (const double highest : {7.0, 10.0, 20.0, 25.0, 999.0, 1e9, 1e300}) {
        TInrChart chart;
        chart.resize(600, 300);
        // x is a day number, so the ten between the two points are the ten days between their
        // labels.
        chart.setPoints({{20000, 2.5, "01/01/2025", false}, {20010, highest, "01/11/2025", true}});
        chart.setAxisMaximum(highest);
        // value(0) gives null when there is no vertical axis, so a missing axis fails the check
        // below instead of crashing the test.
        auto* axis = qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Vertical).value(0));
        ASSERT_NE(axis, nullptr);
        EXPECT_DOUBLE_EQ(axis->max(), highest) << highest;
        // At most twenty grid steps at any height: 25 needs a step of at least 1.25, and 999 one
        // of at least 49.95. Up to 20 the step stays at 1, one line per INR unit.
        EXPECT_LE(axis->max() / axis->tickInterval(), 20.0) << highest;
        if (highest <= 20) {
            EXPECT_DOUBLE_EQ(axis->tickInterval(), 1.0) << highest;
        }
        chart.show();
        QApplication::processEvents();
        EXPECT_FALSE(chart.grab().isNull()) << highest;
    }
}

// Runs once with few points and once with many. Each point keeps its mark in both runs, while date
// and value texts may be left out when they are too many: 3 points show all their texts, 1000 show
// fewer than 60 dates and 150 values.
TEST(InrChartTest, EveryPointHasItsMarkWhereTheLinePassesAndLongHistoriesAreThinned) {
    for (const int count : {3, 1000}) {
        QList<InrPoint> points;
        for (int i = 0; i < count; ++i) {
            // Oldest last, to see them sorted; every seventh an outside result.
            const int day = 20000 + 3 * (count - 1 - i);
            // With count 3 the days are 20006, 20003 and 20000. Over a long run the values go from
            // 1.5 to 5.5 in steps of 0.5. The newest point, i = 0, is an outside result, so the
            // last mark is blue.
            points.append({double(day), 1.5 + (i % 9) * 0.5,
                           QDate(1970, 1, 1).addDays(day).toString("MM/dd/yyyy"), i % 7 == 0});
        }
        TInrChart chart;
        chart.resize(900, 320);
        chart.setPoints(points);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        QApplication::processEvents();
        const QImage shot = chart.grab().toImage();

        const QList<TInrChart::PointMark> marks = chart.pointMarks();
        ASSERT_EQ(marks.size(), count);
        for (qsizetype i = 0; i < marks.size(); ++i) {
            const InrPoint& point = chart.points()[i];
            // Goes from data values to chart, scene and then widget coordinates, the system the
            // marks are in, so the two centres can be compared in pixels.
            const QPointF line = chart.mapFromScene(chart.chart()->mapToScene(
                chart.chart()->mapToPosition({point.x, point.y}, chart.serINR())));
            ASSERT_LT(QLineF(marks[i].rect.center(), line).length(), 1.0) << i;
            ASSERT_EQ(marks[i].colour, point.outside ? QColor(Qt::blue) : QColor(Qt::black));
            ASSERT_GE(marks[i].rect.width(), 4.0);
            ASSERT_LE(marks[i].rect.width(), 7.0);
        }
        // Painted as listed: the newest mark (never under a later one) in its colour.
        const QPoint newest = marks.last().rect.center().toPoint() * shot.devicePixelRatio();
        EXPECT_EQ(shot.pixelColor(newest), marks.last().colour) << count;

        // The newest date and value are always written; the dates grow from left to right.
        const QStringList dates = chart.dateLabels();
        ASSERT_FALSE(dates.isEmpty());
        EXPECT_EQ(dates.last(), chart.points().last().label);
        EXPECT_EQ(chart.valueMarks().last(), count - 1);
        for (qsizetype i = 1; i < dates.size(); ++i) {
            // Compared as dates, since month-first text does not sort across years.
            EXPECT_LT(QDate::fromString(dates[i - 1], "MM/dd/yyyy"),
                      QDate::fromString(dates[i], "MM/dd/yyyy"));
        }
        if (count == 1000) {
            EXPECT_LT(dates.size(), 60);
            EXPECT_LT(chart.valueMarks().size(), 150);
        } else {
            EXPECT_EQ(dates.size(), 3);
            EXPECT_EQ(chart.valueMarks().size(), 3);
        }
    }
}

TEST_F(HeaderTest, OwnGoalOrIndicationThatCannotBeFiledStaysInItsBox) {
    auto* goal = find<LookupComboBox>("cbxINRGoal");
    goal->setFreeText("2.0-3.0");
    Q_EMIT goal->activated(3);
    QApplication::processEvents();
    // Each is a number, but the minimum is above the maximum. The range box stays open with what
    // was typed, and the goal is not set from it.
    find<QLineEdit>("edtMin")->setText("2.8");
    find<QLineEdit>("edtMax")->setText("1.8");
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        find<QPushButton>("btnNGOK")->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, "Invalid Goal Range");
        EXPECT_EQ(boxes.shown()[0].text, "The goal range \"2.8-1.8\" is not a range of INR "
                                         "values.\r\nPlease enter two numbers, the minimum below "
                                         "the maximum...");
    }
    EXPECT_TRUE(shown("gbxINRset"));
    EXPECT_EQ(find<QLineEdit>("edtMin")->text(), "2.8");
    EXPECT_NE(goal->currentText(), "2.8-1.8");
    find<QPushButton>("btnNGClose")->click();

    auto* indication = find<LookupComboBox>("cbxIndic");
    Q_EMIT indication->activated(2);
    QApplication::processEvents();
    // The equals sign sets this text apart from "Heart failure", which another test files. The
    // refusal keeps the text, leaves the combo box alone and puts the focus back on the text.
    find<QLineEdit>("edtNIndic")->setText("LV thrombus = apical");
    find<QLineEdit>("edtNICD9")->setText("I51.3");
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        find<QPushButton>("btnNIOK")->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, "Invalid Character");
    }
    EXPECT_TRUE(shown("gbxICD"));
    EXPECT_EQ(find<QLineEdit>("edtNIndic")->text(), "LV thrombus = apical");
    EXPECT_NE(indication->currentText(), "LV thrombus = apical");
    EXPECT_EQ(window.focusWidget(), find<QWidget>("edtNIndic"));
}
