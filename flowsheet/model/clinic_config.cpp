#include "clinic_config.h"

#include "common/pieces.h"
#include "number_text.h"

namespace tolvane {

namespace {

QString LineOf(const QStringList& answer, int n) {
    return n <= answer.size() ? answer.at(n - 1) : QString();
}

QString P(const QString& line, int n) {
    return Piece(line, QLatin1Char('^'), n);
}

// The status line "0", or no answer at all, both mean that there is nothing to read.
bool SaysNone(const QStringList& answer) {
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
    return P(clinics.first(), 2);
}

int ClinicList::indexOfName(const QString& name) const {
    for (qsizetype i = 0; i < clinics.size(); ++i) {
        if (P(clinics.at(i), 1) == name) {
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
    const QString l1 = LineOf(answer, 1);
    const QString l2 = LineOf(answer, 2);
    const QString l3 = LineOf(answer, 3);

    ClinicConfig c;
    c.clinicName = P(l1, 1);
    c.startNoteTitle = P(l1, 4);
    c.interimNoteTitle = P(l1, 5);
    c.dischargeNoteTitle = P(l1, 6);
    c.visitTypeSimplePhone = P(l1, 7);
    c.visitTypeSubsequentOffice = P(l1, 8);
    c.visitTypeComplexPhone = P(l1, 9);
    c.visitTypeOrientation = P(l1, 10);
    c.visitTypeInitialOffice = P(l1, 11);
    c.consultSetting = ReadWholeNumber(P(l1, 12)).value_or(999);
    c.encounterFiling = P(l1, 13);
    c.visitTypeLetter = P(l1, 14);
    c.clinicAddress = {P(l1, 16), P(l1, 17), P(l1, 18)};

    c.signerName = P(l2, 1);
    c.signerTitle = P(l2, 2);
    c.letterClinicName = P(l2, 3);
    c.clinicPhone = Piece(P(l2, 4), QLatin1Char('|'), 1);
    c.clinicFax = Piece(P(l2, 4), QLatin1Char('|'), 2);
    c.letterHeading = P(l2, 5);
    // A strength of zero or less would make every tablet count a division by zero.
    const auto strength = ReadDecimalNumber(P(l2, 6));
    c.defaultPillStrength = strength && *strength > 0 ? *strength : kDefaultPillStrength;
    c.appointmentTimeMode = P(l2, 7).isEmpty() ? QStringLiteral("0") : P(l2, 7);
    c.tollFreePhone = P(l2, 8);

    const QString clinics = P(l3, 1);
    c.inPersonClinic = Piece(clinics, QLatin1Char('|'), 1);
    c.telephoneClinic = Piece(clinics, QLatin1Char('|'), 2);
    // Without encounter filing, a visit "without encounter" is filed to the in-person clinic.
    c.noEncounterClinic =
        c.encounterFilingAllowed() ? Piece(clinics, QLatin1Char('|'), 3) : c.inPersonClinic;
    const QString orderables = P(l3, 2);
    if (!orderables.isEmpty()) {
        c.orderableItems = OrderableItems{OrderableTest(Piece(orderables, QLatin1Char('|'), 1)),
                                          OrderableTest(Piece(orderables, QLatin1Char('|'), 2))};
    }
    c.encounterValue = P(l3, 5);
    if (c.consultSetting == 1) {
        c.consultService = P(l3, 6);
    }
    c.reportFolder = P(l3, 8);
    c.autoPrimaryIndicationCode = P(l3, 9);
    c.autoPrimaryIndicationText = P(l3, 10);
    return c;
}

std::optional<QStringList> ReadIndicationList(const QStringList& answer,
                                              const QString& autoPrimaryIndicationCode) {
    if (SaysNone(answer)) {
        return std::nullopt;
    }
    QStringList entries;
    for (const QString& line : answer) {
        // An empty line is no indication.
        if (line.isEmpty()) {
            continue;
        }
        if (!autoPrimaryIndicationCode.isEmpty() && P(line, 2) == autoPrimaryIndicationCode) {
            continue;
        }
        entries.append(line);
    }
    entries.append(QStringLiteral("Other"));
    return entries;
}

int FindIndication(const QStringList& entries, const QString& text) {
    // An empty text would match every entry; the box then shows no choice.
    if (text.isEmpty()) {
        return -1;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (P(entries.at(i), 1).startsWith(text, Qt::CaseInsensitive)) {
            return int(i);
        }
    }
    return -1;
}

} // namespace tolvane
