/*
 * Supplies the parameter-table row layouts of the model families. Each layout function reads the
 * table's settings through a read-only view and appends the parameter rows that those settings
 * call for. RegisterModelRowLayouts maps each analysis code to its layout, once. The atCreation
 * flag separates a table being made from one rebuilt later, and several rows appear in only one of
 * the two cases. The linkage layout ends with the segregation layout, so a linkage table also
 * lists the rows of its staged segregation model.
 */
#include "models/rowlayouts.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "optim/paramtable.h"
#include "optim/records.h"
#include "optim/staging.h"

namespace orv {
namespace {

// The segregation family (codes 0, 2, 5-8) and the staged segregation model under a
// model-based linkage analysis (code 1).
void SegregationRows(CParamTable& t, bool atCreation) {
    const int32_t code = t.Code();
    // as_const selects the read-only words, so a layout cannot change the settings it reads.
    const ConstSegrWords g = std::as_const(t.m_settings).Segr();
    // The bivariate code gets no genotype rows; genotypes 1 gives rows 1 and 2, and any other
    // value gives row 0.
    if (code != kCodeBivariate) {
        if (g.genotypes == 1) {
            t.AppendRow(1, 0);
            t.AppendRow(2, 0);
        } else {
            t.AppendRow(0, 0);
        }
    }
    // The two-locus code takes its own short list instead: rows 17, 18, optionally 15, and 16.
    if (code != kCodeTwoLocus) {
        if (g.sexEffect > 0)
            t.AddRows(6, 6, 0);
        else
            t.AddRows(3, 3, 0);
        t.AddRows(12, 3, 0);
        if (g.assortative == 1) t.AppendRow(15, 0);
        t.AddRows(16, 3, 0);
        if (code == kCodeBiCross) t.AppendRow(49, 0);
        if (g.covariate > 0) {
            const bool sex = g.sexEffect > 0;
            // Each dependence setting picks its row blocks according to the sex effect: with a sex
            // effect and male dependence 2, the blocks start at 22 and 43.
            if (!sex && g.maleDependence > 0) t.AddRows(19, 3, 0);
            if (sex && g.maleDependence > 0) t.AddRows(22, 3, 0);
            if (sex && g.femaleDependence > 0) t.AddRows(25, 3, 0);
            if (!sex && g.maleDependence > 2) t.AddRows(28, 3, 0);
            if (!sex && g.maleDependence == 2) t.AddRows(40, 3, 0);
            if (sex && g.maleDependence > 2) t.AddRows(31, 3, 0);
            if (sex && g.maleDependence == 2) t.AddRows(43, 3, 0);
            if (sex && g.femaleDependence > 2) t.AddRows(34, 3, 0);
            if (sex && g.femaleDependence == 2) t.AddRows(46, 3, 0);
        }
    } else {
        t.AppendRow(17, 0);
        t.AppendRow(18, 0);
        if (g.genotypes == 2) t.AppendRow(15, 0);
        t.AppendRow(16, 0);
    }
    // The rows from 37 are added and the transmission code is applied, except for the bivariate
    // code, the seventh marker code and two genotypes.
    if (!(code == kCodeBivariate || code == kCodeMarkerSegregation7 || g.genotypes == 2)) {
        t.AddRows(37, 3, 0);
        t.ApplyTransmissionCode(false);
    }
    if (code == kCodeMarkerSegregation7 && g.mode > 0) {
        t.AppendRow(37, 0);
        t.AppendRow(38, 0);
    }
    // Constraints are restored on a rebuild, or at creation only once the staging has a variant
    // loaded.
    if (code == kCodeLinkage && (!atCreation || (t.m_pStaging != nullptr && t.m_pStaging->variantLoaded != 0))) {
        t.RestoreConstraints();
        t.ApplyTransmissionCode(true);
    }
}

// The transmission tests' counts, means, variances and P-values.
void TdtRows(CParamTable& t, bool atCreation) {
    const ConstTdtWords w = std::as_const(t.m_settings).Tdt();
    t.AppendRow(50, 1);
    t.AppendRow(51, 1);
    // On a rebuild with transmission set, row 65 comes right after row 51.
    if (!atCreation && w.transmission > 0) t.AppendRow(65, 1);
    t.AddRows(52, 4, 1);
    // Row 70 is always listed at creation; later, only when sampling is not 2.
    if (atCreation || w.sampling != 2) t.AppendRow(70, 1);
    t.AddRows(56, 4, 1);
    t.AppendRow(63, 1);
    t.AppendRow(62, 1);
    t.AppendRow(64, 1);
    t.AddRows(66, 4, 1);
    if (w.fbat == 1) t.AppendRow(65, 1);
    if (w.qtdt == 1) {
        t.AppendRow(60, 1);
        t.AppendRow(61, 1);
    }
}

// Model-based linkage: recombination, marker allele frequencies, disequilibrium and the
// trait-marker haplotypes, then the staged segregation model's rows.
void LinkageRows(CParamTable& t, bool atCreation) {
    const ConstLinkageWords l = std::as_const(t.m_settings).Linkage();
    if (l.sexRecombination > 0) {
        t.AppendRow(51, 1);
        t.AppendRow(52, 1);
    } else {
        t.AppendRow(50, 1);
    }
    t.AddRows(53, l.alleleCount - 1, 1);
    if (l.disequilibrium == 1) t.AddRows(57, l.alleleCount - 1, 1);
    if (l.genotypes == 3 || l.genotypes == 4) {
        // For three or four genotypes, the haplotype rows take their bounds and default bounds
        // from row 6 with a sex effect, else from row 3; rows 61-62 are listed with haplotypes,
        // else 61-66, and then row 67.
        const ParamRow& src = t.m_rows[l.sexEffect > 0 ? 6 : 3];
        const int last = l.haplotypes > 0 ? 62 : 66;
        for (int r = 61; r <= last; ++r) {
            ParamRow& p = t.m_rows[r];
            p.upper = p.defUpper = src.upper;
            p.lower = p.defLower = src.lower;
            t.AppendRow(r, 1);
        }
        t.AppendRow(67, 1);
    }
    if (l.haplotypes == 0 && l.genotypes < 3) {
        // The pairs of haplotypes (trait allele x marker allele) of A marker alleles.
        const int A = l.alleleCount;
        int r = 61;
        auto take = [&](int n) {
            for (int i = 0; i < n; ++i) t.AppendRow(r++, 1);
        };
        // The loop walks the haplotype pairs by diagonals e: with A = 2 it appends rows 61, 65,
        // 66, 73, 74 and 96.
        for (int e = 0; e <= 2 * A - 2; ++e) {
            if (e < A) {
                take(A - e - 1);
                r += 5 - A;
                take(A);
                r = r - A + 5;
                if (A == e + 1) r += (14 - A) * (5 - A) / 2;
            } else {
                take(2 * A - e - 1);
                r += 5 - A;
            }
        }
    }
    SegregationRows(t, atCreation);
}

// Linkage of two markers.
void TwoMarkerRows(CParamTable& t, bool /*atCreation*/) {
    const ConstLinkageWords l = std::as_const(t.m_settings).Linkage();
    if (l.sexRecombination > 0) {
        t.AppendRow(51, 1);
        t.AppendRow(52, 1);
    } else {
        t.AppendRow(50, 1);
    }
    t.AddRows(53, l.alleleCount - 1, 1);
    // Haplotypes minus one rows are added from 57; with disequilibrium, one block follows for each
    // marker allele but the last, the blocks four rows apart: three alleles give blocks from 61
    // and 65.
    t.AddRows(57, l.haplotypes - 1, 1);
    if (l.disequilibrium == 1)
        for (int d = 0; d <= l.alleleCount - 2; ++d) t.AddRows(61 + 4 * d, l.haplotypes - 1, 1);
}

// The variance-component family (codes 9, 11, 14, 15, 17, 18).
void VarianceComponentRows(CParamTable& t, bool atCreation) {
    const int32_t code = t.Code();
    const ConstVcWords v = std::as_const(t.m_settings).Vc();
    // The triangle series has its own parameters only: the means and components of the
    // univariate model are not part of it (and carry no names there).
    if (code == kCodeTriangle) {
        // The triangle series lists rows 60-74 for three trait rows, otherwise 60-66, each marked
        // referenced, and nothing else.
        const int last = v.traitRows == 3 ? 74 : 66;
        for (int r = 60; r <= last; ++r) {
            t.AppendRow(r, 1);
            t.m_rows[r].referenced = 1;
        }
        return;
    }
    // A single covariate applies when several covariates are off or the covariate count is 0.
    const bool oneCovariate = v.severalCovariates == 0 || v.covariates == 0;
    if (oneCovariate) {
        if (v.sexEffect > 0) {
            t.AppendRow(51, 1);
            t.AppendRow(52, 1);
            if (!atCreation) {
                if (v.maleDependence > 0) t.AppendRow(79, 1);
                if (v.maleDependence == 2) t.AppendRow(82, 1);
                if (v.maleDependence > 2) t.AppendRow(85, 1);
                if (v.femaleDependence > 0) t.AppendRow(80, 1);
                if (v.femaleDependence == 2) t.AppendRow(83, 1);
                if (v.femaleDependence > 2) t.AppendRow(86, 1);
            }
        } else {
            t.AppendRow(50, 1);
            if (!atCreation) {
                if (v.maleDependence > 0) t.AppendRow(78, 1);
                if (v.maleDependence == 2) t.AppendRow(81, 1);
                if (v.maleDependence > 2) t.AppendRow(84, 1);
            }
        }
    } else if (v.covariates > 0) {
        // With several covariates there are at most five; with a sex effect each adds two rows
        // three apart, so two covariates give rows 64, 65, 67 and 68.
        const int covariates = std::min(v.covariates, 5);
        if (v.sexEffect > 0) {
            t.AppendRow(61, 1);
            t.AppendRow(62, 1);
            for (int p = 0; p < covariates; ++p) {
                t.AppendRow(64 + 3 * p, 1);
                t.AppendRow(65 + 3 * p, 1);
            }
        } else {
            t.AppendRow(60, 1);
            for (int p = 0; p < covariates; ++p) t.AppendRow(63 + 3 * p, 1);
        }
    }
    t.AddRows(53, 4, 1);
    const bool quasi = code == kCodeQuasiVC || code == kCodeQuasiVCBivariate;
    // For the quasi codes, the total-variance row is listed here only at creation; on a rebuild it
    // is added below together with row 94.
    if (v.totalVariance == 1 && (atCreation || !quasi)) t.AppendRow(59, 1);
    t.AppendRow(57, 1);
    if (v.twins > 0) t.AppendRow(58, 1);
    if (!atCreation && quasi) {
        const bool computed = v.totalVariance == 1;
        if (computed) {
            t.AppendRow(59, 1);
            t.AppendRow(94, 1);
        }
        t.MarkComputed(57, computed);
        // Rows 50, 51, 60 and 61 are marked only when they have a non-negative position; the
        // total-variance setting decides whether they count as computed.
        for (int r : {50, 51, 60, 61})
            if (t.m_rows[r].position >= 0) t.MarkComputed(r, computed);
    }
    if (code == kCodeVCBivariate || code == kCodeQuasiVCBivariate) {
        t.AddRows(87, 5, 1);
        if (v.twins > 0) t.AppendRow(92, 1);
        if (atCreation || (code == kCodeVCBivariate && v.totalVariance == 1)) t.AppendRow(93, 1);
        if (code == kCodeQuasiVCBivariate && !atCreation) {
            t.AddRows(95, 5, 1);
            if (v.twins > 0) t.AppendRow(100, 1);
        }
    }
    if (code == kCodePrincipal) {
        // The principal model lists one row per listed trait from row 60, at most ten: four traits
        // give rows 60-63.
        for (int r = 60; r <= 59 + std::min(v.traitRows, 10); ++r) {
            t.AppendRow(r, 1);
            t.m_rows[r].referenced = 1;
        }
    }
}

}  // namespace

void RegisterModelRowLayouts() {
    static std::once_flag once;
    // call_once registers every code a single time, however often and from however many threads
    // this is called.
    std::call_once(once, [] {
        for (int32_t code : {kCodeSegregation, kCodeMarkerSegregation, kCodeBivariate, kCodeTwoLocus,
                             kCodeMarkerSegregation7, kCodeBiCross})
            RegisterRowLayout(code, SegregationRows);
        RegisterRowLayout(kCodeLinkage, LinkageRows);
        RegisterRowLayout(kCodeTdt, TdtRows);
        RegisterRowLayout(kCodeTwoMarkers, TwoMarkerRows);
        for (int32_t code : {kCodeVarComp, kCodeVCBivariate, kCodePrincipal, kCodeQuasiVC, kCodeQuasiVCBivariate,
                             kCodeTriangle})
            RegisterRowLayout(code, VarianceComponentRows);
    });
}

}  // namespace orv
