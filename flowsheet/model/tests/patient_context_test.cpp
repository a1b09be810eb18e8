/*
 * Checks the readers of the short text answers that set up a patient's chart: the patient and
 * provider lines, the patient check and the record lock, along with the patient number on the
 * command line. ReadPatientLine creates the context, or gives none without a patient, and
 * ReadProviderLine fills the user's fields of an existing one. The remaining functions are tested
 * on their own, mostly for what they make of missing or malformed text.
 */
#include "flowsheet/model/patient_context.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(PatientLine, TakesEveryPiece) {
    // Pieces four and five hold fillers that no expectation below refers to; they keep the later
    // pieces in their places.
    const auto context =
        ReadPatientLine({"7^DOE,JANE^F^x^y^123456789^03/04/25@1200^12;ACC^900^V;12;3250304.12;A"});
    ASSERT_TRUE(context);
    EXPECT_EQ(context->patientNumber, "7");
    EXPECT_EQ(context->patientName, "DOE,JANE");
    EXPECT_EQ(context->sex, "F");
    EXPECT_EQ(context->ssn, "123456789");
    // The time after "@" is cut off, and the two-digit year 25 is read as 2025.
    EXPECT_EQ(context->visitDate, "03/04/25");
    EXPECT_EQ(context->visitDateValue({2025, 1, 1}), QDate(2025, 3, 4));
    EXPECT_EQ(context->clinicKey, "12;ACC");
    // The key at load starts out equal to the current key. The clinic number is the part before
    // the semicolon.
    EXPECT_EQ(context->clinicKeyAtLoad, "12;ACC");
    EXPECT_EQ(context->clinicNumber(), "12");
    EXPECT_EQ(context->idleTimeoutSeconds, 900);
    EXPECT_EQ(context->visitString, "V;12;3250304.12;A");
}

TEST(PatientLine, NoPatientSelected) {
    EXPECT_FALSE(ReadPatientLine({}));
    EXPECT_FALSE(ReadPatientLine({""}));
    // A name without a patient number, or with the number 0, does not make a patient.
    EXPECT_FALSE(ReadPatientLine({"0^DOE,JANE^F"}));
    EXPECT_FALSE(ReadPatientLine({"^DOE,JANE^F"}));
}

// Text that is no whole number, or a value of zero or less, falls back to 300 seconds. 2147483647
// still fits a 32-bit int and is cut to the maximum, while 99999999999 does not fit, counts as
// unreadable and gives 300.
TEST(PatientLine, IdleTimeout) {
    struct Case {
        const char* piece;
        int want;
    } cases[] = {
        {"", 300},
        {"abc", 300},
        {"12.5", 300},
        {"600", 600},
        {" 60 ", 60},
        // Zero or less would end every session at once.
        {"0", 300},
        {"-5", 300},
        // Beyond what a millisecond timer holds.
        {"2147483647", kMaxIdleTimeoutSeconds},
        {"99999999999", 300},
    };
    for (const auto& c : cases) {
        // Eight carets come before the value, which puts it in the ninth piece, where the timeout
        // is read.
        const auto context = ReadPatientLine({QStringLiteral("1^A,B^M^^^^^^") + c.piece});
        ASSERT_TRUE(context);
        EXPECT_EQ(context->idleTimeoutSeconds, c.want) << c.piece;
    }
}

TEST(ProviderLine, FillsTheUser) {
    PatientContext context;
    ReadProviderLine({"42^Pat Nurse, RN^NURSE,PAT"}, context);
    EXPECT_EQ(context.userNumber, "42");
    EXPECT_EQ(context.userFullName, "Pat Nurse, RN");
    EXPECT_EQ(context.userName, "NURSE,PAT");
}

// A letter after the ninth digit is kept, and a number that is too short comes back unchanged.
TEST(Ssn, DashesAfterThirdAndFifthDigit) {
    EXPECT_EQ(FormatSsn("123456789"), "123-45-6789");
    EXPECT_EQ(FormatSsn("123456789P"), "123-45-6789P");
    EXPECT_EQ(FormatSsn(""), "");
    EXPECT_EQ(FormatSsn("12345"), "12345");
}

// The last argument with a value wins, so "D=1" followed by "d=7" gives 7, while a bare "D" does
// not undo an earlier one. The name must be exactly D in either case, and the value ends at a
// second "=".
TEST(CommandLine, PatientNumber) {
    struct Case {
        QStringList arguments;
        const char* want;
    } cases[] = {
        {{}, ""},
        {{"S=host", "P=9200", "DEBUG"}, ""},
        {{"D=12"}, "12"},
        {{"d=12"}, "12"},
        {{"D=12=3"}, "12"},
        {{"D=1", "SERVER=h", "d=7"}, "7"},
        {{"D=5", "D"}, "5"},
        {{"DD=5", "D =5"}, ""},
        {{"D="}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PatientNumberFromArguments(c.arguments), c.want)
            << c.arguments.join(' ').toStdString();
    }
}

TEST(PatientCheck, Table) {
    struct Case {
        QStringList answer;
        // 999 is the number for an empty, missing or unreadable answer. It counts as in file, so
        // only an explicit 1 or 99 reports a problem.
        int number;
        PatientCheck want;
    } cases[] = {
        {{"1"}, 1, PatientCheck::notInFile},   {{"99"}, 99, PatientCheck::parametersMissing},
        {{"0"}, 0, PatientCheck::inFile},      {{""}, 999, PatientCheck::inFile},
        {{"word"}, 999, PatientCheck::inFile}, {{}, 999, PatientCheck::inFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadPatientCheckNumber(c.answer), c.number) << c.answer.value(0).toStdString();
        EXPECT_EQ(ReadPatientCheck(c.answer), c.want) << c.answer.value(0).toStdString();
    }
}

TEST(RecordLock, Table) {
    EXPECT_TRUE(ReadRecordLock("1|NURSE,PAT").inUse);
    EXPECT_EQ(ReadRecordLock("1|NURSE,PAT").holder, "NURSE,PAT");
    EXPECT_FALSE(ReadRecordLock("0").inUse);
    EXPECT_FALSE(ReadRecordLock("").inUse);
    // The flag decides, not the name: a holder after 0 does not make the record in use.
    EXPECT_FALSE(ReadRecordLock("0|NURSE,PAT").inUse);
    EXPECT_EQ(RecordLockedMessage("DOE,JANE", "NURSE,PAT"),
              "Chart for DOE,JANE not accessible; in use by NURSE,PAT.");
    EXPECT_EQ(RecordLockedMessage("DOE,JANE", ""),
              "Chart for DOE,JANE not accessible; in use by another user.");
}

// The flag has the opposite sense to ReadRecordLock: here "1" means that the lock was obtained,
// there it means that somebody has the record. Anything else, including no answer and "11", counts
// as in use, so a failed call never passes for a lock held.
TEST(LockAnswer, OnlyOneMeansThisProgramHoldsTheLock) {
    const struct {
        QStringList answer;
        bool inUse;
        QString holder;
    } cases[] = {
        {{"1"}, false, ""},
        {{"0^HOLT,SIMON"}, true, "HOLT,SIMON"},
        {{"0"}, true, ""},
        {{}, true, ""},
        {{""}, true, ""},
        {{"11"}, true, ""},
    };
    for (const auto& c : cases) {
        const RecordLock lock = ReadLockAnswer(c.answer);
        EXPECT_EQ(lock.inUse, c.inUse) << c.answer.join('|').toStdString();
        EXPECT_EQ(lock.holder, c.holder) << c.answer.join('|').toStdString();
    }
}
