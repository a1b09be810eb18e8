// The generated note texts and the note lines as filed.
#include "broker/tests/qt_printers.h"
#include "documents/notes/note_lines.h"
#include "documents/notes/note_texts.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Baseline input shared by the note tests. Each call returns a new object, so a test can change
// its copy without touching another test. The literal lines looked up by Opening and Middle depend
// on the INR goal, the HCT value and the HCT date set here, so changing one of these means
// changing those searches too.
NoteInputs Andersen() {
    NoteInputs in;
    in.clinicName = QStringLiteral("Main Anticoagulation");
    in.indication = QStringLiteral("Atrial fibrillation");
    in.inrGoal = QStringLiteral("2.0-3.0");
    in.lastInr = QStringLiteral("2.4");
    in.hctValue = QStringLiteral("41.2");
    in.hctDate = QStringLiteral("02/24/2026");
    in.startDate = QStringLiteral("04/12/2020");
    in.risks = QStringList{QStringLiteral("Hypertension"), QStringLiteral("Age over 65")};
    in.pillStrength = QStringLiteral("5");
    // Seven entries, Sunday first, in the order of the column heading in kDosing. Five days of 1
    // tablet and two of 1.5 make 8 tablets, and 8 times the 5 mg strength gives the 40 mg below.
    in.tablets = {"1", "1", "1.5", "1", "1", "1.5", "1"};
    in.milligrams = {"5", "5", "7.5", "5", "5", "7.5", "5"};
    in.totalTablets = QStringLiteral("8");
    in.totalMilligrams = QStringLiteral("40");
    return in;
}

// The dosing block for the baseline input. After a three-character label every value is
// right-aligned in a cell six wide, so "1" gets five blanks before it and "1.5" three. The lines
// holding a single blank belong to the block and differ from empty lines.
const QStringList kDosing = {
    " Total Weekly Dose: 40 mg.",
    " ",
    "Current Dosing is (using a 5 mg tablet):",
    "      Sun   Mon   Tue   Wed   Thu   Fri   Sat   Tot",
    "tab     1     1   1.5     1     1   1.5     1     8",
    "mgs     5     5   7.5     5     5   7.5     5    40",
    " ",
};
// The two lines that end both kinds of note. Middle cuts off exactly two lines at the end, so a
// third line here needs a change there.
const QStringList kClosing = {
    "To see the anticoagulation flow sheet for this patient, go to the Reports",
    "Tab. Click on Tolvane.",
};

TEST(NoteTexts, StartNoteLineByLine) {
    // The comparison is exact, including leading blanks and the difference between "" and " ".
    // With risks included, their heading follows the empty line, each risk is indented by two
    // blanks and a single-blank line ends the block.
    QStringList expected = {
        "Patient is currently enrolled in the Main Anticoagulation Clinic.",
        "Primary Indication: Atrial fibrillation.",
        "",
        " Secondary Indication(s)/Risks:",
        "  Hypertension",
        "  Age over 65",
        " ",
        "  INR Target Range: 2.0-3.0",
        "       Current INR: 2.4",
        "          Last HCT: 41.2 on 02/24/2026",
        " ",
    };
    // Streaming a list into a QStringList appends its elements one by one, so the result stays a
    // flat list of lines.
    expected << kDosing << kClosing;
    EXPECT_EQ(StartNoteLines(Andersen()), expected);
}

TEST(NoteTexts, InterimNoteLineByLine) {
    NoteInputs in = Andersen();
    // Without risks the interim note has a second empty line where the block would be, then the
    // sentence with the start date, which the start note does not have.
    in.includeRisks = false;
    // The flag changes only the label, from HCT to Hgb; value and date still come from hctValue
    // and hctDate.
    in.hctIsHemoglobin = true;
    in.hctValue = QStringLiteral("13.9");
    QStringList expected = {
        "Patient continues to be followed in the Main Anticoagulation Clinic.",
        "Primary Indication: Atrial fibrillation.",
        "",
        "",
        "Patient was started on Warfarin (Coumadin): 04/12/2020.",
        "  INR Target Range: 2.0-3.0",
        "       Current INR: 2.4",
        "          Last Hgb: 13.9 on 02/24/2026",
        " ",
    };
    expected << kDosing << kClosing;
    EXPECT_EQ(InterimNoteLines(in), expected);
}

// The lines of the note from its first line up to the values block.
QStringList Opening(const QStringList& note) {
    // If the INR line is missing, indexOf gives -1 and mid(0, -1) returns the whole note, so the
    // comparison fails and shows all of it instead of passing on an empty list.
    return note.mid(0, note.indexOf(QStringLiteral("  INR Target Range: 2.0-3.0")));
}

// Covers three choices in the first lines. "East" becomes "East Clinic." while a name already
// containing the word, in any case, is printed unchanged. An automatic diagnosis takes the primary
// line and moves the entered indication to a second one. A clinic change selects a different first
// sentence in the interim note.
TEST(NoteTexts, ClinicNameIndicationAndClinicChange) {
    const struct {
        const char* why;
        bool interim;
        const char* clinic;
        const char* autoDiagnosis;
        bool changed;
        QStringList opening;
    } cases[] = {
        {"a name that says clinic in any case: no ending, not even a full stop",
         false,
         "EAST ANTICOAG CLINIC",
         "",
         false,
         {"Patient is currently enrolled in the EAST ANTICOAG CLINIC",
          "Primary Indication: Atrial fibrillation.", "", " "}},
        {"clinic inside a word counts too",
         false,
         "Warfarin Cliniccare",
         "",
         false,
         {"Patient is currently enrolled in the Warfarin Cliniccare",
          "Primary Indication: Atrial fibrillation.", "", " "}},
        {"automatic primary diagnosis: two indication lines, then an empty one",
         false,
         "East",
         "Long-term (current) use of anticoagulants",
         false,
         {"Patient is currently enrolled in the East Clinic.",
          "Primary Indication: Long-term (current) use of anticoagulants",
          "  Add'l Indication: Atrial fibrillation.", "", " "}},
        {"clinic changed in this run",
         true,
         "East",
         "",
         true,
         {"Patient will now be followed in the East Clinic.",
          "Primary Indication: Atrial fibrillation.", "", "",
          "Patient was started on Warfarin (Coumadin): 04/12/2020."}},
        {"interim with an automatic diagnosis",
         true,
         "East clinic",
         "Long-term use",
         false,
         {"Patient continues to be followed in the East clinic",
          "Primary Indication: Long-term use", "  Add'l Indication: Atrial fibrillation.", "", "",
          "Patient was started on Warfarin (Coumadin): 04/12/2020."}},
    };
    for (const auto& c : cases) {
        NoteInputs in = Andersen();
        // Leaving the risks out keeps the expected openings short: a start note then ends its
        // opening with "" and " ", an interim note with two empty lines and the start date.
        in.includeRisks = false;
        in.clinicName = QString::fromUtf8(c.clinic);
        in.autoPrimaryDiagnosis = QString::fromUtf8(c.autoDiagnosis);
        in.clinicChanged = c.changed;
        EXPECT_EQ(Opening(c.interim ? InterimNoteLines(in) : StartNoteLines(in)), c.opening)
            << c.why;
    }
}

// The lines between the values block and the closing lines.
QStringList Middle(const NoteInputs& in) {
    const QStringList note = StartNoteLines(in);
    // Adding 2 steps over the HCT line and the single-blank line after it. In the baseline note of
    // 20 lines the HCT line has index 9, so from is 11. A case must leave the HCT fields alone, or
    // the search gives -1 and the cut starts at the wrong line.
    const qsizetype from =
        note.indexOf(QStringLiteral("          Last HCT: 41.2 on 02/24/2026")) + 2;
    // The last 2 is the length of kClosing. For the baseline this takes 20 - 11 - 2 = 7 lines, the
    // dosing block; with no optional block the length is 0 and the list is empty.
    return note.mid(from, note.size() - from - 2);
}

TEST(NoteTexts, InstructionsDosingAndComplicationBlocks) {
    const struct {
        const char* why;
        // A plain function pointer is enough because the lambdas capture nothing. Each one edits
        // the copy it is handed, so a case lists only what differs from the baseline.
        void (*change)(NoteInputs&);
        QStringList middle;
    } cases[] = {
        {"weekly dose not recorded: no dosing lines at all",
         [](NoteInputs& in) { in.recordTotalWeeklyDose = false; },
         {}},
        {"four-character tablets get two blanks, seven-character milligrams none",
         [](NoteInputs& in) {
             // "1.25" fills four of the six places. "6.25000" is longer than the cell, so it is
             // printed whole with no blank before it and pushes the rest of its row one place to
             // the right.
             in.tablets[0] = "1.25";
             in.milligrams[0] = "6.25000";
             // Totals are printed as given, not added up: the milligrams do sum to 41.25, but the
             // tablet total stays at the baseline 8 although Sunday is now 1.25.
             in.totalMilligrams = "41.25";
         },
         {" Total Weekly Dose: 41.25 mg.", " ", "Current Dosing is (using a 5 mg tablet):",
          "      Sun   Mon   Tue   Wed   Thu   Fri   Sat   Tot",
          "tab  1.25     1   1.5     1     1   1.5     1     8",
          "mgs6.25000     5   7.5     5     5   7.5     5 41.25", " "}},
        {"letter instructions asked for",
         [](NoteInputs& in) {
             in.recordTotalWeeklyDose = false;
             in.includeInstructions = true;
             in.letterInstructions = {"Take 5 mg daily.", "Return on 03/24/2026."};
         },
         {"Patient Instructions (from Letter):", "Take 5 mg daily.", "Return on 03/24/2026.", " "}},
        {"instructions asked for but the letter has none",
         [](NoteInputs& in) {
             // The flag alone gives no heading; the block appears only when the flag is set and
             // the letter has lines. The next case checks the opposite, lines without the flag.
             in.recordTotalWeeklyDose = false;
             in.includeInstructions = true;
         },
         {}},
        {"instructions of a letter not asked for",
         [](NoteInputs& in) {
             in.recordTotalWeeklyDose = false;
             in.letterInstructions = {"Take 5 mg daily."};
         },
         {}},
        {"two major bleeds, a minor bleed and a comment",
         [](NoteInputs& in) {
             in.recordTotalWeeklyDose = false;
             // A caret ends an item and a colon separates its parts, so the trailing colon of "GI
             // bleed:" is not printed. Items keep their order and the major bleed heading appears
             // once, which puts the second major bleed after the minor one with no heading of its
             // own.
             in.complicationText = "MB:GI bleed:^Minor Bleed^MB:Intracranial bleed^C:Seen in ER^";
         },
         {"Complication(s):", "  Major Bleed(s):", "    GI bleed", "  Minor Bleed",
          "    Intracranial bleed", "  Comments:", "    Seen in ER", " "}},
        {"a protocol suggestion asked for: one line after the dosing, before complications",
         [](NoteInputs& in) {
             // The suggestion is 92 characters long and still stays one element here, since the
             // note texts are not wrapped at this stage.
             in.protocolSuggestion = "Protocol suggestion: INR 3.6 (goal 2.0-3.0), row INR "
                                     "3.1-3.9: lower 5-10 %; advice: Recheck.";
             in.complicationText = "Minor Bleed^";
         },
         QStringList(kDosing) << "Protocol suggestion: INR 3.6 (goal 2.0-3.0), row INR 3.1-3.9: "
                                 "lower 5-10 %; advice: Recheck."
                              << " "
                              << "Complication(s):"
                              << "  Minor Bleed"
                              << " "},
        {"a comment with a colon is cut there; text after the last caret is no item",
         [](NoteInputs& in) {
             in.recordTotalWeeklyDose = false;
             // Only the part between the first and second colon is kept, so "C:BP: 150/90" gives
             // "BP". Both comments share one heading, and "dangling" is dropped because no caret
             // ends it.
             in.complicationText = "Thrombotic event^C:BP: 150/90^C:Second^dangling";
         },
         {"Complication(s):", "  Thrombotic event", "  Comments:", "    BP", "    Second", " "}},
    };
    for (const auto& c : cases) {
        NoteInputs in = Andersen();
        c.change(in);
        EXPECT_EQ(Middle(in), c.middle) << c.why;
    }
}

TEST(NoteTexts, DischargeTexts) {
    EXPECT_EQ(DischargeNoteCaption("Main"), "D/C from Main Anticoagulation Clinic note");
    EXPECT_EQ(MovedReasonText("Main", "Portland VA"),
              "Patient has moved from the Main service area and will be transferring "
              "anticoagulation management to Portland VA");
    // The date is written month first with leading zeros, and every reason, the last included,
    // ends with a line break.
    EXPECT_EQ(DiscontinuedReasonText(QDate(2026, 3, 9), "Dr. Okafor", {"Bleeding", "Surgery"}),
              "Anticoagulation discontinued on 03/09/2026 by Dr. Okafor for the following "
              "reason: \nBleeding\nSurgery\n");
    EXPECT_EQ(OtherReasonText(),
              "Patient discharged from Anticoagulation Clinic for the following reason(s): \n");
    // Only the beginning is checked here; the rest of the wording is pinned by the wrapping case
    // in EditorLinesWrapAndFilter.
    EXPECT_TRUE(ViolatedAgreementReasonText().startsWith(
        "Patient has not maintained conditions of Anticoagulation Treatment Agreement.  He/she"));
}

TEST(NoteLines, EditorLinesWrapAndFilter) {
    // The first sentence is 77 characters and is followed by two blanks, so "He/she" would end at
    // column 85, past the limit of 80. It moves to the next line, and the two blanks left behind
    // shrink to one.
    const QString longLine = ViolatedAgreementReasonText();
    const struct {
        const char* why;
        QString text;
        QStringList values;
    } cases[] = {
        {"nothing", "", {}},
        {"a final line break ends the last line", "one\ntwo\n", {"one", "two"}},
        {"empty and blank lines stay; trailing blanks become one",
         "a\n\n  \nb   ",
         {"a", "", " ", "b "}},
        {"tabs to the next multiple of 8; a full 8 on a boundary",
         "ab\tc\n12345678\tx",
         {"ab      c", "12345678        x"}},
        {"carriage returns count as line breaks; control codes dropped",
         QStringLiteral("a\r\nb\x01"
                        "c\rd"),
         {"a", "bc", "d"}},
        {"no-break space becomes a blank, C1 characters a question mark",
         QStringLiteral("a\u00a0b\u0085c"),
         {"a b?c"}},
        {"a long line is sent as the lines the editor wraps it into",
         longLine,
         {"Patient has not maintained conditions of Anticoagulation Treatment Agreement. ",
          "He/she has been notified that they have been discharged from this clinic, and ",
          "will no longer receive warfarin from this facility."}},
        {"a word longer than a line is cut",
         QString(85, u'x'),
         {QString(80, u'x'), QString(5, u'x')}},
    };
    for (const auto& c : cases) {
        QStringList values;
        const NoteLineEntries entries = NoteLinesOf(c.text);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Keys count from 1 without gaps, and empty lines take a number as well.
            EXPECT_EQ(entries[i].first, QStringLiteral("\"TEXT\",%1,0").arg(i + 1)) << c.why;
            values << entries[i].second;
        }
        // Comparing the whole list after the loop also catches missing or extra entries; for empty
        // text the loop does not run and both lists are empty.
        EXPECT_EQ(values, c.values) << c.why;
    }
    // Wrapping must return each baseline line unchanged as a single element, since a split would
    // break the aligned columns.
    for (const QString& line : StartNoteLines(Andersen())) {
        EXPECT_EQ(WrapNoteLine(line), QStringList{line}) << "generated lines fit the editor";
    }
}

} // namespace
