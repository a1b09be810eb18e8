#include "preferences.h"

namespace tolvane {

AppliedPreferences ApplyPreferences(const PreferenceChoices& c) {
    AppliedPreferences a;
    a.morningMedsFlag = c.morningMeds ? QStringLiteral("1") : QStringLiteral("0");
    a.morningMedsShown = c.morningMeds;
    if (c.messageMachine) {
        a.messagePermission = QStringLiteral("2");
        a.messageText = QStringLiteral("OK to leave anticoag information on answering machine. ");
    } else {
        a.messagePermission = QStringLiteral("1");
        a.messageText = QStringLiteral(
            "Pt has not given permission to leave anticoag messages on answering machine. ");
    }
    if (c.discharged) {
        a.complexity = 2;
        a.complexLabel = AppliedPreferences::ComplexLabel::keep;
    } else if (c.complex) {
        a.complexity = 1;
        a.complexLabel = AppliedPreferences::ComplexLabel::show;
    } else {
        a.complexity = 0;
        a.complexLabel = c.standard ? AppliedPreferences::ComplexLabel::hide
                                    : AppliedPreferences::ComplexLabel::keep;
    }
    if (c.signedAgreement) {
        a.signedAgreementFlag = QStringLiteral("Y");
        a.agreementText = QStringLiteral("Pt has a signed agreement.");
    } else {
        a.signedAgreementFlag = QStringLiteral("N");
        a.agreementText = QStringLiteral("NO signed agreement");
    }
    if (!c.personsAllowed) {
        return a;
    }
    a.personsApplied = true;
    if (c.persons.isEmpty() || (c.persons.size() == 1 && c.persons.first().isEmpty())) {
        a.uncheckPersons = true;
        return a;
    }
    if (c.persons.first().isEmpty()) {
        a.askForPersons = true;
        return a;
    }
    a.personsLabel = QStringLiteral("OK to leave anticoag message with ") + PersonsText(c.persons);
    return a;
}

QString PersonsText(const QStringList& persons) {
    QString text;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        QString item = persons.at(i);
        item.replace(QLatin1Char('&'), QLatin1String("&&"));
        const bool last = i + 1 == persons.size();
        if (!last) {
            if (!item.endsWith(QLatin1Char(','))) {
                item += QLatin1Char(',');
            }
            item += QLatin1Char(' ');
        } else {
            if (persons.size() > 1 && !item.startsWith(QLatin1Char('&'))) {
                item = QStringLiteral(" && ") + item;
            }
            if (!item.endsWith(QLatin1Char('.'))) {
                item += QLatin1Char('.');
            }
        }
        text += item;
    }
    return text;
}

QString ShownLabelText(const QString& labelText) {
    QString shown;
    shown.reserve(labelText.size());
    for (qsizetype i = 0; i < labelText.size(); ++i) {
        shown += labelText.at(i);
        if (labelText.at(i) == QLatin1Char('&') && i + 1 < labelText.size() &&
            labelText.at(i + 1) == QLatin1Char('&')) {
            ++i;
        }
    }
    return shown;
}

} // namespace tolvane
