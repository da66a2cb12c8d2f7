// The results-table windows' commands that open model windows: the re-runs of a saved
// variant, whether each one's window class exists, and the opening of a table's window.
#pragma once
#include "framework/core/dc.h"
#include "results/tablecommands.h"

namespace orv {

class CChildTable;

// Re-runs the window's selected variant; true when a model window was opened or loaded.
bool RerunFromTable(CChildTable& window, TableCommand c);
// Whether the re-run's model window (and its dialog kind) exists in the program.
bool RerunWindowAvailable(TableCommand c);
// Opens the table's window in rect (main-frame client coordinates), listed and counted
// with the document's model windows; null when the table is not the document's. A table
// whose window is open already: that window is activated and returned.
CChildTable* OpenTableWindow(CVesku1Doc& doc, Arch_tables* table, const CRect& rect);
// Gives the table windows their re-runs (at start-up).
void RegisterTableCommands();

}  // namespace orv
