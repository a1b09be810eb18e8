/*
 * Reads a clinic's dose table from text, checks it, and moves it to and from the database. Each
 * line is split into trimmed fields and checked alone; then the table is checked as a whole, since
 * gaps and overlaps show only between neighbouring rows. The row texts are kept for storage and
 * messages, while a parallel list holds the parsed edges and line numbers that the table rules
 * compare. Parsing gives either rows or a problem, not both. The storing functions do no checking
 * of their own, so rows should pass the parser first.
 */
#include "store/nomogram.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace tolvane::server {

namespace {

constexpr std::size_t kRowFields = 7;
constexpr int kMostDosesHeld = 7;
// One above the largest count, so that "all" sorts after 7: "7" to "all" is a valid range, and
// "all" to "7" is refused.
constexpr int kHoldAll = kMostDosesHeld + 1;
constexpr double kFurthestOffset = 20;
constexpr double kNarrowestRow = 0.1;
// Absorbs binary rounding: L-0.5 to L-0.4 comes out as slightly less than 0.1 and must still pass
// as wide enough.
constexpr double kTolerance = 1e-9;

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Empty fields are kept, also at the end: "L^" gives "L" and "". A line without a separator gives
// one field, so the result is not empty.
std::vector<std::string> fields(std::string_view line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find('^', start);
        out.push_back(
            trimmed(line.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) {
            return out;
        }
        start = end + 1;
    }
}

// Digits with at most intDigits before and fracDigits after one ".", no sign.
std::optional<double> plainNumber(std::string_view text, std::size_t intDigits,
                                  std::size_t fracDigits) {
    // Without a dot, the position is npos and the whole text becomes the integer part.
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Digits are needed on both sides of a dot, so ".5" and "5." are refused, as are signs and
    // exponents. The digit limits also keep the value small.
    if (whole.empty() || whole.size() > intDigits || !digits(whole) ||
        (dot != std::string_view::npos && (fraction.empty() || fraction.size() > fracDigits)) ||
        !digits(fraction)) {
        return std::nullopt;
    }
    double value = 0;
    // The text is known to be a plain decimal here, so the conversion cannot fail. It does not
    // depend on the locale's decimal sign.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A point relative to the patient's goal range: the bound letter picks its lower or upper end, and
// the offset is added to that end. For a goal of 2 to 3, L-0.5 is 1.5 and H+1 is 4.
struct Edge {
    char bound = 'L';
    double offset = 0;
    // Values are compared, not spellings, so "L-0.5" and "L-0.50" meet without a gap.
    bool operator==(const Edge& other) const {
        return bound == other.bound && offset == other.offset;
    }
};

std::string edgeText(const std::optional<Edge>& edge, const std::string& written) {
    return edge ? written : "(none)";
}

// Fills edge from text (nothing when it is empty); the problem when it cannot be read.
std::string readEdge(const std::string& text, const char* which, std::optional<Edge>& edge) {
    // An empty text is valid here and leaves the edge open; whether a row may have an open edge
    // depends on its place in the table.
    edge.reset();
    if (text.empty()) {
        return {};
    }
    const std::string problem = "the " + std::string(which) + " edge \"" + text +
                                "\" is not L or H with an offset such as L-0.5 or H+1";
    if (text[0] != 'L' && text[0] != 'H') {
        return problem;
    }
    Edge e{text[0], 0};
    if (text.size() > 1) {
        // A sign is required after the letter and a number after the sign: "L" alone means offset
        // 0, while "L5" and "L-" are refused. The number is read unsigned and the sign is put back
        // below.
        const auto offset = text.size() > 2 && (text[1] == '+' || text[1] == '-')
                                ? plainNumber(std::string_view(text).substr(2), 2, 2)
                                : std::nullopt;
        if (!offset) {
            return problem;
        }
        e.offset = text[1] == '-' ? -*offset : *offset;
    }
    // Two integer digits let values up to 99.99 through the reader, so the real limit is tested
    // here.
    if (std::abs(e.offset) > kFurthestOffset) {
        return "the " + std::string(which) + " edge \"" + text +
               "\" lies more than 20 from the goal";
    }
    edge = e;
    return {};
}

std::string readPercent(const std::string& text, double& value) {
    // The sign is cut off because the number reader takes none; "+15" and "15" give the same
    // value.
    const bool signed_ = !text.empty() && (text[0] == '+' || text[0] == '-');
    const auto number = plainNumber(std::string_view(text).substr(signed_ ? 1 : 0), 3, 2);
    if (!number) {
        return "the dose change \"" + text + "\" is not a percentage such as -10 or 15";
    }
    value = text[0] == '-' ? -*number : *number;
    if (value < -100 || value > 100) {
        return "the dose change " + text + " lies outside -100 to 100";
    }
    return {};
}

// Takes the text by reference because any spelling of "all" is rewritten in lower case, the form
// that is stored and sent.
std::string readHold(std::string& text, int& value) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "all") {
        text = "all";
        value = kHoldAll;
        return {};
    }
    if (text.size() != 1 || text[0] < '0' || text[0] > '0' + kMostDosesHeld) {
        return "the doses to hold \"" + text + "\" are not 0 to 7 or all";
    }
    value = text[0] - '0';
    return {};
}

// Both ends of a range, read alike: the problem of the first that cannot be read.
template <typename T, typename Reader>
std::string readEnds(std::string& first, std::string& second, T& a, T& b, Reader read) {
    // Stops at the first bad end, so the message names the lower one when both are wrong.
    if (std::string problem = read(first, a); !problem.empty()) {
        return problem;
    }
    return read(second, b);
}

// What the table rules need of a row beyond its texts.
struct Checked {
    std::optional<Edge> from;
    std::optional<Edge> to;
    std::size_t line = 0;
    // The goal row runs exactly from L to H. Any other mix of L and H edges is left for the side
    // rule to refuse.
    bool goalRow() const { return from && to && *from == Edge{'L', 0} && *to == Edge{'H', 0}; }
};

std::string readRow(std::string_view line, NomogramRow& row, Checked& checked) {
    std::vector<std::string> f = fields(line);
    // The separator cannot be escaped, so an advice text containing "^" gives too many fields and
    // is refused here.
    if (f.size() != kRowFields) {
        return "has " + std::to_string(f.size()) + " fields, not 7";
    }
    row = {f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
    if (auto p = readEdge(row.from, "lower", checked.from); !p.empty()) {
        return p;
    }
    if (auto p = readEdge(row.to, "upper", checked.to); !p.empty()) {
        return p;
    }
    // Both ends empty means that the row gives no dose change; one end alone is an error.
    if (!row.changeLowest.empty() || !row.changeHighest.empty()) {
        if (row.changeLowest.empty() || row.changeHighest.empty()) {
            return "gives only one end of the dose change";
        }
        double lowest = 0;
        double highest = 0;
        if (auto p = readEnds(row.changeLowest, row.changeHighest, lowest, highest, readPercent);
            !p.empty()) {
            return p;
        }
        // The comparison is signed: -10 to -5 is in order, and -5 to -10 is refused.
        if (lowest > highest) {
            return "the dose change runs from " + row.changeLowest + " down to " +
                   row.changeHighest + "; give the lower end first";
        }
    }
    int fewest = 0;
    int most = 0;
    if (auto p = readEnds(row.holdFewest, row.holdMost, fewest, most, readHold); !p.empty()) {
        return p;
    }
    if (fewest > most) {
        return "holds at least " + row.holdFewest + " but at most " + row.holdMost + " doses";
    }
    if (row.advice.empty()) {
        return "has no advice text";
    }
    if (row.advice.size() > kLongestNomogramAdvice) {
        return "has an advice text longer than 240 characters";
    }
    for (const char c : row.advice) {
        // The cast keeps bytes from 128 up, as in UTF-8 text, from counting as negative and so as
        // control characters. A tab inside the text is refused.
        if (static_cast<unsigned char>(c) < 32) {
            return "has a control character in its advice text";
        }
    }
    return {};
}

// The rules that make the rows cover every INR once for any goal (see the client's reading).
std::string tableProblem(const std::vector<NomogramRow>& rows, const std::vector<Checked>& c) {
    // Row indexes differ from file lines when comments or blank lines are skipped, so messages use
    // the stored line number.
    const auto at = [&](std::size_t i, const std::string& text) {
        return "line " + std::to_string(c[i].line) + ": " + text;
    };
    if (rows.size() > kMostNomogramRows) {
        // With more than 20 rows, index 20 exists and is the first row over the limit.
        return at(kMostNomogramRows,
                  "the table has " + std::to_string(rows.size()) + " rows; at most 20");
    }
    bool goalSeen = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == rows.size();
        // The open-edge rules come first, so the comparison of neighbours below works on two edges
        // that are present. They also mean that a valid table has at least three rows, as the goal
        // row needs both edges.
        if (first && c[i].from) {
            return at(i, "the first row starts at " + rows[i].from +
                             "; leave its lower edge empty so that it covers every lower INR");
        }
        if (last && c[i].to) {
            return at(i, "the last row ends at " + rows[i].to +
                             "; leave its upper edge empty so that it covers every higher INR");
        }
        if (!first && !c[i].from) {
            return at(i, "only the first row may leave its lower edge empty");
        }
        if (!last && !c[i].to) {
            return at(i, "only the last row may leave its upper edge empty");
        }
        // A row must start exactly where the row above ends, which excludes gaps and overlaps. It
        // also refuses a second goal row, since one would start at L after a row ending at H.
        if (!first && !(c[i].from == c[i - 1].to)) {
            return at(i, "starts at " + edgeText(c[i].from, rows[i].from) +
                             ", but the row above ends at " +
                             edgeText(c[i - 1].to, rows[i - 1].to));
        }
        if (c[i].goalRow()) {
            goalSeen = true;
            continue;
        }
        // Rows before the goal row must stay on the L side and rows after it on the H side. An
        // edge on the wrong side could cross another edge when a patient's goal is narrow or wide.
        const char side = goalSeen ? 'H' : 'L';
        for (const auto& [edge, text] :
             {std::pair{c[i].from, rows[i].from}, std::pair{c[i].to, rows[i].to}}) {
            if (edge && (edge->bound != side || (goalSeen ? edge->offset < 0 : edge->offset > 0))) {
                return at(i, goalSeen ? "lies above the goal row, so its edges are H with an "
                                        "offset of 0 or more, not " +
                                            text
                                      : "lies below the goal row, so its edges are L with an "
                                        "offset of 0 or less, not " +
                                            text);
            }
        }
        // Both edges share a letter by now, so the offsets give the width whatever the goal is. A
        // reversed row has a negative width and is refused here too.
        if (c[i].from && c[i].to &&
            c[i].to->offset - c[i].from->offset < kNarrowestRow - kTolerance) {
            return at(i, "runs from " + rows[i].from + " to " + rows[i].to +
                             ", which is narrower than 0.1");
        }
    }
    if (!goalSeen) {
        return "no row runs from L to H, the goal range itself";
    }
    return {};
}

} // namespace

NomogramFile parseNomogram(std::string_view text) {
    NomogramFile file;
    if (text.size() > kLargestNomogramFile) {
        file.problem = "the file is larger than 64 KiB; a table has at most 20 rows";
        return file;
    }
    std::vector<Checked> checked;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // The end is included, so a final line feed leads to one more, empty line, which is skipped.
    // After the last line the start is set past the end, which stops the loop.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNumber;
        // In a file with CRLF line ends, the carriage return would otherwise stay at the end of
        // the advice and be refused as a control character.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string content = trimmed(line);
        // The test uses the trimmed line, so an indented "#" also starts a comment. Skipped lines
        // have already been counted.
        if (content.empty() || content[0] == '#') {
            continue;
        }
        NomogramRow row;
        Checked c;
        c.line = lineNumber;
        if (const std::string problem = readRow(line, row, c); !problem.empty()) {
            file.problem = "line " + std::to_string(lineNumber) + ": " + problem;
            file.rows.clear();
            return file;
        }
        // Both lists grow together; the table rules rely on equal indexes meaning the same row.
        file.rows.push_back(std::move(row));
        checked.push_back(c);
    }
    if (file.rows.empty()) {
        file.problem = "the file holds no rows";
        return file;
    }
    file.problem = tableProblem(file.rows, checked);
    if (!file.problem.empty()) {
        // A table that breaks a rule gives no rows, so a caller cannot take part of it by mistake.
        file.rows.clear();
    }
    return file;
}

// Writes the seven fields in the order in which they are read. Parsed fields contain no "^", so
// the line splits back into the same row.
std::string nomogramLine(const NomogramRow& row) {
    return row.from + "^" + row.to + "^" + row.changeLowest + "^" + row.changeHighest + "^" +
           row.holdFewest + "^" + row.holdMost + "^" + row.advice;
}

std::vector<NomogramRow> clinicNomogram(Database& db, std::int64_t clinicId) {
    std::vector<NomogramRow> rows;
    // The sequence carries the meaning of the table, lowest INRs first, and SQL promises no order
    // without the sort.
    auto stmt = db.query("SELECT from_edge, to_edge, change_lowest, change_highest, hold_fewest, "
                         "hold_most, advice FROM nomogram_rows WHERE clinic_id = ? ORDER BY seq",
                         clinicId);
    while (stmt.step()) {
        rows.push_back({stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4),
                        stmt.text(5), stmt.text(6)});
    }
    return rows;
}

void setClinicNomogram(Database& db, std::int64_t clinicId, const std::vector<NomogramRow>& rows) {
    // The old rows must go first, as the new ones reuse the same clinic and sequence keys. Without
    // the caller's transaction, a stop between the statements would leave the clinic with part of
    // a table.
    db.run("DELETE FROM nomogram_rows WHERE clinic_id = ?", clinicId);
    std::int64_t seq = 0;
    for (const NomogramRow& r : rows) {
        // The sequence starts at 1 and follows the order of the given rows.
        db.run("INSERT INTO nomogram_rows(clinic_id, seq, from_edge, to_edge, change_lowest, "
               "change_highest, hold_fewest, hold_most, advice) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               clinicId, ++seq, r.from, r.to, r.changeLowest, r.changeHighest, r.holdFewest,
               r.holdMost, r.advice);
    }
}

} // namespace tolvane::server
