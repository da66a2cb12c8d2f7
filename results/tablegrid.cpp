/*
 * Lays out the two result grids of a table window: the parameter table of all variants, and one
 * variant's lower-triangular error-correlation matrix. Layout resets the grid, sets the offsets
 * through TableOffsets, and marks and numbers the shown rows from the variants' flags. It then
 * builds labels with BuildRowLabels, which reads those shown flags to choose sex-specific or
 * two-trait forms. Last come each variant's cell texts with link, fixed and error marks, the
 * column widths, and the totals that scrolling and hit tests use. Grid rows are absolute: the
 * 30-slot block starts at offset30 and the 60-slot block at offset60. TDT rows pass through the
 * slot order table. The Excel export reads the same shown rows, row numbers and labels.
 */
#include "results/tablegrid.h"

#include <algorithm>
#include <cstdio>

#include "archive/formatnumber.h"
#include "sample/charcode.h"
#include "sample/traitchar.h"

namespace orv {

namespace {

// ---------------------------------------------------------------------------------------
// Labels

class LabelWriter {
public:
    // Fills a RowLabels array; rows outside the grid are dropped, so blocks can be written at any
    // offset without checks. Greek is flag 1 and Latin is 0.
    explicit LabelWriter(RowLabels& l) : m_l(l) {}
    void Set(int row, int32_t greek, const std::string& symbol, const std::string& sub = std::string(),
             const std::string& sup = std::string()) {
        if (row < 0 || row >= kGridRows) return;
        m_l[static_cast<size_t>(row)] = RowLabel{greek, symbol, sub, sup};
    }
    void Greek(int row, const std::string& s, const std::string& sub = std::string(), const std::string& sup = std::string()) {
        Set(row, 1, s, sub, sup);
    }
    void Latin(int row, const std::string& s, const std::string& sub = std::string(), const std::string& sup = std::string()) {
        Set(row, 0, s, sub, sup);
    }

private:
    RowLabels& m_l;
};

bool Shown(const ShownRows& shown, int row) { return row >= 0 && row < kGridRows && shown[static_cast<size_t>(row)] != 0; }

bool OneOf(int32_t v, std::initializer_list<int32_t> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Picks a label form by whether a later row of its group is shown. If o + 1 is shown there are
// labels p1 and p2, otherwise p alone. If o + 5, the sixth mean, is shown there are six
// sex-specific means, otherwise three. This only works because Layout marks the rows shown before
// it builds the labels.
void SegregationBlock(LabelWriter& w, int32_t type, int o, const ShownRows& shown) {
    if (Shown(shown, o + 1)) {
        w.Latin(o, "p", "1");
        w.Latin(o + 1, "p", "2");
    } else {
        w.Latin(o, "p");
    }
    if (Shown(shown, o + 5)) {
        const char* subs[] = {"m1", "m2", "m3", "f1", "f2", "f3"};
        for (int i = 0; i < 6; ++i) w.Greek(o + 2 + i, "m", subs[i]);
    } else {
        for (int i = 0; i < 3; ++i) w.Greek(o + 2 + i, "m", std::to_string(i + 1));
    }
    for (int i = 0; i < 3; ++i) w.Greek(o + 8 + i, "s", std::to_string(i + 1), "2");
    const char* singles[] = {"f", "r", "b", "e"};
    // The four single parameters are labelled only on rows that are shown.
    for (int i = 0; i < 4; ++i)
        if (Shown(shown, o + 11 + i)) w.Greek(o + 11 + i, singles[i]);
    if (Shown(shown, o + 18)) {
        const char* subs[] = {"m1", "m2", "m3", "f1", "f2", "f3"};
        for (int i = 0; i < 6; ++i) w.Latin(o + 15 + i, "A", subs[i]);
    } else {
        for (int i = 0; i < 3; ++i) w.Latin(o + 15 + i, "A", std::to_string(i + 1));
    }
    {
        // Row o + 24, the fourth of the six transmission rows, decides whether the first three
        // subscripts carry m.
        const bool sex = Shown(shown, o + 24);
        const char* withSex[] = {"m1", "m2", "m3", "f1", "f2", "f3"};
        const char* without[] = {"1", "2", "3", "f1", "f2", "f3"};
        for (int i = 0; i < 6; ++i) w.Latin(o + 21 + i, "T|b", sex ? withSex[i] : without[i]);
    }
    for (int i = 0; i < 3; ++i) w.Greek(o + 27 + i, "t", std::to_string(i + 1));
    // Twin types relabel the first two tau rows; this must follow the tau loop, which it
    // overwrites.
    if (type == 2 || type == 7) {
        w.Greek(o + 27, "e", "MZ");
        w.Greek(o + 28, "e", "DZ");
    }
}

// The second trait occupies rows o + 30 to o + 57, with " T2" added to every subscript and the
// same shown-based choices as the first trait.
void SecondTraitBlock(LabelWriter& w, int o, const ShownRows& shown) {
    const std::string t2 = " T2";
    w.Greek(o + 30, "w");
    w.Greek(o + 31, "Q");
    const char* sexSubs[] = {"m1", "m2", "m3", "f1", "f2", "f3"};
    if (Shown(shown, o + 35)) {
        for (int i = 0; i < 6; ++i) w.Greek(o + 32 + i, "m", sexSubs[i] + t2);
    } else {
        for (int i = 0; i < 3; ++i) w.Greek(o + 32 + i, "m", std::to_string(i + 1) + t2);
    }
    for (int i = 0; i < 3; ++i) w.Greek(o + 38 + i, "s", std::to_string(i + 1) + t2, "2");
    const char* singles[] = {"f", "r", "b", "e"};
    for (int i = 0; i < 4; ++i)
        if (Shown(shown, o + 41 + i)) w.Greek(o + 41 + i, singles[i], t2);
    if (Shown(shown, o + 48)) {
        for (int i = 0; i < 6; ++i) w.Latin(o + 45 + i, "A", sexSubs[i] + t2);
    } else {
        for (int i = 0; i < 3; ++i) w.Latin(o + 45 + i, "A", std::to_string(i + 1) + t2);
    }
    if (Shown(shown, o + 54)) {
        for (int i = 0; i < 6; ++i) w.Latin(o + 51 + i, "T|b", sexSubs[i] + t2);
    } else {
        for (int i = 0; i < 3; ++i) w.Latin(o + 51 + i, "T|b", std::to_string(i + 1) + t2);
    }
    w.Greek(o + 57, "d");
}

void LinkageBlock(LabelWriter& w, int o60) {
    w.Greek(o60, "Q");
    w.Greek(o60 + 1, "Q", "m");
    w.Greek(o60 + 2, "Q", "f");
    for (int i = 0; i < 4; ++i) w.Latin(o60 + 3 + i, "q", std::to_string(i + 1));
    for (int i = 0; i < 4; ++i) w.Greek(o60 + 7 + i, "d", std::to_string(11 + i));
    const int list[] = {11, 12, 13, 14, 15, 21, 22, 23, 24, 25};
    int row = o60 + 11;
    // The 10 codes give 45 pairs in a < b order, labelled w with superscript code a and subscript
    // code b. The first 44 pairs fill rows o60 + 11 to o60 + 54; for example, the pair (11, 12)
    // lands on row o60 + 11.
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b) {
            // The last pair stands one row further down; the row before it has no label.
            const int at = (a == 8 && b == 9) ? o60 + 56 : row++;
            w.Greek(at, "w", std::to_string(list[b]), std::to_string(list[a]));
        }
}

// The tests' labels by slot (the TDT window's result rows 50 to 70), each on the row its slot
// stands on.
void TdtBlock(LabelWriter& w, int o60) {
    struct L { int32_t greek; const char* s; const char* sub; const char* sup; };
    const L slots[] = {{0, "Z", "U", ""},        {0, "Z", "L", ""},       {1, "m", "T0", ""},
                       {1, "m", "T1", ""},       {1, "s", "0", "2"},      {1, "s", "1", "2"},
                       {0, "N", "U0", ""},       {0, "N", "U1", ""},      {0, "N", "L0", ""},
                       {0, "N", "L1", ""},       {0, "OT", "Parent", ""}, {0, "OT", "", ""},
                       {0, "t-Test", "Q3", ""},  {1, "c", "Q2", "2"},     {0, "Z-Test", "Q4", ""},
                       {0, "Fbat", "", ""},      {0, "N", "", ""},        {0, "R", "1", "2"},
                       {0, "R", "2", "2"},       {0, "F-Test", "Q5", ""}, {0, "t-Test", "Q1", ""}};
    int slot = 0;
    // Each slot's label goes on the row that shows it; slot 20 (t-Test Q1) lands on row o60 + 6.
    for (const L& l : slots) w.Set(o60 + Row60OfSlot(3, slot++), l.greek, l.s, l.sub, l.sup);
}

void MarkerLinkageBlock(LabelWriter& w, int o60) {
    w.Greek(o60, "Q");
    w.Greek(o60 + 1, "Q", "m");
    w.Greek(o60 + 2, "Q", "f");
    for (int i = 0; i < 4; ++i) w.Latin(o60 + 3 + i, "p", std::to_string(i + 1));
    for (int i = 0; i < 4; ++i) w.Latin(o60 + 7 + i, "q", std::to_string(i + 1));
    int row = o60 + 11;
    // Sixteen d labels, d11 to d44, on rows o60 + 11 to o60 + 26.
    for (int a = 1; a <= 4; ++a)
        for (int b = 1; b <= 4; ++b) w.Greek(row++, "d", std::to_string(a * 10 + b));
}

// The base layout fills rows o to o + 43, and type-specific overwrites follow it, so their order
// matters. Type 14 replaces rows o + 10 to o + 19 with k1 to k10. Types 15 and 17 relabel o + 9
// and add o + 44. Type 17 also adds o + 45 to o + 50.
void VarianceComponentBlock(LabelWriter& w, int32_t type, int o) {
    w.Greek(o, "m");
    w.Greek(o + 1, "m", "m");
    w.Greek(o + 2, "m", "f");
    const char* comps[] = {"AD", "SP", "HS", "SB", "RS", "TW", "DO"};
    for (int i = 0; i < 7; ++i) w.Greek(o + 3 + i, "s", comps[i], "2");
    w.Greek(o + 10, "a", "0");
    w.Greek(o + 11, "a", "0m");
    w.Greek(o + 12, "a", "0f");
    for (int k = 0; k < 5; ++k) {
        const std::string n = std::to_string(k + 1);
        w.Greek(o + 13 + 3 * k, "b", n);
        w.Greek(o + 14 + 3 * k, "b", n + "m");
        w.Greek(o + 15 + 3 * k, "b", n + "f");
    }
    const char* latin[] = {"a", "b", "T"};
    for (int k = 0; k < 3; ++k) {
        w.Latin(o + 28 + 3 * k, latin[k]);
        w.Latin(o + 29 + 3 * k, latin[k], "m");
        w.Latin(o + 30 + 3 * k, latin[k], "f");
    }
    for (int i = 0; i < 7; ++i) w.Latin(o + 37 + i, "R", comps[i]);
    if (type == 14)
        for (int i = 0; i < 10; ++i) w.Greek(o + 10 + i, "k", std::to_string(i + 1));
    if (type == 15 || type == 17) {
        w.Latin(o + 9, "L", "AF");
        w.Latin(o + 44, "L", "Lab");
    }
    if (type == 17)
        for (int i = 0; i < 6; ++i) w.Greek(o + 45 + i, "n", comps[i]);
}

void TriangleBlock(LabelWriter& w, int o) {
    struct L { const char* s; const char* sub; const char* sup; };
    const L rows[] = {{"a", "11", "2"}, {"e", "11", "2"}, {"a", "22", "2"}, {"e", "22", "2"}, {"a", "12", ""},
                      {"e", "12", ""},  {"r", "12", ""},  {"a", "33", "2"}, {"e", "33", "2"}, {"a", "31", ""},
                      {"e", "31", ""},  {"a", "32", ""},  {"e", "32", ""},  {"r", "13", ""},  {"r", "23", ""}};
    int row = o;
    // Fifteen fixed labels on consecutive rows from o.
    for (const L& l : rows) w.Latin(row++, l.s, l.sub, l.sup);
}

// ---------------------------------------------------------------------------------------
// Cells

constexpr const char* kPlusMinus = "\xB1";  // the plus-minus sign of the stored code page

std::string V(double x) { return FormatNumber(x); }

// " ± " + the standard error when it is above 0.
std::string WithError(std::string text, const Arch_column& v, int32_t p) {
    const double se = v.GetEstimate(p);
    if (se > 0.0) text += kPlusMinus + V(se);
    return text;
}

// lo and hi bound the grid rows with cells ([lo, hi)); s is subtracted from a row to give the
// parameter index; r is added to the m_rows index beyond 50.
struct VcBounds {
    int lo, hi, s, r;
};
// Code 11 covers rows 37 to 43 and code 17 rows 37 to 50, both read as parameter row - 37. Code 15
// covers rows 0 to 44, and code 18 rows 0 to 14 with m_rows read 10 further on. Any other code
// covers rows 0 to 36, or 0 to 44 in a type-15 table.
VcBounds BoundsOf(int32_t code, int32_t type) {
    switch (code) {
        case 11: return {37, 44, 37, 0};
        case 17: return {37, 51, 37, 0};
        case 15: return {0, 45, 0, 0};
        case 18: return {0, 15, 0, 10};
        default: return {0, type == 15 ? 45 : 37, 0, 0};
    }
}

int InModel(const Arch_column& v, int row) {
    // A parameter is in the model when its m_rows position is 0 or above; rows outside the array
    // are not.
    return row >= 0 && row < kParamRows && v.m_rows[static_cast<size_t>(row)].position >= 0;
}

}  // namespace

// shown must already be filled, since the blocks read it. Types matched by no block get empty
// labels.
RowLabels BuildRowLabels(int32_t type, int32_t offset30, int32_t offset60, const ShownRows& shown) {
    RowLabels labels{};
    LabelWriter w(labels);
    const int o = offset30, o60 = offset60;
    if (!OneOf(type, {3, 4, 9, 11, 14, 15, 17, 18})) SegregationBlock(w, type, o, shown);
    if (type == 5 || type == 8) SecondTraitBlock(w, o, shown);
    if (type == 1) LinkageBlock(w, o60);
    if (type == 3) TdtBlock(w, o60);
    // Written after the blocks, so the allele and sampling labels on rows 0 to 2 overwrite
    // anything placed there.
    if (type == 2 || type == 3) {
        w.Latin(0, "A", "1");
        w.Latin(1, "A", "2");
        if (type == 3) w.Latin(2, "Samp");
    }
    if (type == 4) MarkerLinkageBlock(w, o60);
    if (OneOf(type, {9, 11, 14, 15, 17})) VarianceComponentBlock(w, type, o);
    if (type == 18) TriangleBlock(w, o);
    return labels;
}

void TableOffsets(int32_t type, int32_t& offset30, int32_t& offset60) {
    // Type 2 puts the 30-slot block at row 2, after the two allele rows. Type 1 puts the 60-slot
    // block at row 0 and the 30-slot block at row 60. Type 3 puts the 60-slot block at row 3,
    // after the allele and sampling rows. Other types start at row 0.
    offset30 = type == 2 ? 2 : type == 1 ? 60 : 0;
    offset60 = type == 3 ? 3 : 0;
}

namespace {
// The TDT window's order of its result slots (rows 50 + slot): the thresholds, means and
// variances, t-Test Q1, the four counts, chi-square Q2, t-Test Q3, Z-Test Q4, the
// regression's count and R squares, F-Test Q5, then FBAT and the two QTDT P-values, which
// only the outside programs fill.
constexpr int kTdtSlotOrder[] = {0, 1, 2, 3, 4, 5, 20, 6, 7, 8, 9, 13, 12, 14, 16, 17, 18, 19, 15, 10, 11};
constexpr int kTdtSlots = static_cast<int>(sizeof kTdtSlotOrder / sizeof kTdtSlotOrder[0]);
}  // namespace

// The inverse of kTdtSlotOrder: it finds the row whose entry is the slot. Slot 20 gives row 6 and
// slot 10 gives row 19; a slot absent from the table, and every slot of a non-TDT table, maps to
// itself.
int Row60OfSlot(int32_t type, int slot) {
    if (type != 3) return slot;
    for (int r = 0; r < kTdtSlots; ++r)
        if (kTdtSlotOrder[r] == slot) return r;
    return slot;
}

int SlotOfRow60(int32_t type, int row) {
    // Row 6 gives slot 20; rows 21 and above, and negative rows, are returned unchanged.
    if (type != 3 || row < 0 || row >= kTdtSlots) return row;
    return kTdtSlotOrder[row];
}

AlleleNames MarkerAlleles(const CVesku1Doc& doc, int32_t key) {
    AlleleNames a;
    for (const auto& t : doc.traitList) {
        if (t->m_nNumber != key) continue;
        // Loci must have codes before GetLocus(0) is called; a trait that fails the check leaves
        // both lists empty.
        if (t->m_nType == TraitChar::kMarker && t->Loci != nullptr && !t->Loci->m_codes.empty()) {
            const CLocus* locus = t->Loci->GetLocus(0);
            for (const auto& allele : locus->m_alleles.m_codes) {
                a.names.push_back(allele->m_strName);
                // An allele's key is its code's low byte as a one-character string; AlleleListText
                // matches codes the same way.
                a.codes.push_back(std::string(1, static_cast<char>(allele->m_nCode & 0xFF)));
            }
        }
        break;  // the first trait of that key, marker or not
    }
    return a;
}

std::string TableDescription(Arch_tables& table, const Arch_column* errVariant) {
    const int32_t type = table.m_nType;
    std::string d = " " + table.GetTypeName() + " \\ " + table.GetTraitName();
    if (OneOf(type, {9, 11, 15, 17})) {
        d += "(" + table.GetCovariateList() + ")";
    } else if (type == 14 || type == 18) {
        if (type == 14) {
            // The component comes from the first variant's covariates setting. An empty table or
            // -1 gives 3, and 3 to 7 index the names, so 5 gives "household". Any other value
            // leaves the name empty.
            int32_t k = table.m_variants.empty() ? -1 : table.m_variants.front()->Settings().Vc().covariates;
            if (k == -1) k = 3;
            static const char* names[] = {"additive", "spouses", "household", "sibling", "residual"};
            const std::string component = (k >= 3 && k <= 7) ? names[k - 3] : "";
            d += table.GetCovariateList() + "(MVC " + component + ")";
        }
    } else {
        if (type != 3) d += " \\ " + table.GetCovariateName();
        if (type != 0) d += " \\ " + table.GetSecondColumnName();
    }
    // Types 11 and 17 also name the second trait and its covariate after "&".
    if (type == 11 || type == 17) d += "&" + table.GetSecondColumnName() + "(" + table.GetSecondCovariateName() + ")";
    if (errVariant != nullptr) d += " \\ " + errVariant->GetName() + "\\ErrCorelation";
    return d;
}

// Reads column list (0 or 1) of each pair and skips codes of 0 or below. With allele names, each
// code adds a space and the name whose key matches its low byte, or the space alone when none
// matches. Without names, the number is added. Codes 3 and 0 with no names give "  3 ".
std::string AlleleListText(const Arch_column& variant, int list, const AlleleNames& alleles) {
    std::string text;
    for (const auto& pair : variant.m_pairs) {
        const int32_t code = pair[static_cast<size_t>(list)];
        if (code <= 0) continue;
        text += " ";
        if (!alleles.names.empty()) {
            const std::string key(1, static_cast<char>(code & 0xFF));
            for (size_t i = 0; i < alleles.codes.size(); ++i)
                if (alleles.codes[i] == key) {
                    text += alleles.names[i];
                    break;
                }
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, " %i", code);
            text += buf;
        }
    }
    return text + " ";
}

// ---------------------------------------------------------------------------------------
// Geometry

void GridGeometry::Measure(const TextMeasure& measure) {
    const CSize s = measure(" Parameters ");
    // Rows are the text height plus 6, and the label column is as wide as " Parameters ".
    rowHeight = s.cy + 6;
    labelWidth = s.cx;
}

void GridGeometry::Totals() {
    int sum = 0;
    for (int w : widths) sum += w;
    fullWidth = labelWidth + 2 * kGridMargin + sum;
    // With 10 rows of height 20, fullHeight is 200 + 2 * kGridMargin + 25.
    fullHeight = rowsLaidOut * rowHeight + 2 * kGridMargin + 25;
}

int GridGeometry::HitColumn(int x, int y) const {
    // Clicks in the margin, above the top margin or on the label column hit nothing.
    if (!(y > kGridMargin && x > kGridMargin + labelWidth)) return -1;
    int left = kGridMargin + labelWidth;
    // Columns before firstColumn are scrolled off, so the first visible one starts at the label
    // column's right edge. Each column's range excludes its left edge and includes its right edge.
    for (int c = std::max(firstColumn, 0); c < static_cast<int>(widths.size()); ++c) {
        const int right = left + widths[static_cast<size_t>(c)];
        if (x > left && x <= right) return c;
        left = right;
    }
    return -1;
}

int GridGeometry::LastFirstColumn(int clientWidth) const {
    const int n = static_cast<int>(widths.size());
    int rest = fullWidth;
    int i = 0;
    while (rest >= clientWidth && i < n) rest -= widths[static_cast<size_t>(i++)];
    return std::max(0, std::min(i, n - 1));
}

int GridGeometry::LastFirstRow(int clientHeight) const {
    if (rowHeight <= 0) return 0;
    // The rows that must scroll off for the whole height to fit: 450 high in a 300 client with
    // rows of 20 gives 7. It is 0 when everything fits or rowHeight is not set.
    return std::max(0, (fullHeight - clientHeight) / rowHeight);
}

// ---------------------------------------------------------------------------------------
// The results table

std::string FixedMarkSegregation(int32_t link, int32_t i) {
    // Slots 2 to 10 and 15 to 26 get the additive mark unless the link is -2; every other slot,
    // and any link of -2, gets the fixed mark. Slot 3 with link -1 gives " (A) ".
    const bool additive = (i >= 2 && i <= 10) || (i >= 15 && i <= 26);
    return (link != -2 && additive) ? " (A) " : " (F) ";
}

std::string FixedMarkVc(int32_t link) {
    if (link == -2) return " (F) ";
    if (link == -3) return " (C) ";
    return " (A) ";
}

std::string CTableGrid::LinkMark(int32_t number) {
    char buf[16];
    // "%2d" pads to two places, so 7 gives " (=P 7) " and 12 gives " (=P12) ".
    std::snprintf(buf, sizeof buf, "%2d", number);
    return std::string(" (=P") + buf + ") ";
}

std::vector<int> CTableGrid::ShownRowList() const {
    std::vector<int> rows;
    for (int r = 0; r < kGridRows; ++r)
        if (shown[static_cast<size_t>(r)] != 0) rows.push_back(r);
    return rows;
}

bool CTableGrid::Layout(Arch_tables& table, const TextMeasure& measure) {
    // Everything is reset before the empty check, so a table without variants leaves an empty grid
    // with its type and offsets set and returns false.
    geo = GridGeometry{};
    geo.Measure(measure);
    shown.fill(0);
    rowNumber.fill(0);
    labels = RowLabels{};
    columns.clear();
    type = table.m_nType;
    TableOffsets(type, offset30, offset60);
    if (table.m_variants.empty()) return false;
    // Called before any variant flag below is read.
    table.UpdateShownRows();

    // z counts the rows laid out and becomes rowsLaidOut; next is the display number the next
    // shown row gets.
    int z = type == 3 ? 1 : 2;
    int next = 1;
    // A row already shown is skipped, so no row is counted or numbered twice.
    auto show = [&](int row) {
        if (row < 0 || row >= kGridRows || shown[static_cast<size_t>(row)] != 0) return;
        shown[static_cast<size_t>(row)] = 1;
        rowNumber[static_cast<size_t>(row)] = next++;
        ++z;
    };
    // The allele rows, and the sampling row for TDT, are shown but get no number; numbering then
    // starts at 3.
    if (type == 2 || type == 3) {
        next = 3;
        const int fixedRows = type == 3 ? 3 : 2;
        for (int r = 0; r < fixedRows; ++r) shown[static_cast<size_t>(r)] = 1;
        z += fixedRows;
    }
    const auto& variants = table.m_variants;
    auto any = [&](auto pred) {
        for (const auto& v : variants)
            if (pred(*v)) return true;
        return false;
    };
    // A linkage or TDT row is shown when any variant has its slot.
    if (OneOf(type, {1, 3, 4}))
        for (int r = 0; r < kSlots60; ++r) {
            const size_t i = static_cast<size_t>(SlotOfRow60(type, r));
            // A linkage table shows its held parameters too (marked fixed); a transmission
            // test's rows are its results, every one flagged.
            const bool tdt = type == 3;
            if (any([i, tdt](const Arch_column& v) {
                    return tdt ? v.m_flags60[i] == 1 : v.InLinkageModel(static_cast<int32_t>(i));
                }))
                show(offset60 + r);
        }
    if (!OneOf(type, {3, 4, 9, 11, 14, 15, 17}))
        for (int i = 0; i < kSlots30; ++i)
            if (any([i](const Arch_column& v) { return v.m_shown1[static_cast<size_t>(i)] == 1; })) show(offset30 + i);
    if (type == 5 || type == 8)
        for (int i = 0; i < kSlots30; ++i)
            if (any([i](const Arch_column& v) { return v.m_shown2[static_cast<size_t>(i)] == 1; }))
                show(offset30 + 30 + i);
    if (OneOf(type, {9, 11, 14, 15, 17, 18})) {
        // Variance-component rows i are shown when any variant has m_rows[50 + s + i] in its
        // model. Type 18 shifts this by 10, so its rows 0 to 46 read m_rows 60 to 106.
        const int s = type == 18 ? 10 : 0;
        for (int i = 0; i <= 56 - s; ++i)
            if (any([&](const Arch_column& v) { return InModel(v, 50 + s + i) != 0; })) show(i);
    }
    // Must follow the shown rows, because the label forms depend on them.
    labels = BuildRowLabels(type, offset30, offset60, shown);

    // The cells of every variant, in row order.
    for (const auto& vp : variants) {
        const Arch_column& v = *vp;
        GridColumn col;
        col.variant = &v;
        col.header = " " + v.GetName();
        std::vector<GridCell> cells;
        auto cell = [&](int row, std::string text, std::string mark = std::string(), bool drawn = true) {
            cells.push_back(GridCell{row, std::move(text), std::move(mark), drawn});
        };
        // A link to a row inside the grid shows that row's display number. Otherwise an estimate
        // flag of 0 or below gives the fixed mark, and an estimated parameter gets no mark.
        auto linkOrFixed = [&](int32_t link, int32_t flag, bool linked, int linkRow, const std::string& fixed) {
            if (linked && linkRow >= 0 && linkRow < kGridRows) return LinkMark(rowNumber[static_cast<size_t>(linkRow)]);
            if (flag <= 0) return fixed;
            (void)link;
            return std::string();
        };
        for (int row : ShownRowList()) {
            // Rows 0 and 1 are the two allele lists, and the row index picks the pair column.
            if ((type == 2 || type == 3) && row <= 1) {
                cell(row, AlleleListText(v, row, alleles));
                continue;
            }
            if (type == 3 && row == 2) {
                const int32_t sampling = v.Settings().Tdt().sampling;
                cell(row, sampling == 1 ? " Extreem" : sampling == 2 ? " Mean" : " Random");
                continue;
            }
            if (OneOf(type, {1, 3, 4}) && row >= offset60 && row < offset60 + kSlots60) {
                const int i = SlotOfRow60(type, row - offset60);
                // Hidden slots still get a cell of one space, so every shown row has exactly one
                // cell.
                if (type == 3 ? v.m_flags60[static_cast<size_t>(i)] == 1 : v.InLinkageModel(i)) {
                    // The transmission tests hold results, not parameters: nothing is fixed there.
                    const bool fixed = type != 3 && 50 + i < kParamRows && v.m_rows[static_cast<size_t>(50 + i)].link == -1;
                    cell(row, V(v.m_values60[static_cast<size_t>(i)]), fixed ? " (F) " : "");
                } else {
                    cell(row, " ");
                }
                continue;
            }
            if (OneOf(type, {9, 11, 14, 15, 17, 18})) {
                const VcBounds b = BoundsOf(v.GetAnalysisCode(), type);
                const int i = row;
                if (i < b.lo || i >= b.hi) {
                    // Rows outside the analysis code's bounds get a cell that is not drawn and
                    // does not widen the column.
                    cell(row, "", "", false);
                } else if (InModel(v, 50 + b.r + i)) {
                    const int p = i - b.s;
                    std::string text = b.s == 0 ? V(v.m_values60[static_cast<size_t>(i)])
                                                : V(v.m_values[static_cast<size_t>(std::clamp(p, 0, kSlots30 - 1))]);
                    text = WithError(text, v, p);
                    const int32_t L = v.GetLink(p), F = v.GetEstimateFlag(p);
                    cell(row, text, linkOrFixed(L, F, L >= 0, L, FixedMarkVc(L)));
                } else {
                    cell(row, " ");
                }
                continue;
            }
            if (type == 5 || type == 8) {
                // The offset30 of a bivariate table is 0, so i is the slot across both traits.
                const int i = row - offset30;  // 0..59
                const bool first = i < 30;
                const bool has = first ? v.m_shown1[static_cast<size_t>(i)] == 1 : v.m_shown2[static_cast<size_t>(i - 30)] == 1;
                if (has && i >= 0 && i < kSlots60) {
                    const int32_t L = v.GetLink(i), F = v.GetEstimateFlag(i);
                    cell(row, V(v.m_values60[static_cast<size_t>(i)]),
                         linkOrFixed(L, F, first ? L >= 0 : L > 0, offset60 + L, FixedMarkSegregation(L, first ? i : i - 30)));
                } else {
                    cell(row, " ");
                }
                continue;
            }
            // The 30-slot block.
            const int i = row - offset30;
            if (i >= 0 && i < kSlots30 && v.m_shown1[static_cast<size_t>(i)] == 1) {
                const int32_t L = v.GetLink(i), F = v.GetEstimateFlag(i);
                cell(row, WithError(V(v.GetValue(i)), v, i),
                     linkOrFixed(L, F, L >= 0, offset30 + L, FixedMarkSegregation(L, i)));
            } else {
                cell(row, " ");
            }
        }
        col.cells = std::move(cells);
        col.hasLogLikelihood = type != 3;
        if (col.hasLogLikelihood) {
            // A log-likelihood whose formatted text is exactly " 0 " is shown empty.
            const std::string lh = V(v.GetLogLikelihood());
            col.logLikelihood = lh == " 0 " ? std::string() : lh;
        }
        // The widest text drawn in the column.
        int width = measure(" " + v.GetName() + " ").cx;
        for (const GridCell& c : col.cells)
            if (c.drawn) width = std::max(width, measure(c.text + c.mark).cx);
        if (col.hasLogLikelihood) width = std::max(width, measure(col.logLikelihood).cx);
        col.width = width;
        geo.widths.push_back(width);
        columns.push_back(std::move(col));
    }
    // Totals needs the widths and the row count, so it comes last.
    geo.columnsLaidOut = static_cast<int>(variants.size());
    geo.rowsLaidOut = z;
    geo.Totals();
    return true;
}

// ---------------------------------------------------------------------------------------
// The error-correlation matrix

std::vector<int> CErrCorelGrid::ShownRowList() const {
    std::vector<int> rows;
    for (int r = 0; r < kGridRows; ++r)
        if (shown[static_cast<size_t>(r)] != 0) rows.push_back(r);
    return rows;
}

// Unlike the table layout this has no empty check; it works on the one variant v.
void CErrCorelGrid::Layout(Arch_tables& table, const Arch_column& v, const TextMeasure& measure) {
    geo = GridGeometry{};
    geo.Measure(measure);
    shown.fill(0);
    rowNumber.fill(0);
    columnRows.clear();
    matrix.clear();
    type = table.m_nType;
    TableOffsets(type, offset30, offset60);
    table.UpdateShownRows();

    int z = type == 3 ? 1 : 2;
    int next = 1;
    // For types 2 and 3 the two leading rows are counted and numbering starts at 3, but those rows
    // are not marked shown here.
    if (type == 2 || type == 3) {
        z += 2;
        next = 3;
    }
    auto show = [&](int row) {
        if (row < 0 || row >= kGridRows || shown[static_cast<size_t>(row)] != 0) return;
        shown[static_cast<size_t>(row)] = 1;
        rowNumber[static_cast<size_t>(row)] = next++;
        ++z;
    };
    int s = 0;
    if (type == 1 || type == 3) {
        for (int r = 0; r < kSlots60; ++r)
            if (v.m_flags60[static_cast<size_t>(SlotOfRow60(type, r))] == 1) show(offset60 + r);
    } else if (OneOf(type, {9, 11, 14, 15})) {
        // The variance-component rows, whose correlations the run packs from its first one.
        offset30 = 50;
        if (v.GetAnalysisCode() == 11) {
            s = 37;
            for (int i = 0; i < 7; ++i)
                if (InModel(v, 50 + 37 + i)) show(50 + 37 + i);
        } else {
            for (int i = 0; i <= 36; ++i)
                if (v.m_shown2[static_cast<size_t>(i)] == 1) show(50 + i);
        }
    } else {
        for (int i = 0; i < kSlots30; ++i)
            if (v.m_shown1[static_cast<size_t>(i)] == 1) show(offset30 + i);
    }
    labels = BuildRowLabels(type, offset30, offset60, shown);

    // TDT variants get no matrix, only their shown rows.
    if (type != 3) {
        // The matrix columns: the shown slots in order.
        std::vector<int> slots;
        for (int p = 0; p < 50; ++p) {
            const int row = offset30 + p + s;
            if (row < kGridRows && shown[static_cast<size_t>(row)] != 0) slots.push_back(p);
        }
        for (int p : slots) {
            const RowLabel& l = labels[static_cast<size_t>(offset30 + p + s)];
            // The window draws the superscript and then the subscript beside the symbol.
            const int script = measure(l.subscript).cx + measure(l.superscript).cx;
            // The "A" on each side of the symbol pads the column.
            geo.widths.push_back(script + measure("A" + l.symbol + "A").cx);
            columnRows.push_back(offset30 + p + s);
        }
        // The rows: slot f's correlations with the shown slots p <= f, at f(f+1)/2 + p.
        for (int f = 0; f < 50; ++f) {
            const int row = offset30 + f + s;
            if (row >= kGridRows || shown[static_cast<size_t>(row)] == 0) continue;
            MatrixRow mr;
            mr.row = row;
            // For example, f = 3 and p = 1 read correlation 6 + 1 = 7. With code 11, f counts from
            // slot 37, which is f = 0.
            const int d = f * (f + 1) / 2;
            for (size_t h = 0; h < slots.size(); ++h) {
                const int p = slots[h];
                std::string text;
                // Cells above the diagonal stay empty but are still pushed, so each row has one
                // cell per column.
                if (p <= f) {
                    const double r = v.GetErrorCorrelation(d + p);
                    if (r > -1.5) text = V(r);
                }
                geo.widths[h] = std::max(geo.widths[h], measure(text).cx);
                mr.cells.push_back(std::move(text));
            }
            matrix.push_back(std::move(mr));
        }
    }
    // The column count is z less the two leading rows, while rowsLaidOut keeps the full z.
    geo.columnsLaidOut = z - 2;
    geo.rowsLaidOut = z;
    geo.Totals();
}

}  // namespace orv
