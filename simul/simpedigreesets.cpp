/*
 * Carries out the confirmed pedigree-set and trait-set changes on a Simulation document. The three
 * set builders clear the old individuals, work arrays, correlation sums, relation triangle and
 * both missing masks before taking new individuals. Each then finishes the sample and ends through
 * Finished, which rebuilds statistics, updates views and marks the document modified.
 * EditPedigreeSet and BuildAscertainmentSet also resize trait columns and run the caller's
 * simulation only when finishing reported no fault; EditPedigreeSet also redraws a missing pattern
 * and builds the structure tables through a CSimEngine. AddSecondSimulatedTrait rewrites the trait
 * model and trait list and derives the second trait's effects through its own engine.
 */
#include "simul/simpedigreesets.h"

#include <algorithm>

#include "sample/obind.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "serial/pedigreesets.h"
#include "serial/simengine.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"

namespace orv {

namespace {

// Counts entries equal to exactly 1; any other flag value, such as 2, is not counted as set.
int32_t CountSet(const std::vector<int32_t>& mask) {
    return static_cast<int32_t>(std::count(mask.begin(), mask.end(), 1));
}

// Installs a trait-missing mask and keeps its two counters in step: the count is the mask's length
// and the set number its 1 entries, so {0,1,1} gives 3 and 2. An empty mask zeroes both.
void SetMask1(CSimulDoc& doc, std::vector<int32_t> mask) {
    doc.traitMissingCount = static_cast<int32_t>(mask.size());
    doc.traitMissingSet = CountSet(mask);
    doc.traitMissing = std::move(mask);
}

// Same as SetMask1, for the marker-missing mask and its counters.
void SetMask2(CSimulDoc& doc, std::vector<int32_t> mask) {
    doc.markerMissingCount = static_cast<int32_t>(mask.size());
    doc.markerMissingSet = CountSet(mask);
    doc.markerMissing = std::move(mask);
}

// The correlation accumulators, the relation triangle and both masks go with the old
// individuals.
void FreeStructure(CSimulDoc& doc) {
    doc.corrSums.clear();
    doc.relationCodes.clear();
    SetMask1(doc, {});
    SetMask2(doc, {});
}

// The pedigree structure of the document's work arrays as the engine reads it (no columns).
SimSampleView StructureView(const CSimulDoc& doc) {
    SimSampleView v;
    const CWorkArrays* w = doc.Work_Array.get();
    // A negative individual count is taken as 0. The view stays empty when there are no work
    // arrays or fewer founder numbers than individuals, so the span never reaches past mmm.
    const auto n = static_cast<size_t>(std::max(doc.m_nIndividuals, 0));
    if (w == nullptr || w->mmm.size() < n) return v;
    v.pedigreeStart = w->ins;
    v.nuclearStart = w->icvl;
    v.nuclearRecords = w->ncv;
    v.founderNumbers = std::span<const int32_t>(w->mmm.data(), n);
    return v;
}

// The individuals of the choice replace the document's; masks 1 and 2 of a copied sample
// are left to the caller.
void TakeIndividuals(CSimulDoc& doc, PedigreeSetChoice& choice) {
    // Constructed individuals are moved out of the choice; otherwise a null source leaves the list
    // as the caller cleared it.
    if (choice.constructed) {
        doc.indList = std::move(choice.individuals);
        return;
    }
    if (choice.source != nullptr) CopyIndividuals(*choice.source, doc);
}

// Common ending of the three set builders, run whether or not finishing reported a fault.
void Finished(CSimulDoc& doc) {
    doc.RebuildStatistics();
    doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag(true);
}

}  // namespace

std::string BuildNewPedigreeSet(CSimulDoc& doc, PedigreeSetChoice choice) {
    ReplaceWorkArrays(doc);
    DeleteIndividuals(doc);
    FreeStructure(doc);
    if (choice.constructed) {
        doc.pedigreeMode = CSimulDoc::kFixedStructure;
        TakeIndividuals(doc, choice);
    } else {
        doc.pedigreeMode = CSimulDoc::kNoStructure;
        // An existing source sample is kept; only a document without one adopts the dialog's.
        if (doc.sourceSample == nullptr) doc.sourceSample = choice.source;
        TakeIndividuals(doc, choice);
        // Masks come only from a source whose individuals were copied: mask 1 from the first real
        // trait's missing values, mask 2 from the second's, each only when that key is positive.
        // Otherwise both stay empty from FreeStructure.
        if (choice.source != nullptr && !doc.indList.empty()) {
            const auto keys = FirstRealTraits(*choice.source);
            if (keys[0] > 0) SetMask1(doc, MissingMask(*choice.source, keys[0]));
            if (keys[1] > 0) SetMask2(doc, MissingMask(*choice.source, keys[1]));
        }
    }
    // The fault text goes back to the caller, but Finished runs either way.
    std::string fault = FinishSample(doc);
    Finished(doc);
    return fault;
}

std::string EditPedigreeSet(CSimulDoc& doc, PedigreeSetChoice choice, const SimulateNow& simulate) {
    // The previous pattern's fraction: drawn count over the mask's size, or over the
    // founders the pattern was drawn among (counted before they go).
    const int32_t previousMode = doc.pedigreeMode;
    const int32_t previousDrawn = doc.traitMissingSet;
    // Read before FreeStructure zeroes the mask counters. For example, 12 drawn among 40 founders
    // in mode 3 gives a fraction of 0.3 later.
    const int32_t previousBase = previousMode == CSimulDoc::kFixedEligible ? doc.CountFounders() : doc.traitMissingCount;

    DeleteIndividuals(doc);
    ReplaceWorkArrays(doc);
    FreeStructure(doc);
    if (choice.constructed) {
        // A founders-only pattern stays founders-only on the new pedigrees.
        doc.pedigreeMode =
            previousMode == CSimulDoc::kFixedEligible ? CSimulDoc::kFixedEligible : CSimulDoc::kFixedStructure;
        TakeIndividuals(doc, choice);
    } else {
        doc.pedigreeMode = CSimulDoc::kNoStructure;
        // Unlike the first build, the dialog's source always replaces the document's.
        doc.sourceSample = choice.source;
        TakeIndividuals(doc, choice);
        if (choice.source != nullptr && !doc.indList.empty()) {
            const auto keys = FirstRealTraits(*choice.source);
            // Only mask 1 is rebuilt here, from MissingMask given both trait keys; mask 2 stays
            // empty.
            if (keys[0] > 0) SetMask1(doc, MissingMask(*choice.source, keys[0], keys[1]));
        }
    }
    std::string fault = FinishSample(doc);
    // Trait columns are resized to the new individuals even when finishing failed.
    ResizeTraitColumns(doc);

    // With a fault nothing is drawn, simulated or built; the masks stay empty and the structure
    // tables cleared.
    if (fault.empty()) {
        CSimEngine engine;
        engine.SetSample(StructureView(doc));
        if (doc.KeepsStructureArrays()) {
            // A base of 0 gives fraction 0, so no pattern is drawn and mask 1 stays empty.
            const double f = previousBase > 0 ? static_cast<double>(previousDrawn) / previousBase : 0.0;
            if (f > 1e-6) {
                // The new mask starts all zero, one flag per new individual, and is given to the
                // engine before the draw. The draw's return becomes the set count, and its second
                // argument is 1 only in mode 3.
                doc.traitMissing.assign(static_cast<size_t>(doc.m_nIndividuals), 0);
                doc.traitMissingCount = doc.m_nIndividuals;
                engine.MissTraitMask = doc.traitMissing;
                doc.traitMissingSet =
                    engine.DrawRandomMissing(f, doc.pedigreeMode == CSimulDoc::kFixedEligible ? 1 : 0);
            }
        }
        // The sample is simulated on the new structure before the relation tables are built.
        if (simulate) simulate();
        doc.nPositions = 0;
        // The engine receives the addresses of the document's mode, position count, sums and
        // codes, with the count reset to 0, so BuildRelationshipMatrix works on the document's own
        // fields.
        engine.corrTables = {&doc.pedigreeMode, &doc.nPositions, &doc.corrSums, &doc.relationCodes};
        engine.BuildRelationshipMatrix();
    }
    Finished(doc);
    return fault;
}

AscertainmentChoice CurrentAscertainment(const CSimulDoc& doc) {
    AscertainmentChoice c;
    // The pedigree number offered is the document's current sampleList size.
    c.pedigrees = static_cast<int32_t>(doc.sampleList.size());
    c.pointerLowerLevel = doc.ascertModel.pointerLowerLevel;
    c.probandLowerLevel = doc.ascertModel.probandLowerLevel;
    c.probandConstantLevel = doc.ascertModel.probandConstantLevel;
    c.probandMaxPi = doc.ascertModel.probandMaxPi;
    return c;
}

std::string BuildAscertainmentSet(CSimulDoc& doc, const AscertainmentChoice& choice, const SimulateNow& simulate) {
    doc.ascertModel.pointerLowerLevel = choice.pointerLowerLevel;
    doc.ascertModel.probandLowerLevel = choice.probandLowerLevel;
    doc.ascertModel.probandConstantLevel = choice.probandConstantLevel;
    doc.ascertModel.probandMaxPi = choice.probandMaxPi;
    DeleteIndividuals(doc);
    ReplaceWorkArrays(doc);
    FreeStructure(doc);
    doc.pedigreeMode = CSimulDoc::kAscertainment;
    doc.nPositions = 0;
    // The requested count is clamped: a negative one gives no pedigrees, and more than
    // kAscertMaxPedigrees gives that maximum.
    AppendAscertainmentPedigrees(doc, std::clamp(choice.pedigrees, 0, kAscertMaxPedigrees));
    std::string fault = FinishSample(doc);
    ResizeTraitColumns(doc);
    // Simulation is skipped on a fault or an empty callback; Finished still runs.
    if (fault.empty() && simulate) simulate();
    Finished(doc);
    return fault;
}

bool AddSecondSimulatedTrait(CSimulDoc& doc, const AdditionalTraitSettings& second, const SimulateNow& simulate) {
    CSimulModel& m = doc.simulModel;
    m.nTraits = 2;
    for (int g = 0; g < 2; ++g) {
        // The second trait's two genes go to model gene slots 2 and 3, after the first trait's
        // slots 0 and 1.
        m.geneLocus[2 + g] = second.geneLocus[g];
        m.geneHerit[2 + g] = second.herit[g];
        m.geneDominance[2 + g] = second.dominance[g];
    }
    // Residual correlations are stored in the order spouse, parent-offspring, sibs.
    m.residCorrel2[0] = second.spouse;
    m.residCorrel2[1] = second.parentOffspring;
    m.residCorrel2[2] = second.sibs;
    m.traitCorrel = second.traitToTrait;

    // The standard trait set, and nothing else.
    while (!doc.traitList.empty()) doc.DeleteTrait(doc.traitList.back()->m_nNumber);
    // Every trait is deleted from the back. Key numbering, column counters, displayed count and
    // selection then restart, so the new traits take keys from 1 on.
    doc.m_nNextTraitKey = 1;
    doc.m_nRealColumns = doc.m_nIntColumns = doc.m_nTextColumns = 0;
    doc.m_nDisplayedColumns = 0;
    doc.selectedTraits.clear();
    // A trait that cannot be made returns false at once; the model settings and deletions made
    // above stay.
    if (doc.AddRealTrait(kSimTraitName, 0, std::string(), std::string()) < 0) return false;
    if (doc.AddRealTrait(kSimTrait2Name, 0, std::string(), std::string()) < 0) return false;
    // Stored allele counts are used only when the model defines all kLoci loci, each clamped to
    // 2..CSimEngine::kAlleles, so 1 becomes 2; otherwise every locus gets 2.
    const bool defined = m.nLoci == CSimulModel::kLoci;
    for (int l = 0; l < CSimulModel::kLoci; ++l) {
        const int32_t alleles = defined ? std::clamp(m.nSimAlleles[l], 2, CSimEngine::kAlleles) : 2;
        TraitChar* marker = doc.MakeMarkerTrait(alleles, SimLocusNames()[static_cast<size_t>(l)]);
        if (marker == nullptr) return false;
        // The model's locus columns are pointed at the new marker slots.
        m.locusColumn[l] = marker->m_nSlot;
    }

    // The second trait's genotype effects from the model's loci and frequencies.
    CSimEngine e;
    for (int l = 0; l < CSimulModel::kLoci; ++l) {
        // Same allele rule as for the marker columns, so the engine's allele counts match the
        // markers'.
        e.nSimAlleles[l] = defined ? std::clamp(m.nSimAlleles[l], 2, CSimEngine::kAlleles) : 2;
        for (int a = 0; a < CSimulModel::kAlleles; ++a) e.SimAlleleFreq[a][l] = m.simAlleleFreq[a][l];
    }
    for (int g = 0; g < CSimEngine::kGenes; ++g) {
        e.nGeneLocus[g] = m.geneLocus[g];
        e.GeneHerit[g] = m.geneHerit[g];
        e.GeneDominance[g] = m.geneDominance[g];
    }
    std::copy(std::begin(m.haploFreq), std::end(m.haploFreq), e.HaploFreq);
    e.nLdTraitLocus = m.ldTraitLocus;
    e.nLdMarkerLocus = m.ldMarkerLocus;
    e.nSimTraits = 2;
    // The engine's residual deviation for trait 2 is stored in the model. Rows 2 and 3 of its
    // genotype effects, three entries each, are then copied back.
    m.residSD2 = e.SetupTraitGeneEffects(2);
    for (int g = 2; g < 4; ++g)
        for (int c = 0; c < 3; ++c) m.genotypeEffect[g][c] = e.GenotypeEffect[g][c];

    // The caller's simulation, if any, runs on the rebuilt trait set.
    if (simulate) simulate();
    doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag(true);
    return true;
}

}  // namespace orv
