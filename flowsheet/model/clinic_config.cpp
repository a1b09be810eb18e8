/*
 * Parses server answers that have already been fetched into plain values, making no calls and
 * showing no messages itself. Each reader first asks SaysNone whether there is anything to read,
 * then picks "^"-pieces by position, some of which hold a second level split by "|". The clinic
 * and indication lists keep whole lines, so the lookup functions split out the name or code again
 * on each use. Positions count from 1 for lines and pieces, but the returned indexes count from 0.
 */
#include "clinic_config.h"

#include "answer_lines.h"
#include "common/pieces.h"
#include "number_text.h"

namespace tolvane {

namespace {

// The status line "0", or no answer at all, both mean that there is nothing to read.
bool SaysNone(const QStringList& answer) {
    // Only a first line of exactly "0" counts; "0^text" is read as data.
    return answer.isEmpty() || answer.first() == QLatin1String("0");
}

// A test of "0" or empty cannot be ordered.
QString OrderableTest(const QString& text) {
    return text == QLatin1String("0") ? QString() : text;
}

} // namespace

std::optional<QString> ClinicList::singleClinicKey() const {
    if (clinics.size() != 1) {
        return std::nullopt;
    }
    // A line without a second piece gives an empty key, not nullopt.
    return CaretPiece(clinics.first(), 2);
}

// The comparison is exact, including letter case, and the first of two equal names wins.
int ClinicList::indexOfName(const QString& name) const {
    for (qsizetype i = 0; i < clinics.size(); ++i) {
        if (CaretPiece(clinics.at(i), 1) == name) {
            return int(i);
        }
    }
    return -1;
}

ClinicList ReadClinicList(const QStringList& answer) {
    ClinicList list;
    list.noParameters = SaysNone(answer);
    if (list.noParameters) {
        return list;
    }
    for (qsizetype i = 1; i < answer.size(); ++i) {
        // An empty line names no clinic.
        if (!answer.at(i).isEmpty()) {
            list.clinics.append(answer.at(i));
        }
    }
    return list;
}

std::optional<ClinicConfig> ReadClinicConfig(const QStringList& answer) {
    if (SaysNone(answer)) {
        return std::nullopt;
    }
    // A short answer is not a failure: missing lines read as empty text, and the fallbacks below
    // then apply.
    const QString l1 = AnswerLine(answer, 1);
    const QString l2 = AnswerLine(answer, 2);
    const QString l3 = AnswerLine(answer, 3);

    ClinicConfig c;
    c.clinicName = CaretPiece(l1, 1);
    c.startNoteTitle = CaretPiece(l1, 4);
    c.interimNoteTitle = CaretPiece(l1, 5);
    c.dischargeNoteTitle = CaretPiece(l1, 6);
    c.visitTypeSimplePhone = CaretPiece(l1, 7);
    c.visitTypeSubsequentOffice = CaretPiece(l1, 8);
    c.visitTypeComplexPhone = CaretPiece(l1, 9);
    c.visitTypeOrientation = CaretPiece(l1, 10);
    c.visitTypeInitialOffice = CaretPiece(l1, 11);
    // 999 stands in for a piece that is no number; as it is not 1, consultService then stays
    // empty.
    c.consultSetting = ReadWholeNumber(CaretPiece(l1, 12)).value_or(999);
    c.encounterFiling = CaretPiece(l1, 13);
    c.visitTypeLetter = CaretPiece(l1, 14);
    c.clinicAddress = {CaretPiece(l1, 16), CaretPiece(l1, 17), CaretPiece(l1, 18)};

    c.signerName = CaretPiece(l2, 1);
    c.signerTitle = CaretPiece(l2, 2);
    c.letterClinicName = CaretPiece(l2, 3);
    c.clinicPhone = Piece(CaretPiece(l2, 4), QLatin1Char('|'), 1);
    c.clinicFax = Piece(CaretPiece(l2, 4), QLatin1Char('|'), 2);
    c.letterHeading = CaretPiece(l2, 5);
    // A strength of zero or less would make every tablet count a division by zero.
    const auto strength = ReadDecimalNumber(CaretPiece(l2, 6));
    c.defaultPillStrength = strength && *strength > 0 ? *strength : kDefaultPillStrength;
    c.appointmentTimeMode = CaretPiece(l2, 7).isEmpty() ? QStringLiteral("0") : CaretPiece(l2, 7);
    c.tollFreePhone = CaretPiece(l2, 8);

    const QString clinics = CaretPiece(l3, 1);
    c.inPersonClinic = Piece(clinics, QLatin1Char('|'), 1);
    c.telephoneClinic = Piece(clinics, QLatin1Char('|'), 2);
    // Without encounter filing, a visit "without encounter" is filed to the in-person clinic.
    c.noEncounterClinic =
        c.encounterFilingAllowed() ? Piece(clinics, QLatin1Char('|'), 3) : c.inPersonClinic;
    const QString orderables = CaretPiece(l3, 2);
    // "0|57" gives an item set with no INR test and CBC test "57", while an empty piece leaves
    // orderableItems without a value.
    if (!orderables.isEmpty()) {
        c.orderableItems = OrderableItems{OrderableTest(Piece(orderables, QLatin1Char('|'), 1)),
                                          OrderableTest(Piece(orderables, QLatin1Char('|'), 2))};
    }
    c.encounterValue = CaretPiece(l3, 5);
    if (c.consultSetting == 1) {
        c.consultService = CaretPiece(l3, 6);
    }
    c.reportFolder = CaretPiece(l3, 8);
    c.autoPrimaryIndicationCode = CaretPiece(l3, 9);
    c.autoPrimaryIndicationText = CaretPiece(l3, 10);
    return c;
}

std::optional<QStringList> ReadIndicationList(const QStringList& answer,
                                              const QString& autoPrimaryIndicationCode) {
    if (SaysNone(answer)) {
        return std::nullopt;
    }
    QStringList entries;
    // Unlike the clinic list, this answer is read from its first line, with no status line
    // skipped.
    for (const QString& line : answer) {
        // An empty line is no indication.
        if (line.isEmpty()) {
            continue;
        }
        // Without the check for an empty code, entries lacking a second piece would match it and
        // be dropped.
        if (!autoPrimaryIndicationCode.isEmpty() &&
            CaretPiece(line, 2) == autoPrimaryIndicationCode) {
            continue;
        }
        entries.append(line);
    }
    entries.append(QStringLiteral("Other"));
    return entries;
}

// The first prefix match wins: "dvt" picks "DVT, recurrent" if that stands before "DVT".
int FindIndication(const QStringList& entries, const QString& text) {
    // An empty text would match every entry; the box then shows no choice.
    if (text.isEmpty()) {
        return -1;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (CaretPiece(entries.at(i), 1).startsWith(text, Qt::CaseInsensitive)) {
            return int(i);
        }
    }
    return -1;
}

} // namespace tolvane
