#pragma once

#include "report_template.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <variant>

// A report project file (".rav"): a small XML document holding named reports. Parsed from its
// bytes, no I/O.
//
//   <reportProject>
//     <style>CSS for every report</style>                      (optional)
//     <report name="VComp" title="Completed Visit Letter">
//       <page size="Letter" orientation="portrait" margins="18 20 16 20"/>   (optional)
//       <style>CSS for this report</style>                     (optional)
//       <body><![CDATA[ HTML with {{Param}} placeholders ]]></body>
//     </report>
//   </reportProject>
//
// Margins are millimetres, top right bottom left. The file is UTF-8 unless its declaration
// names windows-1252.
namespace tolvane {

// The largest project file read; a letter layout is a few kilobytes.
inline constexpr qint64 kMaxReportProjectBytes = 1024 * 1024;

struct ReportPage {
    QPageSize::PageSizeId size = QPageSize::Letter;
    bool landscape = false;
    QMarginsF marginsMm{20, 18, 20, 16}; // left, top, right, bottom
};

// One report of a project: what it prints and on which page.
struct ReportLayout {
    QString name;
    QString title; // for the windows and the suggested file name; the name when not given
    ReportPage page;
    QString style; // the project's style, then the report's own
    ReportTemplate body;
};

struct ReportProjectFile {
    QList<ReportLayout> reports;

    const ReportLayout* find(const QString& name) const;
    QStringList names() const;
};

// Where and why a project file cannot be used.
struct ReportFileError {
    int line = 0; // from 1; 0 when the file as a whole is wrong
    QString what;
    // "line 12: ..." or the text alone.
    QString text() const;
};

std::variant<ReportProjectFile, ReportFileError> ParseReportProject(const QByteArray& bytes);

} // namespace tolvane
