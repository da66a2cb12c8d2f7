// The grids of the results-table windows as data: the row labels of a table's parameters,
// which rows a table shows, their numbers, the texts and marks of every cell, the column
// widths, the titles, a click's column and the scrolling limits; and the same for the
// matrix of the error correlations of one variant. The windows (results/ui) only draw
// what these compute, so every rule here is testable without a screen.
//
// A window keeps its table and its variant by identity (the objects, not their places in
// the lists): another table or variant deleted meanwhile leaves it on its own.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "results/archtables.h"

namespace orv {

inline constexpr int kGridRows = 150;     // possible grid rows
inline constexpr int kGridMargin = 20;    // top and left margins

// The label of a grid row: a symbol (a Latin letter standing for a Greek one when greek
// is set, drawn in the symbol font), a subscript and a superscript.
struct RowLabel {
    int32_t greek = 0;
    std::string symbol;
    std::string subscript;
    std::string superscript;
    bool operator==(const RowLabel&) const = default;
};
using RowLabels = std::array<RowLabel, kGridRows>;
using ShownRows = std::array<uint8_t, kGridRows>;

// The labels of every row of a table of that analysis type, with its two row offsets (the
// 30-slot block begins at offset30, the 60-slot block at offset60) and the rows shown.
RowLabels BuildRowLabels(int32_t type, int32_t offset30, int32_t offset60, const ShownRows& shown);

// The row offsets of a table of that type: MARKER SEGR puts the 30-slot block at row 2,
// LINKAGE MB at 60; TDT puts the 60-slot block at row 3.
void TableOffsets(int32_t type, int32_t& offset30, int32_t& offset60);

// Where slot j of the 60-slot block stands, counted in rows from the block's first row, and
// back. A TDT table lists its tests in the order the TDT window's panel lists them (the
// thresholds, means and variances, t-Test Q1, the counts, chi-square Q2, t-Test Q3, ...,
// FBAT and the QTDT P-values last); every other table keeps slot j on row j.
int Row60OfSlot(int32_t type, int slot);
int SlotOfRow60(int32_t type, int row);

// The width and height of a text in the window's default font.
using TextMeasure = std::function<CSize(const std::string&)>;

// The allele names of a table's marker: names and codes (each code a one-character text
// of its low byte), in the order of the marker's first locus.
struct AlleleNames {
    std::vector<std::string> names;
    std::vector<std::string> codes;
};
// The alleles of the first trait with that key, when it is a marker; none otherwise.
AlleleNames MarkerAlleles(const CVesku1Doc& doc, int32_t key);

// The description after the table's name in a window's title; errVariant (the variant of an
// error-correlation window, or null) adds its name and "\ErrCorelation".
std::string TableDescription(Arch_tables& table, const Arch_column* errVariant);

// The text of allele list 0 or 1 of a variant: " " and the allele's name (or its code
// printed " %i" without names) for every code above 0, then " ".
std::string AlleleListText(const Arch_column& variant, int list, const AlleleNames& alleles);

// One cell of a variant column.
struct GridCell {
    int32_t row = 0;        // grid row
    std::string text;       // the value text, with its plus-minus part (stored bytes)
    std::string mark;       // drawn so that it ends at the cell's right edge
    bool drawn = true;      // false: the cell keeps its place and draws nothing
};
struct GridColumn {
    const Arch_column* variant = nullptr;
    std::string header;             // " " + the variant's name
    std::vector<GridCell> cells;    // one for every shown row, in row order
    bool hasLogLikelihood = false;  // the log-likelihood row is drawn (not TDT)
    std::string logLikelihood;      // empty when it formats as " 0 "
    int width = 0;
};

// Geometry shared by both grids.
struct GridGeometry {
    int rowHeight = 0;
    int labelWidth = 0;
    int rowsLaidOut = 0;
    int columnsLaidOut = 0;
    int fullWidth = 0;
    int fullHeight = 0;
    std::vector<int> widths;  // of the variant (or matrix) columns
    int firstColumn = 0;
    int firstRow = 0;

    // The column (counting the scrolled-off ones) at a click; -1 outside every column.
    int HitColumn(int x, int y) const;
    // The largest useful first visible column and first visible row.
    int LastFirstColumn(int clientWidth) const;
    int LastFirstRow(int clientHeight) const;
    // Sets rowHeight and labelWidth from the measure of " Parameters ".
    void Measure(const TextMeasure& measure);
    void Totals();
};

// The mark of a fixed parameter of slot i in the segregation and bivariate blocks: " (A) "
// for the additive slots (2 to 10, 15 to 26) unless the link is -2, else " (F) "; and in
// the variance-component block: " (F) " for link -2, " (C) " for -3, else " (A) ".
std::string FixedMarkSegregation(int32_t link, int32_t i);
std::string FixedMarkVc(int32_t link);

// The results-table grid of one table.
class CTableGrid {
public:
    int32_t type = 0;
    int32_t offset30 = 0;
    int32_t offset60 = 0;
    ShownRows shown{};
    std::array<int32_t, kGridRows> rowNumber{};
    RowLabels labels{};
    AlleleNames alleles;
    GridGeometry geo;
    std::vector<GridColumn> columns;

    // Lays out the table's variants; false (nothing laid out) when it has none.
    bool Layout(Arch_tables& table, const TextMeasure& measure);
    // The shown rows in order.
    std::vector<int> ShownRowList() const;

    // The texts of a cell (exposed for the tests and the export).
    static std::string LinkMark(int32_t rowNumber);
};

// The error-correlation matrix of one variant.
class CErrCorelGrid {
public:
    int32_t type = 0;
    int32_t offset30 = 0;
    int32_t offset60 = 0;
    ShownRows shown{};
    std::array<int32_t, kGridRows> rowNumber{};
    RowLabels labels{};
    GridGeometry geo;
    std::vector<int> columnRows;   // the grid row of each matrix column
    struct MatrixRow {
        int32_t row = 0;                 // grid row of the label
        std::vector<std::string> cells;  // one per matrix column (empty above the diagonal)
    };
    std::vector<MatrixRow> matrix;  // no rows for TDT tables

    // Lays out the matrix of variant v of the table.
    void Layout(Arch_tables& table, const Arch_column& v, const TextMeasure& measure);
    std::vector<int> ShownRowList() const;
};

}  // namespace orv
