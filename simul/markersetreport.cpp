/*
 * Builds the tab-separated statistics text of a marker set from its source sample.
 * BuildTraitReport publishes the set's work arrays, relinks the source and writes a header. It
 * then writes a three-row block for each trait entry (TraitLines) and one row for each marker
 * (MarkerLine). Each helper reads the source column through the trait's slot and uses no column
 * when the trait's type, slot or individual count does not fit. Marker rows go through
 * MarkerStatistics and then HardyWeinbergTest, whose pooling rule sets the degrees of freedom.
 */
#include "simul/markersetreport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "sample/kernel_inputs.h"
#include "sample/marker_alleles.h"
#include "sample/traitchar.h"
#include "simul/markersetdoc.h"
#include "stats/distributions.h"
#include "stats/familystats.h"
#include "stats/markerstats.h"

namespace orv {

namespace {

std::string Fn(double v) { return FormatNumber(v); }

std::string Int(int32_t v) { return std::to_string(v); }

// Writes three rows: all, male, female. The right-hand columns carry one relative class per row
// (spouses, parent-offspring, sib pairs), each with its correlation, pair count and p-value.
void TraitLines(const CMarkerSetDoc& doc, const CVesku1Doc& source, const CCharCode& entry, std::string& text) {
    const TraitChar* t = source.GetTrait(entry.m_nCode);
    const float* values = t != nullptr && t->m_nType == TraitChar::kReal && t->m_nSlot >= 0 &&
                                  t->m_nSlot < kMaxTraitColumns && source.m_nIndividuals >= doc.m_nIndividuals
                              ? source.pxmas[static_cast<size_t>(t->m_nSlot)].get()
                              : nullptr;
    const int32_t* sexes = doc.Work_Array && doc.Work_Array->iProbStat.size() >= static_cast<size_t>(doc.m_nIndividuals)
                               ? doc.Work_Array->iProbStat.data()
                               : nullptr;
    // By the columns written, counts and moments hold all, male and female in 0-2 and the three
    // relative classes in 3-5. Spread holds three variances, then male minimum, male maximum,
    // female minimum and female maximum.
    int32_t counts[6] = {};
    double moments[6] = {}, spread[7] = {};
    TraitFamilyStatistics(values, sexes, counts, moments, spread);
    auto p = [&](int k) { return Fn(CorrelationPValue(counts[k], moments[k])); };
    // The All row's range spans both sexes' minima and maxima.
    text += entry.m_strName + "\tAll\t" + Int(counts[0]) + "\t" + Fn(moments[0]) + "\t" + Fn(spread[0]) + "\t" +
            Fn(std::min(spread[3], spread[5])) + "\t" + Fn(std::max(spread[4], spread[6])) + "\tSpouses\t" +
            Fn(moments[3]) + "\t" + Int(counts[3]) + "\t" + p(3) + "\r\n";
    text += "    \tMale\t" + Int(counts[1]) + "\t" + Fn(moments[1]) + "\t" + Fn(spread[1]) + "\t" + Fn(spread[3]) + "\t" +
            Fn(spread[4]) + "\tParent-Qffspr.\t" + Fn(moments[4]) + "\t" + Int(counts[4]) + "\t" + p(4) + "\r\n";
    text += "    \tFemale\t" + Int(counts[2]) + "\t" + Fn(moments[2]) + "\t" + Fn(spread[2]) + "\t" + Fn(spread[5]) + "\t" +
            Fn(spread[6]) + "\tSib Pairs\t" + Fn(moments[5]) + "\t" + Int(counts[5]) + "\t" + p(5) + "\r\n";
}

void MarkerLine(const CMarkerSetDoc& doc, const CVesku1Doc& source, const CMarker& entry, std::string& text) {
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    const TraitChar* t = source.GetTrait(entry.m_nCode);
    const int32_t* column = t != nullptr && t->m_nType == TraitChar::kMarker && t->m_nSlot >= 0 &&
                                    t->m_nSlot < kMaxTraitColumns && source.m_nIndividuals >= N
                                ? source.ptextmas[static_cast<size_t>(t->m_nSlot)].get()
                                : nullptr;
    std::vector<int32_t> allele1, allele2;
    if (t != nullptr) GenotypeAlleleCodes(*t, allele1, allele2);
    const CCharCodeList* alleles =
        t != nullptr && t->Loci && !t->Loci->m_codes.empty() ? &t->Loci->GetLocus(0)->m_alleles : nullptr;
    const int32_t K = alleles != nullptr ? std::max(alleles->m_nMaxCode, 0) : 0;

    // A genotype whose name does not give two alleles of the locus counts as untyped.
    std::vector<int32_t> codes(static_cast<size_t>(N), 0);
    int32_t typed = 0;
    for (int32_t i = 0; column != nullptr && i < N; ++i) {
        const int32_t c = column[i];
        // Codes beyond allele1's range are left at 0 as well.
        if (c > 0 && static_cast<size_t>(c) < allele1.size() && allele1[static_cast<size_t>(c)] > 0) {
            codes[static_cast<size_t>(i)] = c;
            ++typed;
        }
    }
    // Keeps data() pointing at an element for MarkerStatistics when the trait or its allele table
    // is absent.
    if (allele1.empty()) allele1.assign(1, 0), allele2.assign(1, 0);
    text += entry.m_strName + "\t" + Int(typed) + "\t";

    std::vector<int32_t> alleleCounts(static_cast<size_t>(K) + 1, 0);
    // One slot for each unordered genotype of K alleles, K(K+1)/2, plus one; for example, K = 2
    // gives 4.
    std::vector<int32_t> genotypes(static_cast<size_t>(K) * (K + 1) / 2 + 1, 0);
    int32_t family[4] = {};
    const int32_t informative =
        MarkerStatistics(codes.data(), allele1.data(), allele2.data(), alleleCounts.data(), family, genotypes.data());
    // Slot 0 of the allele counts serves as the typed count n for the frequency and the HWE test.
    const int32_t n = alleleCounts[0];

    int32_t firstNamed = 0;
    // Each named allele becomes a column. The frequency is that of the first named allele: for
    // example, 30 copies among n = 25 typed gives 30 / 50 = 0.6.
    for (int32_t k = 1; k <= K; ++k) {
        const std::string name = alleles->GetName(k);
        if (name.empty()) continue;
        text += name + "\t";
        if (firstNamed == 0) firstNamed = k;
    }
    // Without typed individuals there is no frequency.
    const double freq = firstNamed == 0 ? -1.0
                        : n > 0         ? alleleCounts[static_cast<size_t>(firstNamed)] / (2.0 * n)
                                        : kMissingDouble;
    text += Fn(freq) + "\t";

    double statistic = 0.0;
    int32_t df = 0;
    const double hwe = HardyWeinbergTest(K, alleleCounts.data(), genotypes.data(), n, statistic, df)
                           ? ChiSquarePValue(df, static_cast<float>(statistic))
                           : kMissingDouble;
    const double heterozygosity = family[1] > 0 ? static_cast<double>(family[2]) / family[1] : kMissingDouble;
    // Written in the header's order: Pedig. from family[3], Nuclear from family[0], No.parents
    // from family[1], heterozygosity as family[2] / family[1], then Inf.Sp.Pairs.
    text += Fn(hwe) + "\t" + Int(family[3]) + "\t" + Int(family[0]) + "\t" + Int(family[1]) + "\t" + Fn(heterozygosity) +
            "\t" + Int(informative) + "\t";
    // The Set and Position columns appear only for markers with a second name.
    if (!entry.m_strSecondName.empty()) {
        char position[64];
        std::snprintf(position, sizeof position, "%.2f", entry.m_dPosition);
        text += entry.m_strSecondName + "\t" + position + "\t";
    }
    text += "\r\n";
}

}  // namespace

bool HardyWeinbergTest(int32_t K, const int32_t* alleleCounts, const int32_t* genotypeCounts, int32_t n,
                       double& statistic, int32_t& df) {
    statistic = 0.0;
    df = 0;
    if (K < 1 || n <= 0 || alleleCounts == nullptr || genotypeCounts == nullptr) return false;
    double openOE = 0.0, openE = 0.0, heldOE = 0.0, heldE = 0.0;
    int32_t pooled = 0;
    // A cell whose expected count is above 10 adds its own term; smaller cells accumulate in the
    // open pool, each one counted in pooled.
    for (int32_t a = 1; a <= K; ++a)
        for (int32_t j = 1; j <= a; ++j) {
            double E = static_cast<double>(alleleCounts[a]) * alleleCounts[j] / (2.0 * n);
            if (a == j) E /= 2.0;
            const double O = genotypeCounts[a * (a - 1) / 2 + j - 1];
            if (E > 10.0) {
                statistic += (O - E) * (O - E) / E;
                continue;
            }
            openOE += O - E;
            openE += E;
            ++pooled;
            // Closing a pool moves it to held; a pool already held is then added as one term, and
            // pooled drops by one because its cells form one class.
            if (openE > 10.0) {
                if (heldE > 10.0) {
                    statistic += heldOE * heldOE / heldE;
                    --pooled;
                }
                heldOE = openOE;
                heldE = openE;
                openOE = openE = 0.0;
            }
        }
    // The leftover open pool merges with the held one into a final term. Example: K = 2, n = 50,
    // allele counts 90 and 10 give E = 40.5, 9 and 0.5; the last two pool to 9.5, pooled ends at
    // 1, and df = 3 - 2 - 1 = 0, so there is no test.
    if (openE > 1e-5 || heldE > 10.0) {
        statistic += (openOE + heldOE) * (openOE + heldOE) / (openE + heldE);
        --pooled;
    }
    df = K * (K + 1) / 2 - K - pooled;
    return df >= 1;
}

bool BuildTraitReport(CMarkerSetDoc& doc, std::string& text) {
    text.clear();
    PublishWorkArrays(doc, true);
    // The source may have been closed since it was last used: always found again.
    if (doc.RelinkSample() != 0 || doc.sourceSample == nullptr) return false;
    const CVesku1Doc& source = *doc.sourceSample;
    text = "Real Traits\r\nTraitName\tSample\tNo.\tAverage\tVariance\tMinimum\tMaximum\tRelatives\tCorrel\tPairs\tPi-Value\r\n";
    // Each trait entry gives three rows and each marker one row, in list order.
    for (const auto& e : doc.traitEntries) TraitLines(doc, source, *e, text);
    text += "Diallelic Markers\r\nSnpID\tNo.\tAllele1\tAllele2\tFreq.1\tHWE-P\tPedig.\tNuclear\tNo.parents\tHeterozyg."
            "\tInf.Sp.Pairs\tSet\tPosition\r\n";
    for (const auto& m : doc.markerList) MarkerLine(doc, source, *m, text);
    return true;
}

}  // namespace orv
