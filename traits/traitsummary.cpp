/*
 * Builds the Default-view summary text of one trait. An integer or real trait's column is copied
 * into a float array and run through the statistics report's TraitBlockStatistics, with per-sex
 * minima and maxima added. A text-coded or marker trait gets a count of each phenotype code and
 * its frequency among the measured individuals, plus the labels and interval count the
 * distribution chart uses. A marker then goes on to MarkerPart, which maps genotype codes to
 * allele pairs, runs MarkerStatistics and pools small classes in HardyWeinbergTest.
 */
#include "traits/traitsummary.h"

#include <algorithm>
#include <cmath>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "sample/import_fields.h"
#include "sample/vesku1doc.h"
#include "stats/distributions.h"
#include "stats/markerstats.h"
#include "traits/traitstatistics.h"

namespace orv {

namespace {

std::string F(double v) { return FormatNumber(v); }
std::string I(int32_t n) { return std::to_string(n); }

// An extreme of a group without values stays at the missing mark (negative for a maximum):
// both print as an empty cell.
double Extreme(double v) { return v <= -kMissingDouble ? kMissingDouble : v; }

std::string OriginLine(const TraitChar& trait) {
    // Kind 1 prints a derived line and kind 2 an adjusted line, each with the origin text. A kind
    // above 2 prints only the origin text, and 0 or below prints nothing.
    switch (trait.m_nOriginKind) {
        case 1:
            return "Derived trait <" + trait.m_strOrigin + ">\r\n";
        case 2:
            return "Adjusted trait\r\n" + trait.m_strOrigin + "\r\n";
        default:
            return trait.m_nOriginKind > 2 ? trait.m_strOrigin + "\r\n" : std::string();
    }
}

std::string QuantitativePart(const CVesku1Doc& doc, const TraitChar& trait, const int32_t* sexes) {
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    const int32_t slot = trait.m_nSlot;
    // The values start as missing, so a slot out of range or without data gives statistics with
    // zero counts.
    std::vector<float> values(static_cast<size_t>(N), kMissingFloat);
    if (slot >= 0 && slot < kMaxTraitColumns) {
        // Real columns are copied as they stand; integer columns are converted one element at a
        // time.
        if (trait.m_nType == TraitChar::kReal && doc.pxmas[static_cast<size_t>(slot)])
            std::copy(doc.pxmas[static_cast<size_t>(slot)].get(), doc.pxmas[static_cast<size_t>(slot)].get() + N,
                      values.begin());
        if (trait.m_nType == TraitChar::kInteger && doc.pmas[static_cast<size_t>(slot)])
            for (int32_t i = 0; i < N; ++i)
                values[static_cast<size_t>(i)] = static_cast<float>(doc.pmas[static_cast<size_t>(slot)][i]);
    }
    const TraitBlockStatistics s = ComputeTraitBlockStatistics(values.data(), sexes);
    // The All row shows the overall extremes. The male row uses spread[3] and [4], and the female
    // row spread[5] and [6], with the maxima passed through Extreme.
    const double lo = s.Minimum(), hi = s.Maximum();
    std::string text = " trait   Min= " + F(lo) + "\tMax= " + F(hi) + "\r\n\r\n";
    text += "\tNo.\tAverage\tVariance\tMinimum\tMaximum\r\n";
    auto line = [&](const char* label, int g, double mn, double mx) {
        return std::string(label) + "\t" + I(s.counts[g]) + "\t" + F(s.moments[g]) + "\t" + F(s.spread[g]) + "\t" +
               F(mn) + "\t" + F(mx) + "\r\n";
    };
    text += line("   All", 0, lo, hi);
    text += line("  Male", 1, s.spread[3], Extreme(s.spread[4]));
    text += line("Female", 2, s.spread[5], Extreme(s.spread[6]));
    return text + FormatRelativesLines(s.moments + 3, s.counts + 3, s.counts + 3);
}

std::string MarkerPart(const CVesku1Doc& doc, const TraitChar& trait, const int32_t* column, int32_t G) {
    // Without a locus or genotype codes there is no marker part; the locus's first entry supplies
    // the alleles.
    if (!trait.Loci || trait.Loci->m_codes.empty()) return std::string();
    const CCharCodeList& alleles = trait.Loci->GetLocus(0)->m_alleles;
    const int32_t nA = alleles.m_nCount;
    // A is the largest allele code plus 1, so allele codes 1..A-1 index the count arrays directly.
    const int32_t A = std::max(alleles.m_nMaxCode, 0) + 1;

    // The alleles of every genotype code; a genotype whose names the locus does not hold
    // has none and its carriers count as untyped.
    std::vector<int32_t> allele1(static_cast<size_t>(G), 0), allele2(static_cast<size_t>(G), 0);
    std::vector<char> typedCode(static_cast<size_t>(G), 0);
    // The loop starts at code 1 because code 0 marks an untyped individual.
    for (int32_t c = 1; c < G; ++c) {
        const CCharCode* code = trait.Phenotypes->FindByCode(c);
        if (code == nullptr) continue;
        std::string a, b;
        SplitGenotypeText(code->m_strName, a, b);
        const int32_t ca = alleles.GetCode(a), cb = alleles.GetCode(b);
        // Both allele names must resolve to codes in 1..A-1. Otherwise the genotype stays untyped.
        if (ca < 1 || cb < 1 || ca >= A || cb >= A) continue;
        allele1[static_cast<size_t>(c)] = ca;
        allele2[static_cast<size_t>(c)] = cb;
        typedCode[static_cast<size_t>(c)] = 1;
    }
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    std::vector<int32_t> codes(static_cast<size_t>(N), 0);
    for (int32_t i = 0; i < N && column != nullptr; ++i) {
        const int32_t c = column[i];
        // Codes outside 1..G-1 and genotypes without alleles become 0, so MarkerStatistics treats
        // their carriers as untyped.
        codes[static_cast<size_t>(i)] = c >= 1 && c < G && typedCode[static_cast<size_t>(c)] ? c : 0;
    }
    std::vector<int32_t> alleleCounts(static_cast<size_t>(A), 0);
    // There is one slot per unordered allele pair plus one. For example, A = 4 (alleles 1..3)
    // gives 6 classes, so 7 slots.
    std::vector<int32_t> classCounts(static_cast<size_t>(A) * static_cast<size_t>(A - 1) / 2 + 1, 0);
    int32_t family[4] = {0, 0, 0, 0};
    const int32_t informative = MarkerStatistics(codes.data(), allele1.data(), allele2.data(), alleleCounts.data(),
                                                 family, classCounts.data());
    // Entry 0 of alleleCounts holds the typed count T. Frequencies divide by 2T because each typed
    // individual carries two copies: for example, 30 copies among 50 typed give 0.3.
    const int32_t T = alleleCounts[0];

    // family[3] counts pedigrees, [0] nuclear families, [1] measured parents and [2] heterozygous
    // parents. Heterozygosity is [2]/[1]: for example, 12/40 gives 0.3.
    std::string text = "Pedigrees " + I(family[3]) + "\r\nNuclear families " + I(family[0]) +
                       "\r\nMeasured parents " + I(family[1]) + "\r\nHeterozygous parents " + I(family[2]) +
                       "\r\nHeterozygsity " + F(static_cast<double>(family[2]) / family[1]) + "\r\n";
    text += "Alleles " + I(nA) + "\r\nInformative Spouses Pairs for Linkage " + I(informative) + "\r\nAllele\tFreq.\r\n";
    for (int32_t a = 1; a < A; ++a) {
        const CCharCode* code = alleles.FindByCode(a);
        if (code == nullptr || code->m_strName.empty()) continue;
        text += code->m_strName + "\t" + F(alleleCounts[static_cast<size_t>(a)] / (2.0 * T)) + "\r\n";
    }
    const HardyWeinbergResult hwe = HardyWeinbergTest(A, alleleCounts.data(), classCounts.data(), T);
    text += "HWE: excluded classes(n<10)\t" + I(hwe.excluded) + "\r\nChi-square\td.f.\tP-value\r\n" +
            F(hwe.chiSquare) + "\t" + I(hwe.df) + "\t" + F(hwe.pValue);
    return text;
}

}  // namespace

HardyWeinbergResult HardyWeinbergTest(int32_t A, const int32_t* alleleCounts, const int32_t* classCounts,
                                      int32_t typed) {
    HardyWeinbergResult r;
    struct Pool {
        double d = 0, e = 0;  // sums of O - E and of E
    } open, closed;
    for (int32_t i = 1; i < A; ++i)
        for (int32_t j = 1; j <= i; ++j) {
            // This is the triangular layout. For example, class (2,1) sits at 1 and class (3,3) at
            // 3 + 3 - 1 = 5.
            const double O = classCounts[i * (i - 1) / 2 + j - 1];
            // E = ci*cj/(2T), which is 2*pi*pj*T; homozygotes halve it to pi²T. For example, with
            // T = 50, c1 = 60 and c2 = 40: E(2,1) = 24 and E(1,1) = 18.
            double E = typed > 0 ? static_cast<double>(alleleCounts[i]) * alleleCounts[j] / (2.0 * typed) : 0.0;
            if (i == j) E /= 2;
            if (E > 10) {
                r.chiSquare += (O - E) * (O - E) / E;
                continue;
            }
            // A small class joins the open pool and counts as excluded until the pool closes.
            open.d += O - E;
            open.e += E;
            ++r.excluded;
            // When the open pool passes 10, it becomes the closed pool. A closed pool it replaces
            // is scored first, and one excluded class is given back for it, because a pool of k
            // classes loses k - 1 degrees.
            if (open.e > 10) {
                if (closed.e > 10) {
                    r.chiSquare += closed.d * closed.d / closed.e;
                    --r.excluded;
                }
                closed = open;
                open = Pool{};
            }
        }
    // Leftover small classes are merged with the last closed pool and scored together. When
    // nothing is left over, the closed pool is scored alone.
    if (open.e > 0.00001 || closed.e > 10) {
        const double d = open.d + closed.d;
        r.chiSquare += d * d / (open.e + closed.e);
        --r.excluded;
    }
    // The number of classes, minus the A - 1 estimated frequencies, minus the pooled losses. For
    // example, A = 4 gives 6 - 3 = 3 before exclusions.
    r.df = A * (A - 1) / 2 - A + 1 - r.excluded;
    // With no degrees of freedom left, the P-value is missing.
    r.pValue = r.df >= 1 ? ChiSquarePValue(r.df, static_cast<float>(r.chiSquare)) : kMissingDouble;
    return r;
}

TraitSummary BuildTraitSummary(const CVesku1Doc& doc, const TraitChar& trait, const int32_t* sexes) {
    TraitSummary s;
    s.type = trait.m_nType;
    s.text = OriginLine(trait);
    switch (trait.m_nType) {
        case TraitChar::kInteger:
            s.text += "Integer" + QuantitativePart(doc, trait, sexes);
            return s;
        case TraitChar::kReal:
            s.text += "Real" + QuantitativePart(doc, trait, sexes);
            return s;
        case TraitChar::kText:
            s.text += "Text";
            break;
        case TraitChar::kMarker:
            s.text += "Marker";
            break;
        default:
            return s;
    }
    // Without a phenotype list, only the type word is printed.
    if (!trait.Phenotypes) return s;

    const CCharCodeList& list = *trait.Phenotypes;
    const int32_t G = std::max(list.m_nMaxCode, 0) + 1;
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    const int32_t slot = trait.m_nSlot;
    const int32_t* column =
        slot >= 0 && slot < kMaxTraitColumns ? doc.ptextmas[static_cast<size_t>(slot)].get() : nullptr;
    int32_t measured = 0;
    std::vector<int32_t> perCode(static_cast<size_t>(G), 0);
    for (int32_t i = 0; i < N && column != nullptr; ++i) {
        const int32_t c = column[i];
        // Codes of 0 or below mean unmeasured. A code of G or above counts as measured but has no
        // per-code slot.
        if (c <= 0) continue;
        ++measured;
        if (c < G) ++perCode[static_cast<size_t>(c)];
    }
    s.text += " trait\r\nPhenotypes " + I(list.m_nCount) + "\r\nMeasured Ind. " + I(measured) + "\r\nPhenoT\t Freq\r\n";
    s.labels.assign(static_cast<size_t>(G), std::string());
    for (int32_t c = 1; c < G; ++c) {
        const CCharCode* code = list.FindByCode(c);
        if (code == nullptr) continue;
        s.labels[static_cast<size_t>(c)] = code->m_strName;
        if (!code->m_strName.empty())
            s.text += code->m_strName + "\t" + F(static_cast<double>(perCode[static_cast<size_t>(c)]) / measured) + "\r\n";
    }
    // There is one chart interval per code 1..G-1.
    s.intervals = G - 1;
    if (trait.m_nType == TraitChar::kMarker) s.text += MarkerPart(doc, trait, column, G);
    return s;
}

}  // namespace orv
