// The names of the segregation family's parameter rows 0-49: the drawn symbol of each row
// (letter, subscript, superscript, label kind), its long name and its optimiser slot, and the
// long names the sample view's staged rows carry for the archive (a few differ in spacing or
// wording from the rows' own, and row 49 has none there).
#pragma once
#include "optim/records.h"

namespace orv {

// Every row's symbol and constraint label is reset (kind 0, empty; the constraint label
// pressed); rows 0-49 get their symbols, long names and slots, and constraint code 0.
void SetSegrParameterNames(ParamRow* rows);

// The long names of rows 0-48 as the staged rows carry them.
void SetSegrViewParameterNames(ParamDef* staged);
// The staged long name of a row (0-48), empty past 48.
const char* SegrViewLongName(int row);

}  // namespace orv
