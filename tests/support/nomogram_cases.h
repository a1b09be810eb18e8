#pragma once

#include <string>
#include <vector>

// Nomogram tables and whether each is one the clinic may use: the server refuses to store a bad
// one and the client refuses to suggest from one. The server's and the client's tests both read
// this one table, so the two cannot drift apart. Plain C++: the server's tests have no Qt.
// Fields: lower edge ^ upper edge ^ lowest change % ^ highest change % ^ fewest doses held ^
// most doses held ^ advice.
namespace tolvane::testing {

// The demo site's table, as a site administrator writes it: for a goal of 2.0-3.0, below 1.5,
// 1.5-1.9, in goal, 3.1-3.9, 4.0-4.9, 5.0-8.9 and 9 or more.
inline const std::vector<std::string> kExampleNomogramRows = {
    "^L-0.5^10^20^0^0^Recheck the INR in 1 week.",
    "L-0.5^L^5^10^0^0^Recheck the INR in 1-2 weeks.",
    "L^H^0^0^0^0^Recheck the INR as scheduled.",
    "H^H+1^-10^-5^0^0^Recheck the INR in 1-2 weeks.",
    "H+1^H+2^-10^-10^0^1^Recheck the INR in 1 week.",
    "H+2^H+6^-15^-10^1^2^Consider vitamin K by the clinic's protocol; recheck the INR in 2-3 days.",
    "H+6^^^^all^all^Contact the provider today.",
};

struct NomogramTableCase {
    const char* name;
    std::vector<std::string> rows;
    // 0: the table may be used; a row number (from 1): that row is refused; -1: the table as a
    // whole is refused (no goal row).
    int refusedRow;
};

inline const std::vector<NomogramTableCase> kNomogramTableCases = {
    {"the example", kExampleNomogramRows, 0},
    {"the fewest rows", {"^L^5^10^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."}, 0},
    {"blanks around the fields",
     {" ^ L ^ 5 ^ 10 ^ 0 ^ 0 ^ Raise. ", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^ALL^Lower."},
     0},
    {"a change across zero and decimals",
     {"^L-0.25^-5^7.5^0^0^Either way.", "L-0.25^L^0^0^0^0^Keep.", "L^H^0^0^0^0^Keep.",
      "H^^^^all^all^Call."},
     0},
    {"six fields", {"^L^5^10^0^0^Raise.", "L^H^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."}, 2},
    {"eight fields", {"^L^5^10^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower.^x"}, 3},
    {"an edge that is no bound", {"^X-1^5^10^0^0^Raise.", "X-1^L^0^0^0^0^Keep."}, 1},
    {"a lower-case bound",
     {"^l-0.5^5^10^0^0^Raise.", "l-0.5^L^1^2^0^0^Raise.", "L^H^0^0^0^0^Keep.",
      "H^^-10^-5^0^0^Lower."},
     1},
    {"an edge far from the goal",
     {"^L-25^5^10^0^0^Raise.", "L-25^L^1^2^0^0^Raise.", "L^H^0^0^0^0^Keep.",
      "H^^-10^-5^0^0^Lower."},
     1},
    {"a change that is no number",
     {"^L^ten^20^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."},
     1},
    {"a change beyond 100 %",
     {"^L^5^150^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."},
     1},
    {"a change given high to low",
     {"^L^20^10^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."},
     1},
    {"one end of a change", {"^L^5^^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."}, 1},
    {"eight doses held", {"^L^5^10^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^8^Lower."}, 3},
    {"more held at least than at most",
     {"^L^5^10^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^-10^-5^2^1^Lower."},
     3},
    {"no advice", {"^L^5^10^0^0^ ", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."}, 1},
    {"a first row with a lower edge",
     {"L-1^L^5^10^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."},
     1},
    {"a last row with an upper edge",
     {"^L^5^10^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^H+9^-10^-5^0^0^Lower."},
     3},
    {"a gap between rows",
     {"^L-0.5^5^10^0^0^Raise.", "L-0.4^L^1^2^0^0^Raise.", "L^H^0^0^0^0^Keep.",
      "H^^-10^-5^0^0^Lower."},
     2},
    {"a row below the goal set against H",
     {"^L-0.5^5^10^0^0^Raise.", "L-0.5^H-1^1^2^0^0^Raise.", "H-1^H^0^0^0^0^Keep.",
      "H^^-10^-5^0^0^Lower."},
     2},
    {"a row above the goal set against L",
     {"^L^5^10^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^L+2^-10^-5^0^0^Lower.",
      "L+2^^-20^-10^0^0^Lower."},
     3},
    {"a row narrower than 0.1",
     {"^L-0.55^5^10^0^0^Raise.", "L-0.55^L-0.5^1^2^0^0^Raise.", "L-0.5^L^1^2^0^0^Raise.",
      "L^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."},
     2},
    {"a middle row without its lower edge",
     {"^L^5^10^0^0^Raise.", "^H^0^0^0^0^Keep.", "H^^-10^-5^0^0^Lower."},
     2},
    {"no goal row", {"^L^5^10^0^0^Raise.", "L^L+0.5^0^0^0^0^Keep.", "L+0.5^^-10^-5^0^0^Lower."}, 2},
    {"no row for the goal at all", {"^L^5^10^0^0^Raise.", "L^^-10^-5^0^0^Lower."}, -1},
};

} // namespace tolvane::testing
