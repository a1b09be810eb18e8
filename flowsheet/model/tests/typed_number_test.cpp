/*
 * Checks the conversions between doubles and the texts of number boxes in both directions. The
 * TypedNumber tests pass an English or German locale explicitly, so their outcome does not depend
 * on the settings of the machine. The NumberText tests take Qt's own conversion of the trimmed
 * text as the reference: the readers must accept the same texts and return the same values, except
 * that the decimal reader must also refuse what is not finite.
 */
#include "flowsheet/model/number_text.h"
#include "flowsheet/model/typed_number.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

using namespace tolvane;

namespace {

QLocale English() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
QLocale German() {
    return QLocale(QLocale::German, QLocale::Germany);
}

} // namespace

// The 15 digit limit decides these texts: 0.1 + 0.2 differs from 0.3 only in the 17th digit and so
// shows as 0.3, while 1.66666666666667 * 3 differs from 5 in the 15th and shows it.
TEST(TypedNumber, GeneralNumberFormIsTheShortestWithFifteenDigits) {
    const struct {
        double value;
        const char* english;
        const char* german;
    } cases[] = {
        {2.5, "2.5", "2,5"},
        {7, "7", "7"},
        {5.0 / 3, "1.66666666666667", "1,66666666666667"},
        {1.66666666666667 * 3, "5.00000000000001", "5,00000000000001"},
        {0.1 + 0.2, "0.3", "0,3"},
        {1250, "1250", "1250"}, // no group separator
        {-0.0, "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeneralNumberText(c.value, English()), c.english) << c.value;
        EXPECT_EQ(GeneralNumberText(c.value, German()), c.german) << c.value;
    }
}

// An empty value in the table means the text must be refused. "2.5" under German passes only
// through the second attempt with the point, as the point is the German group separator. "1,5"
// under English fails both attempts, because the comma is a group separator there and group
// separators are rejected.
TEST(TypedNumber, ReadsTheUsersSeparatorAndThePoint) {
    const struct {
        const char* text;
        QLocale locale;
        std::optional<double> value;
    } cases[] = {
        {"2.5", English(), 2.5}, {" 7 ", English(), 7},    {"2,5", German(), 2.5},
        {"2.5", German(), 2.5},  {"1,5", English(), {}},   {"1,000", English(), {}},
        {"", English(), {}},     {"abc", English(), {}},   {"inf", English(), {}},
        {"nan", English(), {}},  {"2.5mg", English(), {}}, {"-1", English(), -1},
    };
    for (const auto& c : cases) {
        // Comparing the optionals covers both outcomes: an empty one equals only another empty
        // one.
        EXPECT_EQ(ReadTypedNumber(c.text, c.locale), c.value) << c.text;
    }
}

// The text is kept, not formatted anew, so " 2.0 " loses its blanks but not its final zero. "2,5"
// under English is no number and stays as typed.
TEST(TypedNumber, WireFormHasThePoint) {
    const struct {
        const char* shown;
        QLocale locale;
        const char* wire;
    } cases[] = {
        {"2,5", German(), "2.5"},  {"2.5", German(), "2.5"}, {" 2.0 ", English(), "2.0"},
        {"2,5", English(), "2,5"}, {"abc", German(), "abc"}, {"", German(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WireNumberText(c.shown, c.locale), c.wire) << c.shown;
    }
}

TEST(TypedNumber, SameShownNumberIgnoresOnlyWhatTheFormCannotShow) {
    EXPECT_TRUE(SameShownNumber(5, 1.66666666666667 * 3));
    EXPECT_TRUE(SameShownNumber(5.0 / 3, 1.66666666666667));
    EXPECT_FALSE(SameShownNumber(5, 5.01));
    EXPECT_FALSE(SameShownNumber(0, 0.001));
}

TEST(NumberText, DecimalsReadAsTheGeneralConversionReadsThem) {
    // The plain forms take a quicker way than the general conversion: both must agree to the
    // last bit, and every other form still goes the general way.
    const char* const texts[] = {"2.5",
                                 "0.1",
                                 "-1.25",
                                 "35",
                                 "007",
                                 "3.14159265358979",
                                 "123456789012345",
                                 "0.3",
                                 "2.675",
                                 "9.95",
                                 "-0",
                                 " 4.2 ",
                                 "1234567890123456",
                                 "0.000000000000001",
                                 "1e3",
                                 ".5",
                                 "5.",
                                 "+2",
                                 "1,5",
                                 "2.5x",
                                 "-",
                                 "",
                                 "inf",
                                 "nan",
                                 "1.2.3",
                                 "99999999999999.9",
                                 "12-3"};
    for (const char* text : texts) {
        bool ok = false;
        // The reference is trimmed here because " 4.2 " must be read despite its blanks.
        const double expected = QString::fromLatin1(text).trimmed().toDouble(&ok);
        const std::optional<double> read = ReadDecimalNumber(QString::fromLatin1(text));
        // QString's conversion accepts "inf" and "nan", so the finite check is needed for the
        // reference to refuse them too.
        ASSERT_EQ(read.has_value(), ok && std::isfinite(expected)) << text;
        if (read) {
            // The bytes are compared because == holds 0.0 and -0.0 equal and would miss a lost
            // sign for "-0".
            EXPECT_EQ(std::memcmp(&*read, &expected, sizeof expected), 0) << text;
        }
    }
}

// The long texts stand at the edges: nine and ten digits, the largest int 2147483647, one past it,
// which must be refused, and the smallest int -2147483648, whose digits without the sign would not
// fit.
TEST(NumberText, WholeNumbersReadAsTheGeneralConversionReadsThem) {
    const char* const texts[] = {
        "0",          "7",          "-1",         "007",         " 42 ", "-0",
        "",           "-",          "+5",         "1.5",         "12a",  "999999999",
        "1000000000", "2147483647", "2147483648", "-2147483648", "1e3"};
    for (const char* text : texts) {
        bool ok = false;
        const int expected = QString::fromLatin1(text).trimmed().toInt(&ok, 10);
        const std::optional<int> read = ReadWholeNumber(QString::fromLatin1(text));
        ASSERT_EQ(read.has_value(), ok) << text;
        if (read) {
            EXPECT_EQ(*read, expected) << text;
        }
    }
}
