/*
 * Writes the linkage models' parameter rows. A local helper sets one row's label, long name and
 * defaults. The two naming functions lay the linkage or two-marker labels over rows 50 onward.
 * ResetLinkageRows then copies those defaults into the working fields, so the names must be set
 * before it is called. TakeStagedSegregationRows copies the segregation rows from the staged
 * model.
 */
#include "models/linkagenames.h"

#include <string>

#include "models/segrnames.h"

namespace orv {

namespace {

// Touches only the label, the long name and the def* fields; the working value, step and bounds
// change only when ResetLinkageRows copies the defaults in.
void Name(ParamRow& p, const char* symbol, int32_t kind, const std::string& sub, const std::string& sup,
          const char* longName, double value, double step, double upper, double lower) {
    p.symbol.text = symbol;
    p.symbol.kind = kind;
    p.symbol.subscript = sub;
    p.symbol.superscript = sup;
    p.longName = longName;
    p.defValue = value;
    p.defStep = step;
    p.defUpper = upper;
    p.defLower = lower;
    p.constraintCode = 0;
}

}  // namespace

void SetLinkageParameterNames(ParamRow* rows, int32_t word3) {
    // The segregation names come first; the rows from 50 on are then overwritten below.
    SetSegrParameterNames(rows);
    // The recombination fractions cannot exceed one half.
    Name(rows[50], "Q", 1, "", "", "recombination freq.", 0.5, 0.05, 0.5, 0);
    Name(rows[51], "Q", 1, "m", "", "recombination freq.for male", 0.5, 0.05, 0.5, 0);
    Name(rows[52], "Q", 1, "f", "", "recombination freq.for female", 0.5, 0.05, 0.5, 0);
    for (int k = 0; k < 4; ++k) {
        Name(rows[53 + k], "q", 0, std::to_string(k + 1), "", "marker allele freq.", 0.1, 0.01, 1, 0);
        Name(rows[57 + k], "d", 1, std::to_string(11 + k), "", "alleles disequilibrium", 0, 0.1, 1, -1);
    }
    if (word3 < 3) {
        // Two-locus haplotypes: trait allele (1, 2) then marker allele (1-5); row 61 + k is
        // the k-th unordered pair of distinct haplotypes in lexicographic order.
        int row = 61;
        // The 45 pairs of the ten haplotypes fill rows 61-105, leaving row 106 as the one
        // unsubscripted w.
        for (int h1 = 0; h1 < 10; ++h1)
            for (int h2 = h1 + 1; h2 < 10; ++h2, ++row) {
                // h / 5 + 1 is the trait allele and h % 5 + 1 the marker allele: h1 = 0, h2 = 6
                // gives a = 11, b = 22, the row labelled w with 11 below and 22 above.
                const int a = 10 * (h1 / 5 + 1) + h1 % 5 + 1, b = 10 * (h2 / 5 + 1) + h2 % 5 + 1;
                Name(rows[row], "w", 1, std::to_string(a), std::to_string(b), "haplotypes disequilibrium", 0, 0.01,
                     1, -1);
            }
        Name(rows[106], "w", 1, "", "", "haplotypes disequilibrium", 0, 0.01, 1, -1);
    } else {
        const char* subs[6] = {"11", "13", "21", "23", "31", "33"};
        for (int k = 0; k < 6; ++k)
            Name(rows[61 + k], "Dm", 0, subs[k], "", "genotype value correction", 0, 0.1, 1, -1);
        Name(rows[67], "q", 0, "", "", "allele freq. of addit. gene", 0.3, 0.1, 1, 0);
        // Rows 68 onward keep whatever labels they had; only their constraint code is cleared.
        for (int r = 68; r < kParamRows; ++r) rows[r].constraintCode = 0;
    }
}

void SetMarkerPairParameterNames(ParamRow* rows) {
    for (int r = 0; r < kParamRows; ++r) {
        ParamRow& p = rows[r];
        p.symbol = ParamLabel{};
        p.constraint = ParamLabel{};
        p.constraint.pressed = 1;
        if (r < kSegregationRows) {
            p.longName = "";
            p.constraintCode = 0;
        }
    }
    Name(rows[50], "Q", 1, "", "", "recombination freq.", 0.5, 0.05, 0.5, 0);
    Name(rows[51], "Q", 1, "m", "", "recombination freq.for male", 0.5, 0.05, 0.5, 0);
    Name(rows[52], "Q", 1, "f", "", "recombination freq.for female", 0.5, 0.05, 0.5, 0);
    for (int k = 0; k < 4; ++k) {
        Name(rows[53 + k], "p", 0, std::to_string(k + 1), "", "marker allele freq.", 0.1, 0.01, 1, 0);
        Name(rows[57 + k], "q", 0, std::to_string(k + 1), "", "marker allele freq.", 0.1, 0.01, 1, 0);
    }
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            Name(rows[61 + 4 * (i - 1) + (j - 1)], "d", 1, std::to_string(10 * i + j), "", "disequilibrium", 0, 0.01,
                 1, -1);
    for (int r = 77; r < kParamRows; ++r) {
        rows[r].longName = "";
        rows[r].constraintCode = 0;
    }
}

void ResetLinkageRows(ParamRow* rows, const double* frequencies) {
    for (int r = 50; r < kParamRows; ++r) {
        ParamRow& p = rows[r];
        // Position -1 keeps the row out of the fit until the user includes it.
        p.position = -1;
        p.link = -1;
        p.estimate = 0;
        p.aux = 0;
        p.value = p.defValue;
        p.step = p.defStep;
        p.upper = p.defUpper;
        p.lower = p.defLower;
    }
    // Reads exactly four entries, so frequencies must hold at least four values.
    for (int k = 0; k < 4; ++k) rows[53 + k].value = frequencies[k];
}

void TakeStagedSegregationRows(const ParamDef* staged, ParamRow* rows, int32_t stagedWord3) {
    // Stops one short of kSegregationRows, leaving the last segregation row as it was.
    for (int r = 0; r < kSegregationRows - 1; ++r) {
        const ParamDef& s = staged[r];
        ParamRow& p = rows[r];
        p.position = s.position;
        p.link = s.link;
        p.estimate = s.estimate;
        p.aux = s.aux;
        p.value = s.value;
        p.upper = s.upper;
        p.lower = s.lower;
        p.defValue = s.defValue;
        p.defStep = s.defStep;
        p.step = kHeldStep;
        // With a staged word 3 above 1 the row's step is re-derived from its range: upper 1, lower
        // 0 gives a step of 0.1.
        if (stagedWord3 > 1) {
            p.defStep = (s.upper - s.lower) / 10;
            p.step = p.defStep;
        }
        p.slot = SlotOfRow(r);
    }
}

}  // namespace orv
