#include "flowsheet/model/typed_number.h"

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
        EXPECT_EQ(ReadTypedNumber(c.text, c.locale), c.value) << c.text;
    }
}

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
