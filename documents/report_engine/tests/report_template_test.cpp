/*
 * Checks the template parser and the filling of its result without files or windows. Each table
 * row is a body with either the HTML it should give or the place and wording of its error, and a
 * last test covers the list of names.
 */
#include "documents/report_engine/report_template.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// Parses and fills in one step. A body that does not parse is recorded with ADD_FAILURE, since the
// ASSERT macros cannot be used in a function that returns a value.
QString Filled(const QString& body, const ReportParameters& parameters) {
    auto parsed = ReportTemplate::parse(body);
    if (auto* error = std::get_if<ReportTemplate::Error>(&parsed)) {
        ADD_FAILURE() << body.toStdString() << ": " << error->what.toStdString();
        return {};
    }
    return std::get<ReportTemplate>(parsed).fill(parameters);
}

TEST(ReportTemplateTest, FillsParametersAsEscapedTextWithTheirLineBreaks) {
    struct Case {
        QString body;
        ReportParameters parameters;
        QString expected;
    };
    // In the nested cases the outer section decides first: with only A set the brackets remain,
    // and with only B set nothing is printed, although B has a value.
    const Case cases[] = {
        {"<p>Dear {{X}}:</p>", {{"X", "Mr. Ray O'Neil"}}, "<p>Dear Mr. Ray O&#39;Neil:</p>"},
        // A value is text, never markup: a name like this cannot change the letter.
        {"<td>{{adr1}}</td>",
         {{"adr1", "<b>Apt 4</b> & \"Co\""}},
         "<td>&lt;b&gt;Apt 4&lt;/b&gt; &amp; &quot;Co&quot;</td>"},
        {"{{addtext}}", {{"addtext", "one\r\ntwo\nthree\rfour\r\n"}},
         "one<br/>two<br/>three<br/>four<br/>"},
        // Never set: empty. Set twice: the later value.
        {"[{{siteadr3}}]", {}, "[]"},
        {"{{INR}}", {{"INR", "2.1"}, {"INR", "2.4"}}, "2.4"},
        {"{{ Dose }}", {{"Dose", "5 mg"}}, "5 mg"},
        {"{{inr}}", {{"INR", "2.4"}}, ""},
        // A section shows only for a value with more than blanks; sections nest.
        {"a{{#TollFree}} or {{TollFree}}{{/TollFree}}.", {{"TollFree", "1-800"}}, "a or 1-800."},
        {"a{{#TollFree}} or {{TollFree}}{{/TollFree}}.", {{"TollFree", "  "}}, "a."},
        {"{{#A}}[{{#B}}{{B}}{{/B}}]{{/A}}", {{"A", "x"}}, "[]"},
        {"{{#A}}[{{#B}}{{B}}{{/B}}]{{/A}}", {{"B", "y"}}, ""},
        {QString::fromUtf8("{{SUNT}} \u00bd {{MNote}}"),
         {{"SUNT", QString::fromUtf8("1\u00bd")}, {"MNote", QString::fromUtf8("you\u2019ve")}},
         QString::fromUtf8("1\u00bd \u00bd you\u2019ve")},
        {"no placeholders { } }}", {}, "no placeholders { } }}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Filled(c.body, c.parameters), c.expected) << c.body.toStdString();
    }
}

TEST(ReportTemplateTest, ABrokenBodySaysWhereAndWhat) {
    struct Case {
        QString body;
        int line;
        int column;
        QString what;
    };
    // In the first case the line break is at index 3 and "{{" at index 11, so the column is 11 - 4
    // + 1 = 8. In the last, two tags of six characters come before the wrong closing tag, hence
    // column 13.
    const Case cases[] = {
        {"<p>\n  Dear {{X:</p>", 2, 8, "is not closed"},
        {"{{}}", 1, 1, "does not name a parameter"},
        {"{{Heading 1}}", 1, 1, "does not name a parameter"},
        {"x\n\n{{#INR}}{{INR}}", 3, 1, "\"{{#INR}}\" is not closed with \"{{/INR}}\""},
        {"{{/INR}}", 1, 1, "closes no section"},
        {"{{#A}}{{#B}}{{/A}}{{/B}}", 1, 13, "where \"{{/B}}\" was expected"},
    };
    for (const Case& c : cases) {
        const auto parsed = ReportTemplate::parse(c.body);
        // Gives null when the body parsed after all, so the assertion stops before the error is
        // read.
        const auto* error = std::get_if<ReportTemplate::Error>(&parsed);
        ASSERT_NE(error, nullptr) << c.body.toStdString();
        EXPECT_EQ(error->line, c.line) << c.body.toStdString();
        EXPECT_EQ(error->column, c.column) << c.body.toStdString();
        EXPECT_TRUE(error->what.contains(c.what)) << error->what.toStdString();
    }
}

TEST(ReportTemplateTest, NamesEachParameterOnceInOrder) {
    // B is named only by its section tag and still counts; the second A, inside that section, is
    // dropped.
    const auto parsed = ReportTemplate::parse("{{A}}{{#B}}{{C}}{{A}}{{/B}}{{D}}");
    ASSERT_TRUE(std::holds_alternative<ReportTemplate>(parsed));
    EXPECT_EQ(std::get<ReportTemplate>(parsed).parameterNames(),
              QStringList({"A", "B", "C", "D"}));
}

} // namespace
} // namespace tolvane
