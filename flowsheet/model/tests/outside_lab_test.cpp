/*
 * Checks what follows when values from an outside laboratory are confirmed, and what is carried
 * over from the last entry. AcceptOutsideLab takes the boxes as typed, the state remembered from
 * an earlier OK and a view of the header; it answers with a refusal, or with the values taken, the
 * header INR to show, the questions to ask and whether a local INR order is dropped. What it
 * returns in remember is the header INR from before the first OK, which a later OK is compared
 * with. Boxes and View supply ordinary inputs, so a case spells out little beyond what it tests.
 */
#include "broker/tests/qt_printers.h"
#include "flowsheet/model/history.h"
#include "flowsheet/model/outside_lab.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QDate kToday(2026, 3, 10);
// The dates in the cases are chosen around this one: 03/03 is older, 03/05 the same day and 03/09
// newer.
const HeaderInr kHeader{"2.4", "03/05/2026"};

// The date is the draw date. The HCT stays empty unless given, so most cases are about the INR
// alone.
OutsideLabFields Boxes(const char* inr, QDate date, const char* hct = "") {
    return {"Riverside Lab", "(503) 555-0400", "(503) 555-0401", inr, hct, date};
}

OutsideLabView View(HeaderInr header = kHeader, const char* hctDate = "", bool tempSave = false) {
    return {std::move(header), hctDate, tempSave, kToday};
}

} // namespace

// Each case has one fault, so the caption and the box show which rule refused it. One day past
// today is already a future date, and an INR of 24 or an HCT of 140 is refused for size although
// it is a number.
TEST(OutsideLab, RefusalsChangeNothing) {
    const struct {
        const char* name;
        OutsideLabFields boxes;
        const char* caption;
        OutsideLabBox box;
        const char* says;
    } cases[] = {
        {"no location",
         {"", "", "", "2.4", "", kToday},
         "Location Required",
         OutsideLabBox::location,
         "A lab draw location MUST be entered."},
        {"no value", Boxes("", kToday), "Lab Value Needed", OutsideLabBox::inr,
         "Please enter an outside lab value or cancel."},
        {"tomorrow", Boxes("2.4", kToday.addDays(1)), "Future Date Entered", OutsideLabBox::date,
         "Future dates are not acceptable"},
        {"INR no number", Boxes("2.4a", kToday), "Invalid Number", OutsideLabBox::inr,
         "\"2.4a\" in \"INR\" is not a number."},
        {"INR absurd", Boxes("24", kToday), "Invalid Number", OutsideLabBox::inr,
         "\"24\" in \"INR\" is above 20, which cannot be an INR."},
        {"INR below zero", Boxes("-2", kToday), "Invalid Number", OutsideLabBox::inr,
         "\"-2\" in \"INR\" is below zero."},
        {"HCT absurd", Boxes("", kToday, "140"), "Invalid Number", OutsideLabBox::hct,
         "\"140\" in \"HCT\" is above 100, which cannot be a hematocrit."},
        {"caret in the location",
         {"Lab^B", "", "", "2.4", "", kToday},
         "Invalid Character",
         OutsideLabBox::location,
         "The text of \"Location of lab test\" contains \"^\""},
        {"character the server cannot store",
         {"Lab", "", "555\u2192", "2.4", "", kToday},
         "Invalid Character",
         OutsideLabBox::fax,
         "The text of \"Lab Fax\" contains"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OutsideLabAcceptance a = AcceptOutsideLab(c.boxes, OutsideLab(), View());
        // The lines below read through the optional, so the test must stop here when there is no
        // refusal.
        ASSERT_TRUE(a.refusal.has_value());
        EXPECT_EQ(a.refusal->caption, c.caption);
        EXPECT_EQ(a.refusal->box, c.box);
        // Only the start is compared, because some messages go on after the quoted part.
        EXPECT_TRUE(a.refusal->text.startsWith(c.says)) << a.refusal->text.toStdString();
        // A refusal must carry no instruction for the caller: no header value, nothing to
        // remember, no question and no dropped order.
        EXPECT_EQ(a.headerInr, std::nullopt);
        EXPECT_EQ(a.remember, std::nullopt);
        EXPECT_FALSE(a.askHistorical || a.askNewerHct || a.dropLocalInrOrder);
    }
}

// An outside INR replaces the header's when it is from the same day or later, when the header has
// none, or when a temporary save is resumed. An older one otherwise leaves the header's value
// standing and asks the historical question; on resuming, it does both, replace and ask.
TEST(OutsideLab, OutsideInrAgainstTheHeader) {
    const struct {
        const char* name;
        OutsideLabFields boxes;
        OutsideLabView view;
        std::optional<HeaderInr> headerBefore; // remembered by an earlier OK
        // No value means that the header is not touched, while kHeader means that this INR is to
        // be shown, which after an earlier OK puts the original back.
        std::optional<HeaderInr> headerInr;
        bool askHistorical;
        // True in just those cases where the outside INR becomes the header's.
        bool dropOrder;
    } cases[] = {
        {"same day counts as newer",
         Boxes("2.8", QDate(2026, 3, 5)),
         View(),
         {},
         HeaderInr{"2.8", "03/05/2026"},
         false,
         true},
        {"newer",
         Boxes(">8.0", QDate(2026, 3, 9)),
         View(),
         {},
         HeaderInr{">8.0", "03/09/2026"},
         false,
         true},
        {"older asks the historical question",
         Boxes("1.9", QDate(2026, 3, 3)),
         View(),
         {},
         kHeader,
         true,
         false},
        {"older, resuming a temporary save",
         Boxes("1.9", QDate(2026, 3, 3)),
         View(kHeader, "", true),
         {},
         HeaderInr{"1.9", "03/03/2026"},
         true,
         true},
        {"no INR on record",
         Boxes("2.2", QDate(2026, 3, 3)),
         View(HeaderInr{"", ""}),
         {},
         HeaderInr{"2.2", "03/03/2026"},
         false,
         true},
        {"an HCT only leaves the header INR",
         Boxes("", QDate(2026, 3, 3), "41"),
         View(),
         {},
         std::nullopt,
         false,
         false},
        // The first OK put 2.8 of 03/07 into the header; the comparison is with 03/05.
        {"second OK, older than remembered", Boxes("1.9", QDate(2026, 3, 4)),
         View(HeaderInr{"2.8", "03/07/2026"}), kHeader, kHeader, true, false},
        {"second OK, newer than remembered", Boxes("3.1", QDate(2026, 3, 6)),
         View(HeaderInr{"2.8", "03/07/2026"}), kHeader, HeaderInr{"3.1", "03/06/2026"}, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutsideLab lab;
        // With kHeader of 03/05 remembered, a draw of 03/06 is newer and is taken, though the
        // header now shows 03/07. Comparing with the header would wrongly call it older.
        lab.headerBefore = c.headerBefore;
        const OutsideLabAcceptance a = AcceptOutsideLab(c.boxes, lab, c.view);
        EXPECT_EQ(a.refusal, std::nullopt);
        EXPECT_EQ(a.headerInr, c.headerInr);
        EXPECT_EQ(a.askHistorical, c.askHistorical);
        EXPECT_EQ(a.dropLocalInrOrder, c.dropOrder);
        // Only a first OK with an INR, against a header that has a date, remembers anything. A
        // second OK must not, or the outside value of the first would take the place of the
        // original.
        const bool remembers =
            !c.headerBefore && !c.view.headerInr.date.isEmpty() && !c.boxes.inr.isEmpty();
        EXPECT_EQ(a.remember, remembers ? std::optional(c.view.headerInr) : std::nullopt);
    }
}

// The question needs a typed HCT, a header HCT date and a draw strictly before that date: 03/05
// against 03/06 asks, 03/06 against 03/06 does not.
TEST(OutsideLab, OlderHctAsksBeforeReplacingTheHeaders) {
    const struct {
        const char* hct;
        const char* headerHctDate;
        QDate date;
        bool ask;
    } cases[] = {
        {"41", "03/06/2026", QDate(2026, 3, 5), true},
        {"41", "03/06/2026", QDate(2026, 3, 6), false},
        {"41", "03/06/2026", QDate(2026, 3, 8), false},
        {"41", "", QDate(2026, 3, 5), false},
        {"", "03/06/2026", QDate(2026, 3, 5), false},
    };
    for (const auto& c : cases) {
        const OutsideLabAcceptance a = AcceptOutsideLab(Boxes("2.4", c.date, c.hct), OutsideLab(),
                                                        View(kHeader, c.headerHctDate));
        EXPECT_EQ(a.askNewerHct, c.ask) << c.hct << " " << c.headerHctDate;
    }
}

TEST(OutsideLab, LastEntryGivesPhoneFaxAndAnOutsideLocation) {
    OutsideLab lab;
    // Between the bars, the second part holds the location as its fourth caret piece; the third
    // and fourth parts are phone and fax.
    TakeLastEntryLab(lab, EntryLine("0,0|03/08/2026^9^2.7^Riverside Lab|555-0400|555-0401"));
    EXPECT_EQ(lab.fields.location, "Riverside Lab");
    EXPECT_EQ(lab.fields.phone, "555-0400");
    EXPECT_EQ(lab.fields.fax, "555-0401");
    EXPECT_TRUE(NamesOutsideLab(lab.fields.location));

    OutsideLab own;
    // This location does not count as an outside lab, so it is left out, but the phone number is
    // still taken.
    TakeLastEntryLab(own, EntryLine("0,0|03/08/2026^9^2.7^NerithMC|555-0100|"));
    EXPECT_EQ(own.fields.location, "");
    EXPECT_EQ(own.fields.phone, "555-0100");
    // An empty location names no outside lab either.
    EXPECT_FALSE(NamesOutsideLab(own.fields.location));
    EXPECT_FALSE(NamesOutsideLab("PNerithMC"));
}

TEST(OutsideLab, ValuesTypedWithTheUsersSeparatorAreTakenWithThePoint) {
    // A default-constructed QLocale is a copy of the current default, kept here to be put back.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const OutsideLabAcceptance a =
        AcceptOutsideLab(Boxes(" >8,5 ", QDate(2026, 3, 9), "41,5"), OutsideLab(), View());
    // Restored before the first ASSERT, which leaves the test on failure and would otherwise hand
    // the German default to later tests.
    QLocale::setDefault(saved);
    ASSERT_EQ(a.refusal, std::nullopt);
    // Blanks are trimmed, the sign is kept and the comma becomes a point. The header INR below
    // gets this form too, not the text as typed.
    EXPECT_EQ(a.taken.inr, ">8.5");
    EXPECT_EQ(a.taken.hct, "41.5");
    EXPECT_EQ(a.headerInr, (HeaderInr{">8.5", "03/09/2026"}));
}
