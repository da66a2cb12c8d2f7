// An iteration's sample: the trait model handed to the simulation engine, a fresh replicate
// drawn into the document's columns, the derived traits recomputed on it, the sample's
// statistics recorded in a new iteration; and the trait statistics and default parameters
// the model runs start from.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/missing.h"
#include "models/segrdefaults.h"
#include "optim/optim.h"
#include "sample/vesku1doc.h"
#include "serial/lhratio.h"
#include "serial/records.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"
#include "traits/columnexpr.h"
#include "traits/mathform.h"
#include "traits/standardize.h"

namespace orv {

namespace {

// The real column of a simulated trait, by its name; column 0 (or 1) when the document has
// no such trait.
int32_t SimulatedColumn(const CVesku1Doc& doc, const char* name, int32_t fallback) {
    // FindTraitKey gives a negative key for an unknown name. An unknown name, a trait that is not
    // real, or one without a slot (negative m_nSlot) all yield the caller's fallback; otherwise
    // the trait's slot is returned.
    const int32_t key = doc.FindTraitKey(name);
    const TraitChar* t = key < 0 ? nullptr : doc.GetTrait(key);
    return t != nullptr && t->m_nType == TraitChar::kReal && t->m_nSlot >= 0 ? t->m_nSlot : fallback;
}

// The source trait's name in a standardised trait's origin text: from its 14th character
// (after "Standardized ") to the first line break.
std::string StandardizedSource(const std::string& origin) {
    // Origins of 13 characters or fewer have nothing after the prefix and give an empty name. For
    // example, "Standardized BMI\r\nrest" gives "BMI", and an origin with no "\r\n" gives the
    // whole remainder.
    if (origin.size() <= 13) return std::string();
    const std::string rest = origin.substr(13);
    const size_t br = rest.find("\r\n");
    return br == std::string::npos ? rest : rest.substr(0, br);
}

}  // namespace

// Copies the document's trait model and ascertainment settings into the engine, and points the
// engine's sample view at the document's own arrays, so the simulation writes straight into the
// document's columns. A negative individual count is clamped to 0.
void CSerialRun::FillEngineSettings() {
    const CSimulModel& m = doc.simulModel;
    CSimEngine& e = engine;
    CWorkArrays* w = doc.Work_Array.get();
    const auto n = static_cast<size_t>(std::max(doc.m_nIndividuals, 0));
    // iProbStat holds two halves of n entries each: sex codes first, then proband codes (see the
    // spans below). It is reloaded when it is shorter than 2n.
    if (w != nullptr && w->iProbStat.size() < 2 * n) w->LoadProbStat(doc);

    SimSampleView v;
    // The pedigree, founder and code spans are set only when both arrays cover n individuals;
    // otherwise they stay as a default-constructed view.
    if (w != nullptr && w->mmm.size() >= n && w->iProbStat.size() >= 2 * n) {
        v.pedigreeStart = w->ins;
        v.nuclearStart = w->icvl;
        v.nuclearRecords = w->ncv;
        v.founderNumbers = std::span<const int32_t>(w->mmm.data(), n);
        v.sexCodes = std::span<const int32_t>(w->iProbStat.data(), n);
        v.probandCodes = std::span<int32_t>(w->iProbStat.data() + n, n);
    }
    for (int l = 0; l < CSimulModel::kLoci; ++l) {
        const int32_t c = m.locusColumn[l];
        // A locus whose column index is negative, out of range or without storage gets an empty
        // span, so zeroing and simulating that locus touch nothing.
        int32_t* column = c >= 0 && c < kMaxTraitColumns ? doc.ptextmas[static_cast<size_t>(c)].get() : nullptr;
        v.genotypes[static_cast<size_t>(l)] = column != nullptr ? std::span<int32_t>(column, n) : std::span<int32_t>();
    }
    const int32_t col1 = SimulatedColumn(doc, kSimTraitName, 0);
    if (float* t1 = doc.pxmas[static_cast<size_t>(col1)].get()) v.trait1 = std::span<float>(t1, n);
    // Any trait count other than 2 runs as one trait. A second trait whose column has no storage
    // also drops the run back to one trait.
    e.nSimTraits = m.nTraits == 2 ? 2 : 1;
    if (e.nSimTraits == 2) {
        const int32_t col2 = SimulatedColumn(doc, kSimTrait2Name, 1);
        if (float* t2 = doc.pxmas[static_cast<size_t>(col2)].get()) v.trait2 = std::span<float>(t2, n);
        else e.nSimTraits = 1;
    }
    e.SetSample(v);

    for (int l = 0; l < CSimulModel::kLoci; ++l) {
        e.nSimAlleles[l] = m.nSimAlleles[l];
        for (int a = 0; a < CSimulModel::kAlleles; ++a) e.SimAlleleFreq[a][l] = m.simAlleleFreq[a][l];
        e.SimTheta[l] = m.simTheta[l];
    }
    for (int g = 0; g < CSimEngine::kGenes; ++g) {
        e.nGeneLocus[g] = m.geneLocus[g];
        e.GeneHerit[g] = m.geneHerit[g];
        e.GeneDominance[g] = m.geneDominance[g];
        for (int c = 0; c < 3; ++c) e.GenotypeEffect[g][c] = m.genotypeEffect[g][c];
    }
    std::copy(std::begin(m.dPrime), std::end(m.dPrime), e.DPrime);
    std::copy(std::begin(m.haploFreq), std::end(m.haploFreq), e.HaploFreq);
    e.nLdTraitLocus = m.ldTraitLocus;
    e.nLdMarkerLocus = m.ldMarkerLocus;
    // Each residual correlation triple is ordered spouse, parent-offspring, sib, for both traits.
    e.SpouseCorr = m.residCorrel1[0];
    e.ParentOffCorr = m.residCorrel1[1];
    e.SibCorr = m.residCorrel1[2];
    e.ResidSD1 = m.residSD1;
    e.SpouseCorr2 = m.residCorrel2[0];
    e.ParentOffCorr2 = m.residCorrel2[1];
    e.SibCorr2 = m.residCorrel2[2];
    e.ResidSD2 = m.residSD2;
    e.TraitCorr12 = m.traitCorrel;
    e.nAscertMode = doc.pedigreeMode;
    e.PointerLevel = doc.ascertModel.pointerLowerLevel;
    e.ProbandLowLevel = doc.ascertModel.probandLowerLevel;
    e.ProbandConstLevel = doc.ascertModel.probandConstantLevel;
    e.ProbandMaxPi = doc.ascertModel.probandMaxPi;
    // Both masks are cleared on every fill so that an earlier sample's masks do not remain. The
    // marker mask is set only when trait missingness is also in use.
    e.MissTraitMask = {};
    e.MissMarkerMask = {};
    if (doc.traitMissingCount > 0) {
        // Each span's length is the smaller of the stored count and the vector's size, so it never
        // reaches past the vector.
        e.MissTraitMask = std::span<int32_t>(doc.traitMissing.data(),
                                             std::min(doc.traitMissing.size(), static_cast<size_t>(doc.traitMissingCount)));
        if (doc.markerMissingCount > 0)
            e.MissMarkerMask = std::span<int32_t>(
                doc.markerMissing.data(), std::min(doc.markerMissing.size(), static_cast<size_t>(doc.markerMissingCount)));
    }
    // The engine receives pointers to document fields rather than their values, so it reads
    // whatever the document holds when it uses them.
    e.corrTables = {&doc.pedigreeMode, &doc.nPositions, &doc.corrSums, &doc.relationCodes};
}

// kind 1 keeps the current iteration and only draws the sample (no statistics). kind 2 simulates
// under the simulated test's null estimates. Any other kind starts a new iteration.
void CSerialRun::PrepareSample(int kind) {
    if (kind != 1) {
        currentIteration = std::make_unique<CIteration>();
    }
    FillEngineSettings();
    const SimSampleView& v = engine.Sample();
    // Genotype columns are zeroed before each replicate, so the previous sample's genotypes never
    // carry over.
    for (const auto& column : v.genotypes) std::fill(column.begin(), column.end(), 0);
    // Under ascertainment, individuals with proband code 0 are set to 1 before simulating; the
    // engine then rewrites the codes.
    if (doc.pedigreeMode == CSimulDoc::kAscertainment)
        for (int32_t& code : v.probandCodes)
            if (code == 0) code = 1;
    if (kind == 2 && doc.simulatedTest != nullptr) {
        // The stage simulates under the limited model's estimates.
        const CSimulLHRatio& t = *doc.simulatedTest;
        // Only gene 0 is overridden: its genotype effects, and its locus's first two allele
        // frequencies as p and 1 − p. For example, a null frequency of 0.3 gives 0.3 and 0.7.
        for (int c = 0; c < 3; ++c) engine.GenotypeEffect[0][c] = t.nullEffect[c];
        const int32_t locus = engine.nGeneLocus[0];
        if (locus >= 0 && locus < CSimEngine::kLoci) {
            engine.SimAlleleFreq[0][locus] = t.nullAlleleFreq;
            engine.SimAlleleFreq[1][locus] = 1.0 - t.nullAlleleFreq;
        }
        engine.SpouseCorr = t.nullCorrel[0];
        engine.ParentOffCorr = t.nullCorrel[1];
        engine.SibCorr = t.nullCorrel[2];
        engine.ResidSD1 = t.nullResidSD;
    }
    // A pedigree that cannot carry the model (its residual correlations) leaves the sample
    // incomplete: no replicate is made of it.
    const bool whole = engine.SimulateSample(0) == CSimEngine::kDone;
    if (doc.pedigreeMode == CSimulDoc::kAscertainment) {
        // The proband codes the simulation produced are copied back onto the individuals, over the
        // shorter of the two lists.
        const size_t rows = std::min(doc.indList.size(), v.probandCodes.size());
        for (size_t i = 0; i < rows; ++i) doc.indList[i]->SetProband(v.probandCodes[i]);
    }
    // Random missingness is applied after the proband codes are copied and before any statistics,
    // so the statistics see the masked sample.
    if (doc.traitMissingCount > 0) engine.ApplyRandomMissing();
    // A kind 1 sample is marked ready even when it is incomplete, and no iteration statistics are
    // computed for it.
    if (kind == 1) {
        sampleReady = 1;
        return;
    }
    // An incomplete replicate discards the iteration created above, and sampleReady is not set.
    if (!whole) {
        currentIteration.reset();
        return;
    }

    CIteration& it = *currentIteration;
    CSimulStat& stat = it.stat;
    // Copies the engine's kLoci allele counts; SetLoci sizes the per-locus tables from them.
    std::vector<int32_t> alleles(engine.nSimAlleles, engine.nSimAlleles + CSimEngine::kLoci);
    stat.SetLoci(alleles);
    for (int l = 0; l < CSimEngine::kLoci; ++l) {
        // Bounded both by the statistic's allele count for the locus and by the engine's kAlleles.
        for (int a = 0; a < stat.nLocusAlleles[static_cast<size_t>(l)] && a < CSimEngine::kAlleles; ++a)
            stat.locusAlleleFreq[static_cast<size_t>(l)][static_cast<size_t>(a)] = engine.SimAlleleFreq[a][l];
        stat.locusRecomb[static_cast<size_t>(l)] = engine.SimTheta[l];
    }
    // No transmission from a heterozygous parent: the share is not available.
    stat.transmitProb = engine.nHetTransmit > 0
                            ? static_cast<double>(engine.nHetTransmitA1) / static_cast<double>(engine.nHetTransmit)
                            : kMissingDouble;
    // Statistics come from per-class founder counts and per-sex sums and sums of squares; the
    // second trait has its own set.
    stat.Compute(engine.nClassFounders, engine.ClassSexSum, engine.ClassSexSumSq, engine.nClassSexCount);
    if (engine.nSimTraits == 2) {
        it.nTraits = 2;
        it.stat2 = std::make_unique<CSimulStat>();
        it.stat2->Compute(engine.nClassFounders2, engine.ClassSexSum2, engine.ClassSexSumSq2, engine.nClassSexCount2);
    }
    // With fixed pedigree structure, columns 1 and 2 of each genotype's means (for example
    // mean[0][1], mean[0][2]) are passed, and the three familial correlations are written into
    // famCorrel[0..2].
    if (doc.pedigreeMode == CSimulDoc::kFixedStructure) {
        double means[3][2];
        for (int g = 0; g < 3; ++g) {
            means[g][0] = stat.mean[g][1];
            means[g][1] = stat.mean[g][2];
        }
        engine.ComputeFamilialCorrelations(means, &stat.famCorrel[0], &stat.famCorrel[1], &stat.famCorrel[2]);
    }

    // The order matters: trait and covariate are loaded into the work arrays,
    // ComputeTraitStatistics reads them, and SetDefaultParameters(false) builds defaults from the
    // resulting mean and variance.
    if (CWorkArrays* w = doc.Work_Array.get()) {
        w->LoadTrait(doc, SimulatedColumn(doc, kSimTraitName, 0), TraitChar::kReal, 0);
        w->LoadCovariate(doc, 0, 0);
        ComputeTraitStatistics();
        SetDefaultParameters(false);
    }
    // Formula and standardised traits are recomputed on the new replicate's values.
    RederiveTraits();

    FinishSample();
}

void CSerialRun::FinishSample() {
    // A fresh optimiser is made for each iteration. When InitFromView fails it is dropped, so a
    // null iterationOptim means there is none.
    iterationOptim = std::make_unique<COptim>();
    staging.doc = &doc;
    if (!iterationOptim->InitFromView(&staging)) iterationOptim.reset();

    // The iteration's temporary marker, under the first name "Temp<n>" no trait holds (a
    // user's trait of that name would otherwise be taken over and then deleted).
    host.Send([this] {
        // The search starts at the trait count. For example, with 5 traits it tries Temp5, then
        // Temp6, and so on until a name is unused.
        int32_t n = static_cast<int32_t>(doc.traitList.size());
        std::string name;
        do {
            name = "Temp" + std::to_string(n++);
        } while (doc.FindTraitKey(name) >= 0);
        tempTrait = doc.MakeMarkerTrait(2, name);
    });
    // The column is -1 when no marker trait was made.
    tempTraitColumn = tempTrait != nullptr ? tempTrait->m_nSlot : -1;
    sampleReady = 1;
}

// Formula traits are recompiled and refilled, and standardised traits are restandardised from
// their source trait's current column. Other traits are left as they are.
void CSerialRun::RederiveTraits() {
    const size_t count = doc.traitList.size();
    const auto n = static_cast<size_t>(std::max(doc.m_nIndividuals, 0));
    for (size_t k = 0; k < count; ++k) {
        TraitChar& t = *doc.traitList[k];
        if (t.m_nOriginKind == kOriginFormula) {
            // Formula traits whose number is listed in m_brokenFormulaTraits are skipped without
            // compiling.
            if (std::find(m_brokenFormulaTraits.begin(), m_brokenFormulaTraits.end(), t.m_nNumber) !=
                m_brokenFormulaTraits.end())
                continue;
            CMathForm form(t.m_strOrigin);
            form.SetDocument(&doc);
            // When compilation fails, the message is shown once and the trait's column keeps its
            // old values.
            if (!form.Compile() || form.GetRoot() == nullptr) {
                MessageOnce(kMsgExpressionTrait + t.m_strName);
                continue;
            }
            FillFormulaColumn(doc, t, *form.GetRoot());
        } else if (t.m_nOriginKind == kOriginStandardized) {
            // Only real traits with a slot can receive standardised values.
            if (t.m_nType != TraitChar::kReal || t.m_nSlot < 0) continue;
            const std::string source = StandardizedSource(t.m_strOrigin);
            const int32_t key = doc.FindTraitKey(source);
            const TraitChar* s = key < 0 ? nullptr : doc.GetTrait(key);
            if (s == nullptr || s->m_nSlot < 0) continue;
            // Values start as missing. An integer source is converted to float; a source of any
            // other type is skipped.
            std::vector<float> values(n, kMissingFloat);
            if (s->m_nType == TraitChar::kInteger) {
                const int32_t* column = doc.pmas[static_cast<size_t>(s->m_nSlot)].get();
                if (column == nullptr) continue;
                for (size_t i = 0; i < n; ++i) values[i] = static_cast<float>(column[i]);
            } else if (s->m_nType == TraitChar::kReal) {
                const float* column = doc.pxmas[static_cast<size_t>(s->m_nSlot)].get();
                if (column == nullptr) continue;
                std::copy(column, column + n, values.begin());
            } else {
                continue;
            }
            // The measured count is taken before standardising, only to choose the failure
            // message: none measured means insufficient individuals, otherwise the variance is
            // zero.
            const auto measured = std::count_if(values.begin(), values.end(), [](float x) { return !IsMissing(x); });
            const StandardizeStatus status = StandardizeValues(values, {}, {}, false, false);
            if (status != StandardizeStatus::kOk) {
                MessageOnce(measured == 0 ? "Insufficient measured individuals for trait <" + source + ">!"
                                          : "Zero variance for trait <" + source + ">!");
                continue;
            }
            float* target = doc.pxmas[static_cast<size_t>(t.m_nSlot)].get();
            if (target == nullptr) continue;
            // The target column is written only after standardising succeeds; on failure it keeps
            // its previous values.
            for (size_t i = 0; i < n; ++i) target[i] = IsMissing(values[i]) ? kMissingFloat : values[i];
        }
    }
}

// ---- Trait statistics and default parameters

void CSerialRun::ComputeTraitStatistics(const CWorkArrays* work) {
    // Without the document's work arrays, the mean, variance and count are reset to zero.
    const CWorkArrays* own = doc.Work_Array.get();
    if (own == nullptr) {
        traitMean = traitVariance = 0.0f;
        traitCount = 0;
        return;
    }
    // The pedigrees and the mask are the document's; the values those of the arrays given.
    TraitStatistics s;
    // Null or the document's own arrays: the statistics come from those arrays under the luk mask.
    if (work == nullptr || work == own) {
        s = orv::ComputeTraitStatistics(*own, own->luk);
    } else {
        std::vector<float> values;
        // ins[0] is the pedigree count P, and pedigree k spans rows ins[k+1] to ins[k+2]−1. For
        // example, ins = {2,0,3,5} gives rows 0–2 and 3–4. Pedigrees with a nonzero luk entry are
        // skipped.
        const int32_t P = own->ins.empty() ? 0 : own->ins[0];
        for (int32_t k = 0; k < P && static_cast<size_t>(k + 2) < own->ins.size(); ++k) {
            if (static_cast<size_t>(k) < own->luk.size() && own->luk[static_cast<size_t>(k)] != 0) continue;
            for (int32_t j = own->ins[k + 1]; j < own->ins[k + 2] && static_cast<size_t>(j) < work->dat.size(); ++j)
                values.push_back(work->dat[static_cast<size_t>(j)]);
        }
        s = orv::ComputeTraitStatistics(values);
    }
    traitMean = s.mean;
    traitVariance = s.variance;
    traitCount = s.n;
}

void CSerialRun::SetDefaultParameters(bool covariate, const CWorkArrays* given) {
    CWorkArrays* work = given != nullptr ? const_cast<CWorkArrays*>(given) : doc.Work_Array.get();
    if (work == nullptr) return;
    auto& rows = staging.params;
    // Given arrays pick the second covariate's key; the document's arrays pick the first
    // covariate's.
    const int32_t key = given != nullptr ? staging.settings.Segr().secondCovariate : staging.settings.Segr().covariate;
    // Without a covariate, rows 0–48 get zero defaults and their slot from kSlotTable, then rows
    // 0–18 are seeded from the trait statistics. For example, m=10 and v=4 give s=2 and e=18:
    // means of 8, 10 and 12 within ±18, and variances of 3.2 (f=0.8) within 0.3 to 40.
    if (!covariate) {
        for (int r = 0; r <= 48; ++r) {
            ParamDef& d = rows[static_cast<size_t>(r)];
            d.defValue = d.defUpper = d.defLower = 0.0;
            d.slot = kSlotTable[static_cast<size_t>(r)];
        }
        const double m = traitMean, v = traitVariance, s = std::sqrt(std::max(v, 0.0));
        const double e = m + 4.0 * s;
        // The variance factor is 1.5 for a marker-set run and 0.8 otherwise.
        const double f = MarkerSetRun() ? 1.5 : 0.8;
        auto set = [&rows](int r, double value, double lower, double upper) {
            ParamDef& d = rows[static_cast<size_t>(r)];
            d.defValue = value;
            d.defLower = lower;
            d.defUpper = upper;
        };
        set(0, 0.3, 0.0, 1.0);
        set(1, 0.25, 0.0, 1.0);
        set(2, 0.5, 0.0, 1.0);
        for (int r : {3, 6, 9}) set(r, m - s, -e, e);
        for (int r : {4, 7, 10}) set(r, m, -e, e);
        for (int r : {5, 8, 11}) set(r, m + s, -e, e);
        for (int r : {12, 13, 14}) set(r, f * v, 0.075 * v, 10.0 * v);
        for (int r : {15, 16, 17, 18}) set(r, 0.0, -1.0, 1.0);
        // This path sets only the default fields; values, limits and steps are left unchanged.
        return;
    }
    // A covariate key of 0 means there is no covariate, and nothing is changed.
    if (key == 0) return;
    const auto n = static_cast<size_t>(std::max(work->m_nIndividuals, 0));
    // The spans cover the smaller of the individual count and each array's size; sex codes are
    // bounded on their own.
    const size_t N = std::min({n, work->dat.size(), work->tdat.size()});
    const size_t sexes = std::min(n, work->iProbStat.size());
    const CovariateStats cs = ComputeCovariateStats(std::span<const float>(work->dat.data(), N),
                                                    std::span<const float>(work->tdat.data(), N),
                                                    std::span<const int32_t>(work->iProbStat.data(), sexes));
    const bool equal = staging.settings.Segr().transmission == -1;
    // With transmission −1, rows 37–39 all default to 0.5; otherwise they default to 1, 0.5 and 0.
    // Their default limits copy the rows' current limits.
    const double transmission[3] = {equal ? 0.5 : 1.0, 0.5, equal ? 0.5 : 0.0};
    for (int k = 0; k < 3; ++k) {
        ParamDef& d = rows[static_cast<size_t>(37 + k)];
        d.defValue = transmission[k];
        d.defUpper = d.upper;
        d.defLower = d.lower;
    }
    for (int r = 0; r <= 48; ++r) {
        ParamDef& d = rows[static_cast<size_t>(r)];
        // The covariate coefficients have no defaults of their own here: an estimated one keeps
        // what its model staged rather than being pinned to 0 between limits of 0.
        const bool hasDefault = r <= 18 || (r >= 37 && r <= 39);
        // Only estimated rows that have defaults take the default value and limits. Every row's
        // step is reset.
        if (d.estimate == 1 && hasDefault) {
            d.value = d.defValue;
            d.upper = d.defUpper;
            d.lower = d.defLower;
        }
        d.step = d.defStep;
    }
    work->m_covariateStats = cs;
}

}  // namespace orv
