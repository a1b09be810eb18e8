/*
 * Turns the bytes of a report project into a list of report layouts, or into one error with the
 * line it was found on. ParseReportProject makes a single forward pass with one QXmlStreamReader
 * that the helpers share, so each helper must leave the reader where the calling loop expects it.
 * Helpers that fail return nullopt; the reason is in the shared problem text or, for malformed
 * XML, in the reader's own error. Parsing stops at the first error, and no partly read project is
 * returned.
 */
#include "report_project_file.h"

#include "common/cp1252_text.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace tolvane {

namespace {

struct PageSizeName {
    const char* name;
    QPageSize::PageSizeId id;
};
// Names are compared without regard to case. A size added here must also be added to the message
// in ReadPage, which spells the list out.
constexpr PageSizeName kPageSizes[] = {
    {"Letter", QPageSize::Letter},
    {"Legal", QPageSize::Legal},
    {"A4", QPageSize::A4},
    {"A5", QPageSize::A5},
};

// The largest margin taken, so that a mistyped one cannot leave no room to print.
constexpr double kMaxMarginMm = 60;

int LineOf(const QXmlStreamReader& xml) {
    return static_cast<int>(xml.lineNumber());
}

ReportFileError ErrorAt(const QXmlStreamReader& xml, const QString& what) {
    return {LineOf(xml), what};
}

// "windows-1252" named in the XML declaration (the reader itself knows only Unicode and
// Latin-1).
bool DeclaresCp1252(const QByteArray& bytes) {
    // Only the first 200 bytes are searched. Reading them as Latin-1 gives one character for each
    // byte, so the search works before the real encoding is known.
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["'](windows-1252|cp1252)["'])"),
        QRegularExpression::CaseInsensitiveOption);
    return declaration.match(QString::fromLatin1(bytes.left(200))).hasMatch();
}

// Reads attributes only and does not move the reader, so the caller still has to skip the element.
// An attribute left out keeps the default from ReportPage.
std::optional<ReportPage> ReadPage(const QXmlStreamReader& xml, QString& problem) {
    ReportPage page;
    const auto attributes = xml.attributes();
    if (attributes.hasAttribute(QLatin1String("size"))) {
        const QString size = attributes.value(QLatin1String("size")).toString();
        bool known = false;
        for (const PageSizeName& p : kPageSizes) {
            if (size.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
                page.size = p.id;
                known = true;
            }
        }
        if (!known) {
            problem = QStringLiteral("unknown page size \"%1\" (Letter, Legal, A4 or A5)").arg(size);
            return std::nullopt;
        }
    }
    // A missing and an empty orientation look alike here and both mean portrait, while an empty
    // size above is an error.
    const QString orientation = attributes.value(QLatin1String("orientation")).toString();
    if (orientation.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0) {
        page.landscape = true;
    } else if (!orientation.isEmpty() &&
               orientation.compare(QLatin1String("portrait"), Qt::CaseInsensitive) != 0) {
        problem = QStringLiteral("unknown orientation \"%1\" (portrait or landscape)")
                      .arg(orientation);
        return std::nullopt;
    }
    if (attributes.hasAttribute(QLatin1String("margins"))) {
        const QStringList parts = attributes.value(QLatin1String("margins"))
                                      .toString()
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A bad number empties the list, so that "18 20 x 20" and a wrong count such as "18 20"
        // both end at the test for four values.
        QList<double> mm;
        for (const QString& part : parts) {
            bool ok = false;
            const double value = part.toDouble(&ok);
            if (!ok || value < 0 || value > kMaxMarginMm) {
                mm.clear();
                break;
            }
            mm.append(value);
        }
        if (mm.size() != 4) {
            problem = QStringLiteral("margins must be four numbers of millimetres from 0 to %1 "
                                     "(top right bottom left)")
                          .arg(kMaxMarginMm);
            return std::nullopt;
        }
        // The file gives top, right, bottom, left, but QMarginsF takes left, top, right, bottom:
        // "18 20 16 20" becomes QMarginsF(20, 18, 20, 16).
        page.marginsMm = QMarginsF(mm[3], mm[0], mm[1], mm[2]);
    }
    return page;
}

// The text of an element that holds text only (a CDATA section or plain text).
std::optional<QString> ReadTextElement(QXmlStreamReader& xml, QString& problem) {
    // Taken now, because xml.name() follows the reader and would give the nested element by the
    // time the message is made.
    const QString element = xml.name().toString();
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        // Text can come in several pieces, for example around a comment, so the pieces are joined.
        // An element with no text gives an empty string, not nullopt.
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isEndElement()) {
            // The reader is left on the end tag, from which readNextStartElement() goes on to the
            // next sibling.
            return text;
        } else if (xml.isStartElement()) {
            problem = QStringLiteral("<%1> must hold text only; put its HTML in a CDATA section")
                          .arg(element);
            return std::nullopt;
        }
    }
    return std::nullopt; // the reader's own error says why
}

} // namespace

// Case counts, so "VComp" and "vcomp" are two reports. The pointer leads into the list and holds
// only while the list is unchanged.
const ReportLayout* ReportProjectFile::find(const QString& name) const {
    for (const ReportLayout& r : reports) {
        if (r.name == name) {
            return &r;
        }
    }
    return nullptr;
}

QStringList ReportProjectFile::names() const {
    QStringList out;
    for (const ReportLayout& r : reports) {
        out.append(r.name);
    }
    return out;
}

QString ReportFileError::text() const {
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(what) : what;
}

std::variant<ReportProjectFile, ReportFileError> ParseReportProject(const QByteArray& bytes) {
    if (bytes.size() > kMaxReportProjectBytes) {
        return ReportFileError{0, QStringLiteral("the file is larger than %1 KB").arg(
                                      kMaxReportProjectBytes / 1024)};
    }
    if (bytes.trimmed().isEmpty()) {
        return ReportFileError{0, QStringLiteral("the file is empty")};
    }
    QXmlStreamReader xml;
    if (DeclaresCp1252(bytes)) {
        QString text = FromCp1252(bytes);
        // The reader would refuse a declared encoding it does not know in a text it did not
        // decode itself.
        static const QRegularExpression declaration(QStringLiteral(R"(^\s*<\?xml[^>]*\?>)"));
        text.remove(declaration);
        xml.addData(text);
    } else {
        xml.addData(bytes);
    }

    ReportProjectFile project;
    QString projectStyle;
    QString problem;
    if (!xml.readNextStartElement()) {
        return ErrorAt(xml, xml.hasError() ? xml.errorString()
                                           : QStringLiteral("the file holds no XML element"));
    }
    if (xml.name() != QLatin1String("reportProject")) {
        return ErrorAt(xml, QStringLiteral("this is not a report project file (its first "
                                           "element is <%1>, not <reportProject>)")
                                .arg(xml.name().toString()));
    }
    // readNextStartElement() returns false at the parent's end tag but also on an error, so the
    // end of the loop alone does not mean success; the checks after it decide.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("style")) {
            const auto style = ReadTextElement(xml, problem);
            if (!style) {
                break;
            }
            // Kept apart until the whole file is read, since a project style may also stand after
            // the reports it applies to.
            projectStyle += *style;
            continue;
        }
        if (xml.name() != QLatin1String("report")) {
            return ErrorAt(xml, QStringLiteral("unexpected element <%1> (a project holds "
                                               "<style> and <report> elements)")
                                    .arg(xml.name().toString()));
        }
        // Noted now because the reader will be at the report's end tag when a missing body is
        // noticed.
        const int reportLine = LineOf(xml);
        ReportLayout report;
        // A name that is missing or only spaces is empty after trimmed() and is refused below,
        // while an empty title falls back to the name.
        report.name = xml.attributes().value(QLatin1String("name")).toString().trimmed();
        report.title = xml.attributes().value(QLatin1String("title")).toString().trimmed();
        if (report.name.isEmpty()) {
            return ErrorAt(xml, QStringLiteral("a <report> has no name"));
        }
        if (project.find(report.name)) {
            return ErrorAt(xml, QStringLiteral("two reports are named \"%1\"").arg(report.name));
        }
        if (report.title.isEmpty()) {
            report.title = report.name;
        }
        QString ownStyle;
        bool hasBody = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("page")) {
                const auto page = ReadPage(xml, problem);
                if (!page) {
                    return ErrorAt(xml, QStringLiteral("report \"%1\": %2").arg(report.name, problem));
                }
                report.page = *page;
                // ReadPage leaves the reader on the start tag. Without the skip, the next
                // readNextStartElement() would stop at the page's end tag and end this loop as if
                // the report were finished.
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("style")) {
                const auto style = ReadTextElement(xml, problem);
                if (!style) {
                    break;
                }
                ownStyle += *style;
            } else if (xml.name() == QLatin1String("body")) {
                // Lines of the body are counted from the line where its text begins.
                const auto body = ReadTextElement(xml, problem);
                if (!body) {
                    break;
                }
                const int bodyFirstLine =
                    LineOf(xml) - static_cast<int>(body->count(QLatin1Char('\n')));
                auto parsed = ReportTemplate::parse(*body);
                if (const auto* error = std::get_if<ReportTemplate::Error>(&parsed)) {
                    return ReportFileError{bodyFirstLine + error->line - 1,
                                           QStringLiteral("report \"%1\", column %2: %3")
                                               .arg(report.name)
                                               .arg(error->column)
                                               .arg(error->what)};
                }
                if (body->trimmed().isEmpty()) {
                    return ErrorAt(xml,
                                   QStringLiteral("report \"%1\" has an empty body").arg(report.name));
                }
                report.body = std::get<ReportTemplate>(std::move(parsed));
                hasBody = true;
            } else {
                return ErrorAt(xml, QStringLiteral("unexpected element <%1> in report \"%2\"")
                                        .arg(xml.name().toString(), report.name));
            }
        }
        // A break above leaves only the inner loop. This test must come before the one for a
        // missing body, or broken XML would be reported as a report without a body.
        if (!problem.isEmpty() || xml.hasError()) {
            break;
        }
        if (!hasBody) {
            return ReportFileError{reportLine,
                                   QStringLiteral("report \"%1\" has no <body>").arg(report.name)};
        }
        report.style = ownStyle;
        project.reports.append(std::move(report));
    }
    // The reader still stands at the nested element that caused the problem, so ErrorAt gives its
    // line.
    if (!problem.isEmpty()) {
        return ErrorAt(xml, problem);
    }
    if (xml.hasError()) {
        return ErrorAt(xml, xml.errorString());
    }
    // Anything after the root element.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.hasError()) {
            return ErrorAt(xml, xml.errorString());
        }
    }
    if (project.reports.isEmpty()) {
        return ReportFileError{0, QStringLiteral("the file holds no report")};
    }
    for (ReportLayout& report : project.reports) {
        // The project's style goes in front, so that the report's own rules come later and can
        // override equally specific ones.
        report.style.prepend(projectStyle);
    }
    return project;
}

} // namespace tolvane
