// Fixed-width tables whose accepted layout does not fit some lines, and the notice that
// names them, for the engine's tests and the windows' tests alike.
#pragma once
#include <cstdio>
#include <string>

namespace misfittest {

// Pedigrees P01 to P40 of four (two founders, their two children) under a header line.
// Every column is right-aligned but Change, a real column written left-aligned: in the
// preview (lines 1 to 20) its values have at most five characters, on lines 152 and 153
// seven (183.486 and -12.875), which reach the column where the header puts Weight.
inline std::string ChangeTable() {
    std::string text = "Ped Id Fa Mo S P Change Weight\n";
    for (int d = 1; d <= 160; ++d) {
        const int member = (d - 1) % 4 + 1;
        const bool child = member > 2;
        char change[16];
        std::snprintf(change, sizeof change, "%.2f", (d % 50) * 0.5 - 5.0);
        const int line = d + 1;
        const char* value = line == 152 ? "183.486" : line == 153 ? "-12.875" : change;
        char row[64];
        std::snprintf(row, sizeof row, "P%02d%3d%3s%3s%2d%2d %-7s%6.1f\n", (d - 1) / 4 + 1, member, child ? "1" : "",
                      child ? "2" : "", member % 2 == 1 ? 1 : 2, 1, value, 50.0 + d % 30);
        text += row;
    }
    return text;
}

inline constexpr const char* kChangeNotice =
    "These lines of the file do not fit the column layout (2):\r\n"
    "line 152: \"183.486\" is cut between columns G and H\r\n"
    "line 153: \"-12.875\" is cut between columns G and H\r\n\r\n"
    "Go back to the column layout? No imports the lines as the columns cut them; Cancel imports nothing.";

// A header and lines 2 to `lines` of a table indented by four spaces, a right-aligned
// Score column last; an editor turned the indentation of line `tabbed` (1-based) into a
// tab, which moves that line's fields three characters left (its Score is -40.556).
inline std::string TabifiedTable(int lines, int tabbed) {
    std::string text = "    Ped  Id    Score\n";
    for (int l = 2; l <= lines; ++l) {
        char row[64];
        std::snprintf(row, sizeof row, "%sP%02d%4d%9s\n", l == tabbed ? "\t" : "    ", l, l, l == tabbed ? "-40.556" : "12.875");
        text += row;
    }
    return text;
}

// A left-aligned Name column and a right-aligned Height column: the longest line (the
// first) has the longest name, so the proposed layout fits every line.
inline constexpr const char* kMixedAlignmentTable =
    "P01   1 M\u00fcller  183.486   78.00\n"
    "P01   2 Lena     12.875   51.25\n"
    "P02   1 Ann     -12.875   48.10\n";

// Pedigree P01 of six with Name, Height, Weight and Note. The proposed layout comes from the
// longest line, the first (its note is long), whose name has four letters: on line 5 it
// cuts "Lönnqvist-Åkerström" after "Lönn", and the rest of the name, with the height 12.5,
// goes into the Height column, which thus becomes text.
inline constexpr const char* kLoennqvistTable =
    "P01  3  1  2 1 1 Lena                  12.875   51.25 remeasured-at-the-clinic\n"
    "P01  1       1 1 Eino                 183.486   78.00 ok\n"
    "P01  2       2 1 Ann                    9.500   48.10 ok\n"
    "P01  4  1  2 2 1 Aino                 -12.875   60.00 ok\n"
    "P01  5  1  2 2 1 L\u00f6nnqvist-\u00c5kerstr\u00f6m     12.5   64.10 ok\n"
    "P01  6  1  2 1 1 Li                    11.000   55.55 ok\n";

inline constexpr const char* kLoennqvistNotice =
    "These lines of the file do not fit the column layout (1):\r\n"
    "line 5: \"L\u00f6nnqvist-\u00c5kerstr\u00f6m\" is cut between columns G and H\r\n\r\n"
    "Go back to the column layout? No imports the lines as the columns cut them; Cancel imports nothing.";

}  // namespace misfittest
