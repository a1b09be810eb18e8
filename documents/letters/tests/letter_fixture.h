/*
 * Supplies one complete set of letter inputs that passes the return date and schedule checks, for
 * tests to alter one value at a time; the report folder is left for the test to set.
 */
#pragma once

#include "documents/letters/letter_inputs.h"

namespace tolvane::testing {

// A patient of the main clinic on Monday, January 5, 2009, back in two weeks.
inline LetterInputs MainClinicLetter() {
    LetterInputs in;
    in.letterHeading = QStringLiteral("NERITH MEDICAL CENTER");
    in.siteAddress = {QStringLiteral("1200 Harbor Road"), QStringLiteral("Building 4, Room 210"),
                      QStringLiteral("Nerith, OR 97301")};
    in.clinicName = QStringLiteral("Nerith Anticoagulation Clinic");
    in.clinicPhone = QStringLiteral("(503) 555-0190");
    in.clinicFax = QStringLiteral("(503) 555-0191");
    in.tollFree = QStringLiteral("1-800-555-0199");
    in.signerName = QStringLiteral("Alice Novak, PharmD");
    in.signerTitle = QStringLiteral("Anticoagulation Clinic Coordinator");
    in.appointmentTimeMode = QStringLiteral("0");
    in.salutationName = QString::fromUtf8("Ms. Ren\u00e9e O\u2019Hara");
    // The empty third line and the trailing spaces are deliberate input for the address
    // parameters.
    in.address = {QStringLiteral("42 Alder Lane "), QStringLiteral("Apt 3 "), QString(),
                  QStringLiteral("Nerith,  OR  97301 ")};
    in.lastInr = QStringLiteral("2.4");
    in.lastInrDate = QStringLiteral("01/02/2009");
    // Tablets times the strength of 5 give the milligrams below, as 1.5 x 5 = 7.5; keep the three
    // in step.
    in.tablets = {"1", "1.5", "1", "1.5", "1", "1.5", "0.5"};
    in.milligrams = {"5", "7.5", "5", "7.5", "5", "7.5", "2.5"};
    in.pillStrength = QStringLiteral("5");
    in.nextDrawDate = QDate(2009, 1, 19);
    // Already past on the fixture's today, so it can serve as the missed appointment.
    in.loadedNextAppointment = QDate(2009, 1, 2);
    in.userFullName = QStringLiteral("Alice Novak");
    in.today = QDate(2009, 1, 5);
    return in;
}

} // namespace tolvane::testing
