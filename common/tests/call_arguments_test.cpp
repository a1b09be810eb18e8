// What each kind of call argument becomes as a broker parameter, and the log entry made of it.
#include "broker/params.h"
#include "common/call_arguments.h"
#include "common/call_log.h"

#include <QDate>
#include <QObject>
#include <gtest/gtest.h>
#include <limits>

using namespace tolvane;
using broker::TParams;
using broker::TParamType;

namespace {

// Only list parameters have entries, so mult defaults to empty and the literal and reference cases
// can leave it out.
struct Expected {
    TParamType type;
    QString value;
    QList<QPair<QString, QString>> mult = {};
};

} // namespace

TEST(CallArguments, EachKindBecomesItsParameter) {
    QObject object;
    // The rows mark the edges of each conversion: 2e-13 keeps its value while 9.9e-14 becomes 0,
    // and a leading character 1 makes a reference and is removed, while the same character later
    // in the text stays in a literal. List lines are numbered from 1.
    const struct {
        const char* what;
        CallArg argument;
        Expected expected;
    } cases[] = {
        {"int", CallArg(42), {TParamType::literal, "42"}},
        {"negative int", CallArg(-7), {TParamType::literal, "-7"}},
        {"64-bit", CallArg(qint64(1) << 40), {TParamType::literal, "1099511627776"}},
        {"unsigned 64-bit",
         CallArg(std::numeric_limits<quint64>::max()),
         {TParamType::literal, "18446744073709551615"}},
        {"true", CallArg(true), {TParamType::literal, "1"}},
        {"false", CallArg(false), {TParamType::literal, "0"}},
        {"character", CallArg(QChar('x')), {TParamType::literal, "x"}},
        {"char", CallArg('^'), {TParamType::literal, "^"}},
        {"character 0", CallArg(QChar(0)), {TParamType::literal, ""}},
        {"double", CallArg(2.5), {TParamType::literal, "2.5"}},
        {"shortest text", CallArg(0.1), {TParamType::literal, "0.1"}},
        {"float", CallArg(7.5f), {TParamType::literal, "7.5"}},
        {"just above 1e-13", CallArg(2e-13), {TParamType::literal, "2e-13"}},
        {"below 1e-13", CallArg(9.9e-14), {TParamType::literal, "0"}},
        {"negative below 1e-13", CallArg(-1e-14), {TParamType::literal, "0"}},
        {"text", CallArg("123^ABC"), {TParamType::literal, "123^ABC"}},
        {"QString", CallArg(QStringLiteral("caf\u00e9")), {TParamType::literal, "caf\u00e9"}},
        {"empty text", CallArg(""), {TParamType::literal, ""}},
        {"reference", CallArg(QString(QChar(1)) + "DUZ(2)"), {TParamType::reference, "DUZ(2)"}},
        {"code 1 not first",
         CallArg(QString("A") + QChar(1)),
         {TParamType::literal, QString("A") + QChar(1)}},
        {"lines", CallArg(QStringList{"a", "b"}), {TParamType::list, "", {{"1", "a"}, {"2", "b"}}}},
        {"no lines", CallArg(QStringList{}), {TParamType::list, ""}},
        {"other object", CallArg(&object), {TParamType::literal, ""}},
        {"variant number", CallArg(QVariant(12)), {TParamType::literal, "12"}},
        {"variant text", CallArg(QVariant(QStringLiteral("x"))), {TParamType::literal, "x"}},
    };
    for (const auto& c : cases) {
        TParams params;
        LoadCallArguments(params, {c.argument});
        ASSERT_EQ(params.Count(), 1) << c.what;
        const auto* param = params.At(0);
        ASSERT_NE(param, nullptr) << c.what;
        EXPECT_EQ(param->ParamType, c.expected.type) << c.what;
        EXPECT_EQ(param->Value, c.expected.value) << c.what;
        // Compared for every kind, so a literal that gained stray entries would fail too.
        EXPECT_EQ(param->Mult.Entries(), c.expected.mult) << c.what;
    }
}

TEST(CallArguments, ParametersFollowTheArgumentOrderAndNullClearsThoseBefore) {
    TParams params;
    LoadCallArguments(params, {"first", 2, QStringList{"x"}});
    ASSERT_EQ(params.Count(), 3);
    EXPECT_EQ(params.At(0)->Value, "first");
    EXPECT_EQ(params.At(1)->Value, "2");
    EXPECT_EQ(params.At(2)->ParamType, TParamType::list);

    // The arguments after the null keep their places; the slots before it send nothing.
    TParams cleared;
    // The null is third, so slots 0 to 2 hold no parameter, yet the count stays 4 and "c" keeps
    // index 3.
    LoadCallArguments(cleared, {"a", "b", nullptr, "c"});
    ASSERT_EQ(cleared.Count(), 4);
    EXPECT_EQ(cleared.At(0), nullptr);
    EXPECT_EQ(cleared.At(1), nullptr);
    EXPECT_EQ(cleared.At(2), nullptr);
    EXPECT_EQ(cleared.At(3)->Value, "c");

    TParams none;
    LoadCallArguments(none, {});
    EXPECT_EQ(none.Count(), 0);
}

TEST(CallArguments, PointersAndUnsupportedValuesAreProgrammingErrors) {
    const int value = 3;
    // A non-null pointer, a date and an empty variant each throw, and the message tells the
    // pointer case from the other two.
    const struct {
        const char* what;
        CallArg argument;
        QString message;
    } cases[] = {
        {"pointer", CallArg(&value), kPointerMustBeNil},
        {"date", CallArg(QVariant(QDate(2024, 1, 2))), kUnsupportedArgument},
        {"empty variant", CallArg(QVariant()), kUnsupportedArgument},
    };
    for (const auto& c : cases) {
        TParams params;
        // Caught by hand so that the message can be compared. A case that throws nothing is
        // reported and the loop goes on to the next one.
        try {
            LoadCallArguments(params, {"before", c.argument});
            ADD_FAILURE() << c.what << ": nothing thrown";
        } catch (const ECallArgumentError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), c.message) << c.what;
        }
    }
    // A null pointer of a type that is not an object clears, as null does.
    const int* none = nullptr;
    // The typed variable matters: the null is found from the pointer's value, whereas a bare
    // nullptr has a type of its own.
    EXPECT_EQ(CallArg(none).kind(), CallArg::Kind::Null);
}

TEST(CallLogEntry, HeadListsEveryParameterWithItsTypeWord) {
    TParams params;
    LoadCallArguments(params, {"123", QString(QChar(1)) + "X", QStringList{"a", "b"}});
    // The two contexts are equal here, so no context line appears and the blank line follows the
    // procedure name directly. Each list entry gets a line of its own under the list line, with
    // its subscript in brackets.
    const QStringList head = CallLogEntryHead("TOLV1 LOG", "TOLV ANTICOAGULATION CONTEXT",
                                              "TOLV ANTICOAGULATION CONTEXT", params);
    const QStringList expected{
        "TOLV1 LOG",    " ",      kParamsRule, "literal\t123",
        "reference\tX", "list\t", "\t(1)=a",   "\t(2)=b",
    };
    EXPECT_EQ(head, expected);
    EXPECT_EQ(kParamsRule.size(), 73);
    EXPECT_EQ(kResultsRule.size(), 73);

    // Here the contexts differ, "" against "BASE", so a context line is written even though the
    // name after it is empty.
    QStringList entry = CallLogEntryHead("X", "", "BASE", TParams());
    EXPECT_EQ(entry, (QStringList{"X", "Context: ", " ", kParamsRule}));
    AppendCallLogResults(entry, {"1", "2"});
    // The head made four lines, so index 4 is where the results part starts.
    EXPECT_EQ(entry.mid(4), (QStringList{" ", kResultsRule, "1", "2"}));
}

TEST(CallLogEntry, SignatureCodeIsMaskedWhateverItsLength) {
    // Codes of 1 and 14 characters must both show as eight asterisks, so the log does not give
    // away the length either.
    for (const QString& code : {QStringLiteral("A"), QStringLiteral("MYSECRET123456")}) {
        TParams params;
        LoadCallArguments(params, {code});
        const QStringList head = CallLogEntryHead(kSignatureCheckProcedure, "", "", params);
        EXPECT_EQ(head.last(), "literal\t********");
        // Searches the whole head, not just the last line; for the one-letter code this also means
        // that neither the procedure name nor the rule may contain it.
        EXPECT_FALSE(head.join('\n').contains(code));
        EXPECT_EQ(params.At(0)->Value, code) << "the value sent stays as typed";
    }
    // The signature of a note: its number shows, the enciphered code does not.
    TParams params;
    // For this procedure the second parameter is the masked one, so the last two lines show the
    // first as sent and the second as asterisks.
    LoadCallArguments(params, {QStringLiteral("42"), QStringLiteral("#X%Y3")});
    const QStringList head = CallLogEntryHead(kSignRecordProcedure, "", "", params);
    EXPECT_EQ(head.mid(head.size() - 2), (QStringList{"literal\t42", "literal\t********"}));
    EXPECT_EQ(params.At(1)->Value, "#X%Y3");
}
