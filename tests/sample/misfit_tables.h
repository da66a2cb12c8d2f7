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

}  // namespace misfittest
