// A results table and the error-correlation matrix of one variant as a workbook of one
// sheet, laid out as their windows show them: the title, the parameters' labels (Greek
// symbols, subscripts and superscripts as character runs), one column per variant with its
// marks and values, or the lower triangle of the correlations; thin borders, no gridlines,
// bold, widths fitted. The Export to Excel command of the windows shows the workbook in the
// desktop's spreadsheet program.
#pragma once
#include <string>

#include "archive/workbook.h"
#include "results/tablegrid.h"

namespace orv {

inline constexpr const char* kMsgTableTooWide = "The table has more variants than a sheet has columns !";
inline constexpr size_t kTableSheetName = 15;

// Fills the active sheet of book with the table as the grid shows it (the grid laid out for
// that table). docTitle names the sheet, title goes to A1. False, with nothing written,
// when the variants need more columns than a sheet has.
bool BuildTableSheet(CWorkbook& book, const std::string& docTitle, const std::string& title, Arch_tables& table,
                     const CTableGrid& grid);
// The matrix of variant v as the grid of the error-correlation window lays it out.
void BuildErrCorelSheet(CWorkbook& book, const std::string& docTitle, const std::string& title, const Arch_column& v,
                        const CErrCorelGrid& grid);

// The commands: build the workbook and show it ("Unable to start Excel" when it cannot be
// shown; kMsgTableTooWide, "ORV", when the table does not fit).
void ExportTableToExcel(const std::string& docTitle, const std::string& title, Arch_tables& table,
                        const CTableGrid& grid);
void ExportErrCorelToExcel(const std::string& docTitle, const std::string& title, const Arch_column& v,
                           const CErrCorelGrid& grid);

}  // namespace orv
