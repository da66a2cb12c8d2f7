/*
 * Translates between the trait-model dialog's settings, a Simulation document's stored model and
 * the simulation engine, and runs the engine on a document's sample. PublishSimSample exposes the
 * work arrays' pedigree structure as spans. SimRealColumn and MakeSimLocusColumns provide the
 * output columns, and SetSimColumns points the sample view at them. RunTraitModel ties these steps
 * together, simulates, and writes the engine's resolved parameters back into the model through
 * StoreEngineInModel. ResidualCorrelationRefusal checks residual correlations against the sample's
 * pedigrees before they are used.
 */
#include "simul/traitmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/simengine.h"
#include "simul/simuldoc.h"

namespace orv {

const std::array<std::string, 6>& SimLocusNames() {
    static const std::array<std::string, 6> names{"Gen1", "Gen2", "Gen3", "Gen4", "Gen5", "Gen6"};
    return names;
}

const std::array<std::string, 6>& SimIntervalNames() {
    static const std::array<std::string, 6> names{"", "G1-G2", "G2-G3", "G3-G4", "G4-G5", "G5-G6"};
    return names;
}

const std::array<std::string, 5>& SimHaplotypeNames() {
    static const std::array<std::string, 5> names{"T1-M1", "T1-M2", "T1-M3", "T1-M4", "T1-M5"};
    return names;
}

// Indices are clamped first, so index 2 gives 0.3 and out-of-range indices give the first or last
// item.
double FrequencyOfIndex(int index) { return (std::clamp(index, 0, kFrequencyItems - 1) + 1) * 0.1; }

// The inverse in tenths, rounded down: 0.3 gives floor(3.000001) - 1 = 2, and the 1e-6 keeps a
// stored 0.29999999 on index 2. The result is clamped to the list, and a non-finite value gives 0.
int FrequencyIndex(double value) {
    if (!std::isfinite(value)) return 0;
    const double item = std::floor(10.0 * value + 1e-6) - 1.0;
    return static_cast<int>(std::clamp(item, 0.0, static_cast<double>(kFrequencyItems - 1)));
}

namespace {

// Allele counts are kept between 2 and the engine's maximum, so a stored 0 or 1 counts as
// diallelic.
int AllelesOf(int32_t n) { return std::clamp<int32_t>(n, 2, CSimEngine::kAlleles); }

bool ValidLocus(int32_t l) { return l >= 0 && l < CSimEngine::kLoci; }

void FillFromModel(const CSimulModel& m, TraitModelSettings& s) {
    for (int l = 0; l < 6; ++l) {
        s.alleles[l] = m.nSimAlleles[l];
        const int n = AllelesOf(m.nSimAlleles[l]);
        // Mode 1 when the first allele's frequency is below an equal share. With 4 alleles the
        // share is 0.25, so 0.2 gives mode 1 and 0.25 gives mode 0.
        s.freqMode[l] = m.simAlleleFreq[0][l] < 1.0 / n - 0.00001 ? 1 : 0;
        s.theta[l] = m.simTheta[l];
    }
    for (int g = 0; g < 2; ++g) {
        s.geneLocus[g] = m.geneLocus[g];
        s.herit[g] = m.geneHerit[g];
        s.dominance[g] = m.geneDominance[g];
        // A gene without a valid locus shows index 4, that is 0.5.
        s.freqIndex[g] = ValidLocus(m.geneLocus[g]) ? FrequencyIndex(m.simAlleleFreq[0][m.geneLocus[g]]) : 4;
    }
    std::copy(std::begin(m.dPrime), std::end(m.dPrime), s.dPrime);
    s.ldTrait = m.ldTraitLocus;
    s.ldMarker = m.ldMarkerLocus;
    s.spouse = m.residCorrel1[0];
    s.parentOffspring = m.residCorrel1[1];
    s.sibs = m.residCorrel1[2];
}

// The first trait of that name and type; null when none.
TraitChar* FindTrait(CVesku1Doc& doc, const std::string& name, int32_t type) {
    for (const auto& t : doc.traitList)
        if (t->m_strName == name && t->m_nType == type) return t.get();
    return nullptr;
}

}  // namespace

// An existing real column of that name is reused only when its slot still holds data; otherwise a
// new column is added, whose result may be negative, which callers treat as failure.
int32_t SimRealColumn(CVesku1Doc& doc, const std::string& name) {
    if (const TraitChar* t = FindTrait(doc, name, TraitChar::kReal);
        t != nullptr && t->m_nSlot >= 0 && doc.pxmas[static_cast<size_t>(t->m_nSlot)] != nullptr)
        return t->m_nSlot;
    return doc.AddRealTrait(name, 0, std::string(), std::string());
}

// Pass 0 names the columns Gen1 to Gen6. Each later pass continues the numbering: pass 1 makes
// Doz7 to Doz12, pass 2 Doz13 to Doz18. A failed column stops the whole call with false.
bool MakeSimLocusColumns(CVesku1Doc& doc, const int32_t alleles[6], int pass, int32_t columns[6]) {
    for (int l = 0; l < 6; ++l) {
        const std::string name =
            pass == 0 ? SimLocusNames()[static_cast<size_t>(l)] : "Doz" + std::to_string(7 + 6 * (pass - 1) + l);
        TraitChar* marker = doc.MakeMarkerTrait(AllelesOf(alleles[l]), name);
        if (marker == nullptr) return false;
        columns[l] = marker->m_nSlot;
    }
    return true;
}

// Refuses a document whose work arrays are missing, sized for another individual count, or lack
// pedigree starts. The status array is loaded only when short and must hold 2N entries: the first
// N are read as sex codes, the next N as writable proband codes.
bool PublishSimSample(CVesku1Doc& doc, SimSampleView& v) {
    CWorkArrays* w = doc.Work_Array.get();
    const int32_t N = doc.m_nIndividuals;
    if (w == nullptr || N <= 0 || w->m_nIndividuals != N || w->ins.size() < 2 ||
        w->mmm.size() < static_cast<size_t>(N))
        return false;
    if (w->iProbStat.size() < 2 * static_cast<size_t>(N)) w->LoadProbStat(doc);
    if (w->iProbStat.size() < 2 * static_cast<size_t>(N)) return false;
    const auto n = static_cast<size_t>(N);
    v.pedigreeStart = w->ins;
    v.nuclearStart = w->icvl;
    v.nuclearRecords = w->ncv;
    v.founderNumbers = std::span<const int32_t>(w->mmm.data(), n);
    v.sexCodes = std::span<const int32_t>(w->iProbStat.data(), n);
    v.probandCodes = std::span<int32_t>(w->iProbStat.data() + n, n);
    return true;
}

// The spans cover the document's columns in place, so the engine writes genotypes and trait values
// straight into the sample.
void SetSimColumns(CVesku1Doc& doc, const int32_t columns[6], int32_t slot1, int32_t slot2, SimSampleView& v) {
    const auto n = static_cast<size_t>(doc.m_nIndividuals);
    for (int l = 0; l < 6; ++l)
        v.genotypes[static_cast<size_t>(l)] = std::span<int32_t>(doc.ptextmas[static_cast<size_t>(columns[l])].get(), n);
    v.trait1 = std::span<float>(doc.pxmas[static_cast<size_t>(slot1)].get(), n);
    v.trait2 = slot2 >= 0 ? std::span<float>(doc.pxmas[static_cast<size_t>(slot2)].get(), n) : std::span<float>();
}

// No individuals, or a run in progress in a Simulation document, disables the dialog.
bool TraitModelEnabled(const CVesku1Doc& doc) {
    if (doc.indList.empty()) return false;
    const auto* sim = dynamic_cast<const CSimulDoc*>(&doc);
    return sim == nullptr || sim->runningMark.load() == 0;
}

bool FillTraitModelSettings(const CVesku1Doc& doc, TraitModelSettings& s) {
    const auto* sim = dynamic_cast<const CSimulDoc*>(&doc);
    // Only a defined model: a document that never had one holds no values worth showing.
    if (sim == nullptr || sim->simulModel.nLoci != CSimulModel::kLoci) return false;
    FillFromModel(sim->simulModel, s);
    const bool founders = sim->pedigreeMode == CSimulDoc::kFixedEligible;
    const int32_t base = founders ? sim->CountFounders() : sim->traitMissingCount;
    // E.g. 30 individuals drawn as unmeasured out of 120 eligible gives 0.25. The base is the
    // founders in pedigree mode kFixedEligible, otherwise the pattern's length.
    s.fraction = base > 0 ? static_cast<double>(sim->traitMissingSet) / base : 0.0;
    s.foundersOnly = founders ? 1 : 0;
    s.filled = 1;
    // Once iterations exist, the settings are shown read-only.
    s.readOnly = sim->seance.iterations.empty() ? 0 : 1;
    return true;
}

void FillAdditionalTraitSettings(const CSimulDoc& doc, AdditionalTraitSettings& s) {
    const CSimulModel& m = doc.simulModel;
    // Without a defined model, every locus is proposed as diallelic.
    for (int l = 0; l < 6; ++l) s.alleles[l] = m.nLoci == CSimulModel::kLoci ? m.nSimAlleles[l] : 2;
    s.readOnly = doc.seance.iterations.empty() ? 0 : 1;
    // With one trait, only the allele counts and readOnly are written; the other fields and filled
    // keep what the caller put in them.
    if (m.nTraits != 2) return;
    for (int g = 0; g < 2; ++g) {
        // The second trait's genes sit at indices 2 and 3 of the model's gene arrays.
        s.geneLocus[g] = m.geneLocus[2 + g];
        s.herit[g] = m.geneHerit[2 + g];
        s.dominance[g] = m.geneDominance[2 + g];
    }
    s.spouse = m.residCorrel2[0];
    s.parentOffspring = m.residCorrel2[1];
    s.sibs = m.residCorrel2[2];
    s.traitToTrait = m.traitCorrel;
    s.filled = 1;
}

// Sets the setting that one run-set parameter (0 to 7) addresses. The frequencies 5 and 6 pass
// through FrequencyIndex, so 0.25 is stored as index 1, that is 0.2. Any other parameter changes
// nothing and returns false.
bool ApplyRunSetValue(TraitModelSettings& s, int parameter, double value) {
    switch (parameter) {
    case 0: s.spouse = value; return true;
    case 1: s.parentOffspring = value; return true;
    case 2: s.sibs = value; return true;
    case 3: s.herit[0] = value; return true;
    case 4: s.herit[1] = value; return true;
    case 5: s.freqIndex[0] = FrequencyIndex(value); return true;
    case 6: s.freqIndex[1] = FrequencyIndex(value); return true;
    case 7: s.dPrime[0] = value; return true;
    default: return false;
    }
}

void TraitSettingsToEngine(const TraitModelSettings& s, CSimEngine& e) {
    e.nSimTraits = 1;
    e.bSimSameFreq = 0;
    for (int l = 0; l < 6; ++l) {
        e.nSimAlleles[l] = AllelesOf(s.alleles[l]);
        e.nSimFreqMode[l] = s.freqMode[l];
        e.SimTheta[l] = s.theta[l];
    }
    for (int g = 0; g < 2; ++g) {
        e.nGeneLocus[g] = s.geneLocus[g];
        e.GeneHerit[g] = s.herit[g];
        e.GeneDominance[g] = s.dominance[g];
        e.GeneAlleleFreq[g] = FrequencyOfIndex(s.freqIndex[g]);
    }
    std::copy(std::begin(s.dPrime), std::end(s.dPrime), e.DPrime);
    // The disequilibrium pair's T is a diallelic locus: the dialog offers only trait genes
    // for it, but a model without one keeps the default pair, whose locus may since have got
    // more alleles. Then T moves to a trait gene, else to the first diallelic locus (D' acts
    // only on a pair the user chose).
    int32_t T = ValidLocus(s.ldTrait) ? s.ldTrait : 0;
    // Example: ldTrait 0 with 4 alleles at locus 0 and gene 0 on locus 2 moves T to 2. Without any
    // valid gene locus, T moves to the first diallelic locus. When none exists, T stays.
    if (AllelesOf(s.alleles[T]) != 2) {
        int32_t moved = -1;
        for (int g = 0; g < 2 && moved < 0; ++g)
            if (ValidLocus(s.geneLocus[g])) moved = s.geneLocus[g];
        for (int32_t l = 0; l < 6 && moved < 0; ++l)
            if (AllelesOf(s.alleles[l]) == 2) moved = l;
        if (moved >= 0) T = moved;
    }
    int32_t L = ValidLocus(s.ldMarker) ? s.ldMarker : 1;
    // The marker side of the pair is never the trait locus: if they coincide, it becomes locus 1,
    // or locus 0 when T is 0.
    if (L == T) L = T == 0 ? 1 : 0;
    e.nLdTraitLocus = T;
    e.nLdMarkerLocus = L;
    e.SpouseCorr = s.spouse;
    e.ParentOffCorr = s.parentOffspring;
    e.SibCorr = s.sibs;
    e.nAscertMode = 0;
    e.corrTables = {};
}

void StoreEngineInModel(const CSimEngine& e, CSimulModel& m) {
    m.nLoci = CSimulModel::kLoci;
    for (int l = 0; l < 6; ++l) {
        m.nSimAlleles[l] = e.nSimAlleles[l];
        for (int j = 0; j < CSimulModel::kAlleles; ++j) m.simAlleleFreq[j][l] = e.SimAlleleFreq[j][l];
        m.simTheta[l] = e.SimTheta[l];
    }
    // Genes 2 and 3 keep the second trait's loci and settings; their effects follow the set-up.
    const int genes = e.nSimTraits == 2 ? 4 : 2;
    for (int g = 0; g < genes; ++g) {
        m.geneLocus[g] = e.nGeneLocus[g];
        m.geneHerit[g] = e.GeneHerit[g];
        m.geneDominance[g] = e.GeneDominance[g];
        for (int c = 0; c < 3; ++c) m.genotypeEffect[g][c] = e.GenotypeEffect[g][c];
    }
    std::copy(std::begin(e.DPrime), std::end(e.DPrime), m.dPrime);
    std::copy(std::begin(e.HaploFreq), std::end(e.HaploFreq), m.haploFreq);
    m.ldTraitLocus = e.nLdTraitLocus;
    m.ldMarkerLocus = e.nLdMarkerLocus;
    m.residCorrel1[0] = e.SpouseCorr;
    m.residCorrel1[1] = e.ParentOffCorr;
    m.residCorrel1[2] = e.SibCorr;
    m.residSD1 = e.ResidSD1;
}

// Each code draws one uniform number. Paired thresholds are cumulative: code 1 becomes 2 below
// t[0], 4 from t[0] to below t[1], else it stays. Codes 2 and 3 use t[2] and t[3]; code 4 uses
// t[4] and t[5]. Other codes are left alone.
void DisturbGenotypes(std::span<int32_t> column, const float t[6]) {
    for (int32_t& code : column) {
        const float u = static_cast<float>(SimRandom::Uniform());
        switch (code) {
        case 1: code = u < t[0] ? 2 : u < t[1] ? 4 : code; break;
        case 2:
        case 3: code = u < t[2] ? 1 : u < t[3] ? 4 : code; break;
        case 4: code = u < t[4] ? 1 : u < t[5] ? 2 : code; break;
        default: break;
        }
    }
}

// Returns 0 when the sample or a column cannot be prepared, -1 when the engine does not finish a
// sample, and 1 after a simulation stored in the document.
int RunTraitModel(CVesku1Doc& doc, const TraitModelSettings& s, const TraitModelRun& run) {
    SimSampleView v;
    if (!PublishSimSample(doc, v)) return 0;
    const int32_t N = doc.m_nIndividuals;

    CSimEngine engine;
    TraitSettingsToEngine(s, engine);

    // The second trait of a Simulation document's model, unless one of its genes sits on a
    // locus that is no longer diallelic.
    auto* sim = dynamic_cast<CSimulDoc*>(&doc);
    int traits = 1;
    if (sim != nullptr && sim->simulModel.nTraits == 2) {
        traits = 2;
        for (int g = 2; g < 4; ++g) {
            const int32_t l = sim->simulModel.geneLocus[g];
            if (ValidLocus(l) && AllelesOf(s.alleles[l]) != 2) traits = 1;
        }
        // The model itself drops to one trait, so later reads of nTraits agree with what is
        // simulated.
        if (traits == 1) sim->simulModel.nTraits = 1;
    }
    // Deleting moves the store's top column into the freed slot: done before any slot is read.
    if (traits == 1)
        if (const TraitChar* b = FindTrait(doc, kSimTrait2Name, TraitChar::kReal)) doc.DeleteTrait(b->m_nNumber);

    const int32_t slot1 = SimRealColumn(doc, kSimTraitName);
    if (slot1 < 0) return 0;
    int32_t slot2 = -1;
    if (traits == 2) {
        slot2 = SimRealColumn(doc, kSimTrait2Name);
        if (slot2 < 0) return 0;
        const CSimulModel& m = sim->simulModel;
        engine.nSimTraits = 2;
        for (int g = 2; g < 4; ++g) {
            engine.nGeneLocus[g] = m.geneLocus[g];
            engine.GeneHerit[g] = m.geneHerit[g];
            engine.GeneDominance[g] = m.geneDominance[g];
        }
        engine.SpouseCorr2 = m.residCorrel2[0];
        engine.ParentOffCorr2 = m.residCorrel2[1];
        engine.SibCorr2 = m.residCorrel2[2];
        engine.TraitCorr12 = m.traitCorrel;
        engine.ResidSD2 = m.residSD2;
    }

    // With error simulation, each 6 markers add a pass of fresh Doz columns: 12 markers give 3
    // passes. Only pass 0's columns are recorded as the model's locus columns.
    const int passes = run.errors.on != 0 ? std::max(run.errors.markers, 0) / 6 + 1 : 1;
    int32_t locusColumns[6] = {};
    const auto n = static_cast<size_t>(N);
    for (int pass = 0; pass < passes; ++pass) {
        int32_t columns[6];
        if (!MakeSimLocusColumns(doc, s.alleles, pass, columns)) return 0;
        if (pass == 0) std::copy(columns, columns + 6, locusColumns);
        SetSimColumns(doc, columns, slot1, slot2, v);
        engine.SetSample(v);
        // An incomplete sample is no simulation of the model: report it, store nothing.
        if (engine.SimulateSample(1) != CSimEngine::kDone) return -1;
        if (run.errors.on != 0)
            for (int l = 0; l < 6; ++l)
                if (engine.nSimAlleles[l] < 3) DisturbGenotypes(v.genotypes[static_cast<size_t>(l)], run.errors.thresholds);
    }

    if (sim != nullptr) {
        // A new pattern of unmeasured individuals outside a run set; a fraction of (about) 0
        // keeps the pattern there is.
        const bool structure = sim->KeepsStructureArrays();
        // The new pattern covers all N individuals. The engine draws it through MissTraitMask,
        // which is set to the document's array so the draw lands there. The drawn count is stored
        // for FillTraitModelSettings's fraction.
        if (!run.runSet && structure && s.fraction > 1e-6) {
            sim->traitMissing.assign(n, 0);
            sim->traitMissingCount = N;
            engine.MissTraitMask = sim->traitMissing;
            sim->traitMissingSet = engine.DrawRandomMissing(s.fraction, s.foundersOnly);
            sim->pedigreeMode = s.foundersOnly != 0 ? CSimulDoc::kFixedEligible : CSimulDoc::kFixedStructure;
        }
        // Missingness is applied only when a pattern exists. The masks are cut to the recorded
        // counts, and the marker mask is left empty when no marker pattern is recorded.
        if (sim->traitMissingCount > 0) {
            engine.MissTraitMask = std::span<int32_t>(
                sim->traitMissing.data(), std::min(sim->traitMissing.size(), static_cast<size_t>(sim->traitMissingCount)));
            engine.MissMarkerMask =
                sim->markerMissingCount > 0
                    ? std::span<int32_t>(sim->markerMissing.data(),
                                         std::min(sim->markerMissing.size(), static_cast<size_t>(sim->markerMissingCount)))
                    : std::span<int32_t>();
            engine.ApplyRandomMissing();
        }
        // The engine gets the document's correlation arrays; the relationship matrix is built only
        // when the document keeps structure arrays.
        engine.corrTables = {&sim->pedigreeMode, &sim->nPositions, &sim->corrSums, &sim->relationCodes};
        if (sim->KeepsStructureArrays()) engine.BuildRelationshipMatrix();
        StoreEngineInModel(engine, sim->simulModel);
        std::copy(locusColumns, locusColumns + 6, sim->simulModel.locusColumn);
        sim->simulModel.nTraits = traits;
    }

    doc.UpdateAllViews(nullptr);
    // A run set's runs leave the modified flag alone.
    if (!run.runSet) doc.SetModifiedFlag(true);
    return 1;
}

// Trait 1 comes from the dialog's settings; trait 2 comes from the stored model only while it has
// two traits.
ResidualCorrelationSet CorrelationsOf(const CVesku1Doc& doc, const TraitModelSettings& s) {
    ResidualCorrelationSet c;
    c.spouse = s.spouse;
    c.parentOffspring = s.parentOffspring;
    c.sibs = s.sibs;
    const auto* sim = dynamic_cast<const CSimulDoc*>(&doc);
    if (sim != nullptr && sim->simulModel.nTraits == 2) {
        const CSimulModel& m = sim->simulModel;
        c.traits = 2;
        c.spouse2 = m.residCorrel2[0];
        c.parentOffspring2 = m.residCorrel2[1];
        c.sibs2 = m.residCorrel2[2];
        c.traitToTrait = m.traitCorrel;
    }
    return c;
}

// The opposite pairing: trait 1 from the stored model and trait 2 from the second-trait dialog,
// always as two traits.
ResidualCorrelationSet CorrelationsOf(const CSimulDoc& doc, const AdditionalTraitSettings& second) {
    ResidualCorrelationSet c;
    const CSimulModel& m = doc.simulModel;
    c.spouse = m.residCorrel1[0];
    c.parentOffspring = m.residCorrel1[1];
    c.sibs = m.residCorrel1[2];
    c.traits = 2;
    c.spouse2 = second.spouse;
    c.parentOffspring2 = second.parentOffspring;
    c.sibs2 = second.sibs;
    c.traitToTrait = second.traitToTrait;
    return c;
}

std::string ResidualCorrelationRefusal(CVesku1Doc& doc, const ResidualCorrelationSet& c) {
    SimSampleView v;
    // An empty string means acceptance, including when the sample cannot be published.
    if (!PublishSimSample(doc, v)) return std::string();
    CSimEngine engine;
    engine.SetSample(v);
    engine.nSimTraits = c.traits;
    engine.SpouseCorr = c.spouse;
    engine.ParentOffCorr = c.parentOffspring;
    engine.SibCorr = c.sibs;
    if (c.traits == 2) {
        engine.SpouseCorr2 = c.spouse2;
        engine.ParentOffCorr2 = c.parentOffspring2;
        engine.SibCorr2 = c.sibs2;
        engine.TraitCorr12 = c.traitToTrait;
    }
    const int32_t p = engine.FirstUndecomposablePedigree();
    if (p < 0) return std::string();
    // The row at index p + 1 of the pedigree starts names the pedigree by its individual's code. A
    // row outside the individual list falls back to the 1-based number p + 1.
    const int32_t row = v.pedigreeStart[static_cast<size_t>(p) + 1];
    const std::string pedigree = row >= 0 && static_cast<size_t>(row) < doc.indList.size()
                                     ? doc.indList[static_cast<size_t>(row)]->GetPedigreeCode()
                                     : std::to_string(p + 1);
    char text[512];
    if (c.traits == 2)
        std::snprintf(text, sizeof text,
                      "The residual partial correlations (trait 1: spouses %g, parent-offspring %g, siblings %g; "
                      "trait 2: spouses %g, parent-offspring %g, siblings %g; trait to trait %g) give no valid "
                      "correlation matrix for pedigree %s: it is not positive definite. Please change them.",
                      c.spouse, c.parentOffspring, c.sibs, c.spouse2, c.parentOffspring2, c.sibs2, c.traitToTrait,
                      pedigree.c_str());
    else
        std::snprintf(text, sizeof text,
                      "The residual partial correlations (spouses %g, parent-offspring %g, siblings %g) give no valid "
                      "correlation matrix for pedigree %s: it is not positive definite. Please change them.",
                      c.spouse, c.parentOffspring, c.sibs, pedigree.c_str());
    // snprintf cuts the message at 511 characters, leaving room for the terminator.
    return text;
}

}  // namespace orv
