/*
 * Builds the wording of the intake, interim and discharge notes from the values passed in, keeping
 * no state between calls. The intake and interim notes are lists of lines: each opens with its own
 * sentence, then chains the shared blocks and ends in NoteTail. A block that is switched off or
 * has no data returns an empty list, so the callers append it without a check. The discharge
 * functions instead return single strings, with line breaks inside where needed.
 */
#include "documents/notes/note_texts.h"

#include "common/date_text.h"

namespace tolvane {

namespace {

// Width of one dosing value. It must match the heading in DosingBlock, where each day takes three
// spaces and three letters, or the numbers no longer stand under their days.
constexpr int kDosingColumn = 6;
const QString kBlankLine = QStringLiteral(" ");

// " Clinic." after the clinic's name, unless the name already says it is a clinic.
QString ClinicEnding(const QString& clinicName) {
    return clinicName.toUpper().contains(QLatin1String("CLINIC")) ? QString()
                                                                  : QStringLiteral(" Clinic.");
}

// Ends with an empty line.
QStringList IndicationBlock(const NoteInputs& in) {
    // With an automatic primary diagnosis, the entered indication moves to the second line as the
    // additional one; without it, the same indication is the primary.
    if (!in.autoPrimaryDiagnosis.isEmpty()) {
        return {QStringLiteral("Primary Indication: ") + in.autoPrimaryDiagnosis,
                QStringLiteral("  Add'l Indication: ") + in.indication + u'.', QString()};
    }
    return {QStringLiteral("Primary Indication: ") + in.indication + u'.', QString()};
}

QStringList RisksBlock(const NoteInputs& in) {
    if (!in.includeRisks) {
        return {};
    }
    // The heading depends on the setting alone, so it also appears when the list of risks is
    // empty.
    QStringList lines{QStringLiteral(" Secondary Indication(s)/Risks:")};
    for (const QString& risk : in.risks) {
        lines << QStringLiteral("  ") + risk;
    }
    return lines;
}

QStringList ValuesBlock(const NoteInputs& in) {
    return {QStringLiteral("  INR Target Range: ") + in.inrGoal,
            QStringLiteral("       Current INR: ") + in.lastInr,
            (in.hctIsHemoglobin ? QStringLiteral("          Last Hgb: ")
                                : QStringLiteral("          Last HCT: ")) +
                in.hctValue + QStringLiteral(" on ") + in.hctDate,
            kBlankLine};
}

QStringList InstructionsBlock(const NoteInputs& in) {
    // Both conditions count: the setting alone must not leave a heading with nothing under it. The
    // closing blank line belongs to the block, so leaving the block out leaves no gap in the note.
    if (!in.includeInstructions || in.letterInstructions.isEmpty()) {
        return {};
    }
    QStringList lines{QStringLiteral("Patient Instructions (from Letter):")};
    lines << in.letterInstructions << kBlankLine;
    return lines;
}

// The label needs three characters, like the three spaces that start the heading. With eight
// values of up to five characters the row is 3 + 8 * 6 = 51 characters, well within the 80 columns
// at which the note wraps.
QString DosingRow(const QString& label, const std::array<QString, 7>& days, const QString& total) {
    QString row = label;
    for (const QString& day : days) {
        row += PadDosingValue(day);
    }
    return row + PadDosingValue(total);
}

QStringList DosingBlock(const NoteInputs& in) {
    if (!in.recordTotalWeeklyDose) {
        return {};
    }
    QString heading = QStringLiteral("   ");
    for (const char* day : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Tot"}) {
        heading += QStringLiteral("   ") + QLatin1String(day);
    }
    return {QStringLiteral(" Total Weekly Dose: ") + in.totalMilligrams + QStringLiteral(" mg."),
            kBlankLine,
            QStringLiteral("Current Dosing is (using a ") + in.pillStrength +
                QStringLiteral(" mg tablet):"),
            heading,
            DosingRow(QStringLiteral("tab"), in.tablets, in.totalTablets),
            DosingRow(QStringLiteral("mgs"), in.milligrams, in.totalMilligrams),
            kBlankLine};
}

// Advice the clinician chose to record; empty when none was asked for.
QStringList ProtocolSuggestionBlock(const NoteInputs& in) {
    if (in.protocolSuggestion.isEmpty()) {
        return {};
    }
    return {in.protocolSuggestion, kBlankLine};
}

// The part of an item between its first and second colon.
QString AfterTag(const QString& item) {
    return item.section(u':', 1, 1);
}

// Takes two passes over the items, so that comments come last wherever they stand in the text. For
// "MB:GI^Rash^C:mild^" the lines after the heading are "Major Bleed(s):", "GI", "Rash",
// "Comments:" and "mild", each indented.
QStringList ComplicationBlock(const NoteInputs& in) {
    const QString& text = in.complicationText;
    if (text.isEmpty()) {
        return {};
    }
    // Every item ends with "^"; anything after the last one is no item.
    const QStringList items = text.split(u'^').mid(0, text.count(u'^'));
    const QLatin1String majorBleed("MB:");
    const QLatin1String comment("C:");
    QStringList lines{QStringLiteral("Complication(s):")};
    if (text.contains(majorBleed)) {
        lines << QStringLiteral("  Major Bleed(s):");
    }
    for (const QString& item : items) {
        if (item.contains(majorBleed)) {
            lines << QStringLiteral("    ") + AfterTag(item);
        } else if (!item.contains(comment)) {
            lines << QStringLiteral("  ") + item;
        }
    }
    if (text.contains(comment)) {
        lines << QStringLiteral("  Comments:");
        for (const QString& item : items) {
            if (item.contains(comment)) {
                lines << QStringLiteral("    ") + AfterTag(item);
            }
        }
    }
    lines << kBlankLine;
    return lines;
}

const QStringList kClosingLines = {
    QStringLiteral("To see the anticoagulation flow sheet for this patient, go to the Reports"),
    QStringLiteral("Tab. Click on Tolvane.")};

// What both notes end with, from the values on.
QStringList NoteTail(const NoteInputs& in) {
    // The order of the blocks here is their order in both notes, so a change shows in the intake
    // and the interim note alike.
    QStringList lines = ValuesBlock(in);
    lines << InstructionsBlock(in) << DosingBlock(in) << ProtocolSuggestionBlock(in)
          << ComplicationBlock(in) << kClosingLines;
    return lines;
}

} // namespace

QString PadDosingValue(const QString& value) {
    // Pads on the left, so values line up at their right edge: "2.5" gets three spaces. A value of
    // six or more characters is returned whole, since cutting it would change a dose; it then
    // pushes the rest of its row to the right.
    return value.size() >= kDosingColumn ? value
                                         : QString(kDosingColumn - value.size(), u' ') + value;
}

QStringList StartNoteLines(const NoteInputs& in) {
    QStringList lines{QStringLiteral("Patient is currently enrolled in the ") + in.clinicName +
                      ClinicEnding(in.clinicName)};
    // IndicationBlock already ends with an empty line, which separates it from the risks; the
    // blank line after RisksBlock is added whether or not there are risks.
    lines << IndicationBlock(in) << RisksBlock(in) << kBlankLine << NoteTail(in);
    return lines;
}

QStringList InterimNoteLines(const NoteInputs& in) {
    // Only the verb depends on clinicChanged: "will now be followed" after a change, "continues to
    // be followed" otherwise.
    QStringList lines{
        QStringLiteral("Patient ") +
        (in.clinicChanged ? QStringLiteral("will now") : QStringLiteral("continues to")) +
        QStringLiteral(" be followed in the ") + in.clinicName + ClinicEnding(in.clinicName)};
    lines << IndicationBlock(in) << RisksBlock(in) << QString()
          << QStringLiteral("Patient was started on Warfarin (Coumadin): ") + in.startDate + u'.'
          << NoteTail(in);
    return lines;
}

QString DischargeNoteCaption(const QString& clinicName) {
    return QStringLiteral("D/C from ") + clinicName +
           QStringLiteral(" Anticoagulation Clinic note");
}

QString MovedReasonText(const QString& clinicName, const QString& destination) {
    return QStringLiteral("Patient has moved from the ") + clinicName +
           QStringLiteral(" service area and will be transferring anticoagulation management to ") +
           destination;
}

QString ViolatedAgreementReasonText() {
    return QStringLiteral(
        "Patient has not maintained conditions of Anticoagulation Treatment Agreement.  He/she "
        "has been notified that they have been discharged from this clinic, and will no longer "
        "receive warfarin from this facility.");
}

QString DiscontinuedReasonText(QDate date, const QString& by, const QStringList& reasonLines) {
    QString text = QStringLiteral("Anticoagulation discontinued on ") + ShortDateText(date) +
                   QStringLiteral(" by ") + by + QStringLiteral(" for the following reason: ");
    // Each reason line goes on a line of its own below the sentence. With no reason lines, the
    // text is just the sentence and the final break.
    for (const QString& line : reasonLines) {
        text += u'\n' + line;
    }
    return text + u'\n';
}

QString OtherReasonText() {
    return QStringLiteral(
               "Patient discharged from Anticoagulation Clinic for the following reason(s): ") +
           u'\n';
}

} // namespace tolvane
