/*
 * Turns a report body into a tree of text, parameter and section nodes, then writes that tree out
 * as HTML for a given list of parameters. Parsing is a single pass from left to right that keeps a
 * stack of open sections, and it stops at the first mistake with its line and column. Filling and
 * listing names both walk the finished tree recursively and leave it unchanged, so one parsed
 * template can be filled many times. Values are escaped on the way out, while the body's own text
 * is copied as it stands.
 */
#include "report_template.h"

#include <QStringView>
#include <algorithm>
#include <functional>

namespace tolvane {

namespace {

// Tests one UTF-16 unit at a time, so a letter stored as a surrogate pair is not accepted in a
// name.
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Line and column (from 1) of position pos.
ReportTemplate::Error ErrorAt(const QString& body, qsizetype pos, const QString& what) {
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < pos && i < body.size(); ++i) {
        if (body[i] == QLatin1Char('\n')) {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, static_cast<int>(pos - lineStart + 1), what};
}

const ReportParameter* Find(const ReportParameters& parameters, const QString& name) {
    const ReportParameter* found = nullptr;
    // The loop runs to the end instead of stopping at the first match; that is what makes a later
    // value win. The pointer refers into the caller's list and is null when the name is absent.
    for (const ReportParameter& p : parameters) {
        if (p.name == name) {
            found = &p;
        }
    }
    return found;
}

// An absent name and an empty value give the same result, so neither prints anything nor opens a
// section.
QString ValueOf(const ReportParameters& parameters, const QString& name) {
    const ReportParameter* p = Find(parameters, name);
    return p ? p->value : QString();
}

} // namespace

QString HtmlText(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '\r':
            // Skips the LF of a CR LF pair, which would otherwise give two breaks for one line
            // end.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
            out += QLatin1String("<br/>");
            break;
        case '\n': out += QLatin1String("<br/>"); break;
        default: out += c;
        }
    }
    return out;
}

std::variant<ReportTemplate, ReportTemplate::Error> ReportTemplate::parse(const QString& body) {
    ReportTemplate result;
    // The open sections, innermost last, with where each began.
    struct Open {
        Node node;
        qsizetype at;
    };
    QList<Open> open;
    // Looks up the list on each call, because the innermost open section changes as tags are read.
    auto current = [&]() -> QList<Node>& {
        return open.isEmpty() ? result.m_nodes : open.last().node.children;
    };

    qsizetype pos = 0;
    while (pos < body.size()) {
        const qsizetype start = body.indexOf(QLatin1String("{{"), pos);
        // Only "{{" ends a run of text, so a stray "}}" outside a placeholder stays in the text.
        const qsizetype textEnd = start < 0 ? body.size() : start;
        if (textEnd > pos) {
            current().append({Node::Kind::text, body.mid(pos, textEnd - pos), {}});
        }
        if (start < 0) {
            break;
        }
        const qsizetype end = body.indexOf(QLatin1String("}}"), start + 2);
        if (end < 0) {
            return ErrorAt(body, start, QStringLiteral("\"{{\" is not closed with \"}}\""));
        }
        QStringView inside = QStringView(body).mid(start + 2, end - start - 2).trimmed();
        QChar sigil;
        // One leading sigil is taken off and blanks are trimmed again, so "{{# A }}" works, while
        // "{{##A}}" fails the name check.
        if (!inside.isEmpty() &&
            (inside.front() == QLatin1Char('#') || inside.front() == QLatin1Char('/'))) {
            sigil = inside.front();
            inside = inside.mid(1).trimmed();
        }
        const bool nameOk =
            !inside.isEmpty() && std::all_of(inside.begin(), inside.end(), IsNameChar);
        if (!nameOk) {
            return ErrorAt(body, start,
                           QStringLiteral("\"%1\" does not name a parameter")
                               .arg(body.mid(start, end + 2 - start)));
        }
        const QString name = inside.toString();
        if (sigil == QLatin1Char('#')) {
            open.append({{Node::Kind::section, name, {}}, start});
        } else if (sigil == QLatin1Char('/')) {
            if (open.isEmpty() || open.last().node.text != name) {
                return ErrorAt(body, start,
                               open.isEmpty()
                                   ? QStringLiteral("\"{{/%1}}\" closes no section").arg(name)
                                   : QStringLiteral("\"{{/%1}}\" where \"{{/%2}}\" was expected")
                                         .arg(name, open.last().node.text));
            }
            // The section leaves the stack before current() is asked for; otherwise it would be
            // appended to its own children instead of its parent's.
            Node done = open.takeLast().node;
            current().append(std::move(done));
        } else {
            current().append({Node::Kind::parameter, name, {}});
        }
        pos = end + 2;
    }
    // With several sections open, the innermost one is reported, at the place where it began.
    if (!open.isEmpty()) {
        return ErrorAt(body, open.last().at,
                       QStringLiteral("\"{{#%1}}\" is not closed with \"{{/%1}}\"")
                           .arg(open.last().node.text));
    }
    return result;
}

void ReportTemplate::fillNodes(const QList<Node>& nodes, const ReportParameters& parameters,
                               QString& out) {
    for (const Node& node : nodes) {
        switch (node.kind) {
        case Node::Kind::text: out += node.text; break;
        case Node::Kind::parameter: out += HtmlText(ValueOf(parameters, node.text)); break;
        case Node::Kind::section:
            // Trimming only decides whether the section shows; a placeholder inside it still
            // prints the value with its blanks.
            if (!ValueOf(parameters, node.text).trimmed().isEmpty()) {
                fillNodes(node.children, parameters, out);
            }
            break;
        }
    }
}

QString ReportTemplate::fill(const ReportParameters& parameters) const {
    QString out;
    fillNodes(m_nodes, parameters, out);
    return out;
}

QStringList ReportTemplate::parameterNames() const {
    QStringList names;
    // A std::function, because the lambda has to call itself by name. A section's name is added
    // before the names inside it.
    std::function<void(const QList<Node>&)> walk = [&](const QList<Node>& nodes) {
        for (const Node& node : nodes) {
            if (node.kind != Node::Kind::text && !names.contains(node.text)) {
                names.append(node.text);
            }
            walk(node.children);
        }
    };
    walk(m_nodes);
    return names;
}

} // namespace tolvane
