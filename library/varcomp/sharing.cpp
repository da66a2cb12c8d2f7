// The run's scope, the sharing proportions of the shared components and the
// first steps that every univariate variance-component export takes.
#include <new>

#include "library/interface/family_record.h"
#include "library/varcomp/varcomp.h"

namespace vesku {

// Remembers the run that was current and installs a fresh one; when the allocation fails, m_run
// stays null and rs.varComp keeps pointing at the outer run.
VarCompScope::VarCompScope() : m_outer(rs.varComp) {
    m_run = new (std::nothrow) VarCompRun();
    if (m_run != nullptr) rs.varComp = m_run;
}

// The outer run is restored first. The report pointers are cleared only when they still show this
// run's second vector, because the delete below frees that storage; the delete does nothing when
// m_run is null.
VarCompScope::~VarCompScope() {
    rs.varComp = m_outer;
    // The quasi runs show their second vector through reportValues; it goes
    // with the run.
    if (m_run != nullptr && rs.reportValues == m_run->quasi.second) {
        rs.reportValues = nullptr;
        rs.reportSteps = nullptr;
    }
    delete m_run;
}

namespace {

// The index is absolute into rs.dat; any value below rs.missingCode counts as measured.
bool Measured(int32_t index) { return rs.dat[index] < rs.missingCode; }

// A ratio that is 0 when the denominator is 0; for example 6 of 10 gives 0.6.
double Share(long long count, long long of) {
    return of != 0 ? static_cast<double>(count) / static_cast<double>(of) : 0.0;
}

}  // namespace

// Counts, over the included pedigrees (luk 0) and their nuclear-family records, the measured
// members that share a spouse, household, sibling or twin environment. With pedigrees as the unit
// the counts are divided by the number of measured individuals; otherwise by the household count.
// Example, pedigree unit, one family with two measured parents and three measured children: spouse
// 2, household 5, sibling 3, measured 5, giving 0.4, 1.0 and 0.6.
void ComputeSharingProportions(VarCompRun& run) {
    long long spouse = 0, household = 0, sib = 0, twin = 0, measured = 0;
    const bool pedigreeUnit = rs.transmissionCode == kVcPedigrees;
    const bool twins = rs.twinTerms != 0;
    const int P = rs.ins[0];
    for (int p = 0; p < P; ++p) {
        if (rs.luk[p] != 0) continue;
        const int32_t start = rs.ins[p + 1];
        // Pedigree p's records lie between icvl[p+1] and icvl[p+2]; each record takes rs.ncv[pos]
        // + 2 entries.
        for (int32_t pos = rs.icvl[p + 1]; pos < rs.icvl[p + 2]; pos += rs.ncv[pos] + 2) {
            const NuclearFamilyRecord rec{rs.ncv + pos};
            // Member numbers in a record are 1-based within the pedigree, so start + number - 1 is
            // the absolute index.
            const bool m1 = Measured(start + rec.firstParent() - 1);
            const bool m2 = Measured(start + rec.secondParent() - 1);
            const int mp = (m1 ? 1 : 0) + (m2 ? 1 : 0);
            int mc = 0;
            int twinChildren = 0;
            for (int k = 0; k < rec.childCount(); ++k) {
                const int32_t index = start + rec.child(k) - 1;
                if (Measured(index)) ++mc;
                // Twin children are counted whether they are measured or not.
                if (TwinCode(index) != 0) ++twinChildren;
            }
            // In pedigree mode twins count only in families with more than one measured child; in
            // the other mode they count in any family with more than one measured member.
            if (pedigreeUnit) {
                if (mp == 2) spouse += 2;
                if (mp + mc > 1) {
                    household += mp + mc;
                    if (mc > 1) {
                        sib += mc;
                        if (twins) twin += twinChildren;
                    }
                }
            } else if (mp + mc > 1) {
                household += mp + mc;
                if (mc > 1) sib += mc;
                if (mp == 2) spouse += 2;
                if (twins) twin += twinChildren;
            }
        }
        if (pedigreeUnit) {
            for (int32_t i = start; i < rs.ins[p + 2]; ++i)
                if (Measured(i)) ++measured;
        }
    }
    // Components not set below keep 1.0, and so does the household share outside pedigree mode.
    for (double& w : run.sharing) w = 1.0;
    if (pedigreeUnit) {
        run.sharing[kCompSpouse] = Share(spouse, measured);
        run.sharing[kCompHousehold] = Share(household, measured);
        run.sharing[kCompSibling] = Share(sib, measured);
        run.sharing[kCompTwin] = Share(twin, measured);
    } else {
        run.sharing[kCompSpouse] = Share(spouse, household);
        run.sharing[kCompSibling] = Share(sib, household);
        run.sharing[kCompTwin] = Share(twin, household);
    }
}

// Stores the caller's arrays in the run state and applies the model options to the slot links and
// flags. It computes the sharing proportions last, after rs.twinCodes has been set.
void VarCompFirstSteps(VarCompRun& run, double* lnLOut, int32_t* relativePairCounts,
                       RelativePair** relativePairLists, int32_t* twinCodes, bool principalPhenotype) {
    rs.lnLOut = lnLOut;
    rs.relativePairCounts = relativePairCounts;
    rs.relativePairLists = relativePairLists;
    if (rs.twinTerms == 0) rs.values[kVcTwin] = 0.0;
    if (rs.modelOption2 == 0) {
        // Tie every sex-specific pair to its both-sexes slot. In the principal
        // phenotype slots 10 to 29 hold coefficients and trait identifiers,
        // so only the mean triple is tied there.
        static constexpr int kBases[] = {kVcMean,
                                         kVcIntercept,
                                         kVcCovariateCoef,
                                         kVcCovariateCoef + 3,
                                         kVcCovariateCoef + 6,
                                         kVcCovariateCoef + 9,
                                         kVcCovariateCoef + 12,
                                         kVcLinear,
                                         kVcQuadratic,
                                         kVcBreakPoint};
        for (int b : kBases) {
            rs.links[b + 1] = b;
            rs.links[b + 2] = b;
            rs.fixedMarks[b + 1] = '*';
            rs.fixedMarks[b + 2] = '*';
            if (principalPhenotype) break;
        }
    }
    if (principalPhenotype) {
        for (int j = 0; j < kVcMaxTraits; ++j) {
            rs.links[kVcPpCoefficient + j] = -1;
            rs.estimateFlags[kVcPpCoefficient + j] = 0;
        }
    }
    rs.twinCodes = twinCodes;
    ComputeSharingProportions(run);
}

}  // namespace vesku
