// The words of the question an import puts, before it takes anything, when fields do not fit
// their number columns: the heading with the count, one line a field, then for each kind of
// field named why and what takes it, then the way back. The limits are written out here as a
// user reads them (worked out by hand: single precision has no number between 99999992 and
// the mark 1e8, so from halfway, 99999996, on a number rounds up to the mark).
#pragma once
#include <string>

namespace orv::unfittext {

inline std::string Heading(int count) {
    return "These fields do not fit their columns; nothing has been imported (" + std::to_string(count) + "):\r\n";
}
// Each line ends with "\r\n"; the reasons begin with one, so a blank line stands between.
inline const std::string kNotWholeWhy = "\r\nAn Integer column holds whole numbers only: make such a column Real.";
inline const std::string kOutOfRangeWhy =
    "\r\nFrom 99999999 on a number reads as a missing value in an Integer column, from 99999996 on in a Real column "
    "(single precision rounds it up to the mark): such a number, or one beyond what its column holds, is out of "
    "range; make such a column Text, skip it (Miss Column), or give it that text as its Missing Value.";
inline const std::string kNoNumberWhy =
    "\r\nA field that is not a number fits no number column: make such a column Text, skip it (Miss Column), or give "
    "it that text as its Missing Value.";
inline const std::string kWayBack = "\r\nOK goes back to the panel; Cancel ends the import.";

}  // namespace orv::unfittext
