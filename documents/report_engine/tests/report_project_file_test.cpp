/*
 * Checks how the bytes of a project file become named reports with page, style and body, and how a
 * file that cannot be used is described. Good input is checked through the parsed project and by
 * filling its bodies, which also runs the template parser. Bad input goes through a table of cases
 * that pins down the line and part of the message.
 */
#include "documents/report_engine/report_project_file.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// The first report sets every option; the second has only a body, written with entities instead of
// CDATA, so it shows the defaults.
const char* const kProject = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- two reports and a shared style -->
<reportProject>
  <style>p { margin: 0; }</style>
  <report name="VComp" title="Completed Visit Letter">
    <page size="A4" orientation="landscape" margins="10 12 14 16"/>
    <style>td { padding: 2px; }</style>
    <body><![CDATA[<p>Dear {{X}}:</p>]]></body>
  </report>
  <report name="rptNoShow">
    <body>&lt;p&gt;{{MAppt}}&lt;/p&gt;</body>
  </report>
</reportProject>
)";

TEST(ReportProjectFileTest, ReadsNamedReportsWithTheirPagesAndStyles) {
    const auto parsed = ParseReportProject(kProject);
    // The streamed message is evaluated only on failure, when the variant does hold the error;
    // std::get would throw otherwise.
    ASSERT_TRUE(std::holds_alternative<ReportProjectFile>(parsed))
        << std::get<ReportFileError>(parsed).text().toStdString();
    const auto& project = std::get<ReportProjectFile>(parsed);
    EXPECT_EQ(project.names(), QStringList({"VComp", "rptNoShow"}));

    const ReportLayout* letter = project.find("VComp");
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->title, "Completed Visit Letter");
    EXPECT_EQ(letter->page.size, QPageSize::A4);
    EXPECT_TRUE(letter->page.landscape);
    // The file gives margins as top, right, bottom, left, while QMarginsF takes left, top, right,
    // bottom, so "10 12 14 16" becomes (16, 10, 12, 14).
    EXPECT_EQ(letter->page.marginsMm, QMarginsF(16, 10, 12, 14));
    // The shared style comes first, so that a report's own rules can override it.
    EXPECT_EQ(letter->style, "p { margin: 0; }td { padding: 2px; }");
    EXPECT_EQ(letter->body.fill({{"X", "Ms. Ana Ruiz"}}), "<p>Dear Ms. Ana Ruiz:</p>");

    const ReportLayout* noShow = project.find("rptNoShow");
    ASSERT_NE(noShow, nullptr);
    // Without a title attribute, the report's name serves as its title.
    EXPECT_EQ(noShow->title, "rptNoShow");
    EXPECT_EQ(noShow->page.size, QPageSize::Letter);
    EXPECT_FALSE(noShow->page.landscape);
    EXPECT_EQ(noShow->body.fill({{"MAppt", "May 1"}}), "<p>May 1</p>");
    // Report names are matched with their letter case.
    EXPECT_EQ(project.find("vcomp"), nullptr);
}

TEST(ReportProjectFileTest, ReadsAFileDeclaredInTheWindowsCodePage) {
    // "caf\xe9" and a right single quotation mark (0x92), as a site's editor may save them.
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                             "<reportProject><report name=\"R\"><body>"
                             "caf\xe9 you\x92ve {{X}}</body></report></reportProject>";
    const auto parsed = ParseReportProject(bytes);
    ASSERT_TRUE(std::holds_alternative<ReportProjectFile>(parsed))
        << std::get<ReportFileError>(parsed).text().toStdString();
    // X is not set, so the text ends with the blank before the placeholder.
    EXPECT_EQ(std::get<ReportProjectFile>(parsed).reports.first().body.fill({}),
              QString::fromUtf8("caf\u00e9 you\u2019ve "));
}

TEST(ReportProjectFileTest, ABrokenFileSaysWhereAndWhat) {
    struct Case {
        QByteArray bytes;
        int line;
        QString what;
    };
    const Case cases[] = {
        {"", 0, "empty"},
        {"not xml at all", 1, ""},
        {"<html><body/></html>", 1, "not a report project file"},
        {"<reportProject/>", 0, "holds no report"},
        {"<reportProject><report name=\"A\"><body>x</body></report>\n<report "
         "name=\"A\"><body>y</body></report></reportProject>",
         2, "two reports are named \"A\""},
        {"<reportProject><report><body>x</body></report></reportProject>", 1, "has no name"},
        {"<reportProject>\n<report name=\"A\"></report></reportProject>", 2, "has no <body>"},
        {"<reportProject><report name=\"A\"><body>  </body></report></reportProject>", 1,
         "empty body"},
        {"<reportProject><report name=\"A\"><body><p>x</p></body></report></reportProject>", 1,
         "CDATA"},
        {"<reportProject><report name=\"A\"><page size=\"B5\"/><body>x</body></report>"
         "</reportProject>",
         1, "unknown page size \"B5\""},
        {"<reportProject><report name=\"A\"><page margins=\"10 10\"/><body>x</body></report>"
         "</reportProject>",
         1, "margins"},
        {"<reportProject><report name=\"A\"><page margins=\"10 10 10 900\"/><body>x</body>"
         "</report></reportProject>",
         1, "margins"},
        {"<reportProject><table/></reportProject>", 1, "unexpected element <table>"},
        {"<reportProject><report name=\"A\"><body>x</body></report>", 1, ""},
        // The line of a broken placeholder counts from the start of the file.
        {"<reportProject>\n<report name=\"VComp\">\n<body><![CDATA[\n<p>\n{{#INR}}\n</p>]]>"
         "</body></report></reportProject>",
         5, "report \"VComp\", column 1: \"{{#INR}}\" is not closed"},
        {QByteArray(kMaxReportProjectBytes + 1, ' '), 0, "larger than"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseReportProject(c.bytes);
        const auto* error = std::get_if<ReportFileError>(&parsed);
        ASSERT_NE(error, nullptr) << c.bytes.left(120).toStdString();
        EXPECT_EQ(error->line, c.line) << c.bytes.left(120).toStdString();
        // An empty expected text matches any message; those cases leave the wording open.
        EXPECT_TRUE(error->what.contains(c.what))
            << c.bytes.left(120).toStdString() << " -> " << error->what.toStdString();
        // Makes sure that even the cases with no expected wording give some message.
        EXPECT_FALSE(error->what.isEmpty());
    }
}

} // namespace
} // namespace tolvane
