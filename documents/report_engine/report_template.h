#pragma once

#include <QList>
#include <QString>
#include <variant>

// The body of a report: HTML with named parameters. No I/O, no widgets.
//
//   {{Name}}               the parameter's text, HTML-escaped, its line breaks kept
//   {{#Name}} ... {{/Name}} the part between, only when the parameter holds more than blanks
//
// A parameter that was never set is the empty text. Names are letters, digits and "_",
// matched with their letter case.
namespace tolvane {

// One named text parameter of a report.
struct ReportParameter {
    QString name;
    QString value;
    bool operator==(const ReportParameter&) const = default;
};
using ReportParameters = QList<ReportParameter>;

// A body taken apart once, so that a broken one is found when the project opens.
class ReportTemplate {
public:
    // Why a body cannot be used: where (line and column inside the body, from 1) and what.
    struct Error {
        int line = 0;
        int column = 0;
        QString what;
    };

    static std::variant<ReportTemplate, Error> parse(const QString& body);

    // The body with every placeholder filled; a later value of the same name wins.
    QString fill(const ReportParameters& parameters) const;
    // The names the body refers to, each once, in the order they first appear.
    QStringList parameterNames() const;

private:
    struct Node {
        enum class Kind { text, parameter, section } kind = Kind::text;
        QString text; // the text, or the parameter's name
        QList<Node> children;
    };
    QList<Node> m_nodes;

    static void fillNodes(const QList<Node>& nodes, const ReportParameters& parameters,
                          QString& out);
};

// The text as HTML: the five markup characters escaped, each line break (CR LF, LF or CR)
// a <br/>.
QString HtmlText(const QString& text);

} // namespace tolvane
