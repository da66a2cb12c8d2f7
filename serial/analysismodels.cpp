/*
 * Reads and writes the simulation and analysis model records in a fixed field order, and turns an
 * analysis model's stored parameter slots into analog channels. Each Serialize stores and loads
 * the same fields in the same order. Loading checks the counts read before they are used to index
 * the fixed arrays. BuildSerialParamMap reads the model's kind, settings and paramMap, and writes
 * only analogChannel.
 */
#include "serial/analysismodels.h"

#include <algorithm>
#include <array>

#include "optim/records.h"
#include "serial/models.h"

#include "serial/records.h"

namespace orv {

IMPLEMENT_SERIAL(CSimulModel, CObject, 0)
IMPLEMENT_SERIAL(CComputeModel, CObject, 0)

// ---- CSimulModel

CSimulModel::CSimulModel() = default;

// The per-locus, per-gene, haplotype-frequency and D' blocks are present in the stream only when
// the locus count is positive.
void CSimulModel::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << nLoci << ldTraitLocus << ldMarkerLocus;
        for (double v : residCorrel1) ar << v;
        ar << residSD1 << nTraits;
        for (double v : residCorrel2) ar << v;
        ar << traitCorrel << residSD2;
        if (nLoci > 0) {
            const int32_t loci = nLoci < kLoci ? nLoci : kLoci;
            // Two gene entries per trait: nTraits 2 gives 4 entries, and any other trait count
            // gives 2.
            const int32_t genes = 2 * (nTraits == 2 ? 2 : 1);
            for (int32_t i = 0; i < loci; ++i) {
                ar << nSimAlleles[i] << simTheta[i] << locusColumn[i];
                for (int32_t j = 0; j < kAlleles; ++j) ar << simAlleleFreq[j][i];
            }
            for (int32_t k = 0; k < genes; ++k) {
                ar << geneLocus[k] << geneHerit[k] << geneDominance[k];
                for (double v : genotypeEffect[k]) ar << v;
            }
            for (double v : haploFreq) ar << v;
            for (double v : dPrime) ar << v;
        }
        modelRecord.Serialize(ar);
        return;
    }
    int32_t loci = 0;
    ar >> loci;
    // The count is checked before anything is indexed with it. A zero or negative count reads no
    // locus or gene block.
    if (loci > kLoci) throw CArchiveException(CArchiveException::badCount, "loci of a trait model");
    ar >> ldTraitLocus >> ldMarkerLocus;
    for (double& v : residCorrel1) ar >> v;
    ar >> residSD1;
    // Files before version 4 knew one simulated trait only.
    if (ar.GetFileVersion() > 3) {
        int32_t traits = 0;
        ar >> traits;
        if (traits < 1 || traits > kMaxTraits) throw CArchiveException(CArchiveException::badCount, "traits of a trait model");
        nTraits = traits;
        for (double& v : residCorrel2) ar >> v;
        ar >> traitCorrel >> residSD2;
    }
    nLoci = loci;
    if (nLoci > 0) {
        for (int32_t i = 0; i < nLoci; ++i) {
            ar >> nSimAlleles[i] >> simTheta[i] >> locusColumn[i];
            for (int32_t j = 0; j < kAlleles; ++j) ar >> simAlleleFreq[j][i];
        }
        for (int32_t k = 0; k < 2 * nTraits; ++k) {
            ar >> geneLocus[k] >> geneHerit[k] >> geneDominance[k];
            for (double& v : genotypeEffect[k]) ar >> v;
        }
        for (double& v : haploFreq) ar >> v;
        for (double& v : dPrime) ar >> v;
    }
    modelRecord.Serialize(ar);
}

// ---- CComputeModel

CComputeModel::CComputeModel() {
    for (int32_t& c : analogChannel) c = -1;
}

void CComputeModel::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The count is clamped to the range 0 to kMaxValues, so a negative nMap is written as 0
        // and no map entries follow.
        const int32_t n = nMap < 0 ? 0 : nMap > kMaxValues ? kMaxValues : nMap;
        ar << modelId << initSource << traitName << secondName << n << kind;
        for (int32_t i = 0; i < n; ++i) ar << paramMap[i];
        // nReplicates is in the stream only for marker-set files, both when storing and when
        // loading.
        if (ar.IsMarkerSetFile()) ar << nReplicates;
        variant.Serialize(ar);
        return;
    }
    int32_t n = 0;
    ar >> modelId >> initSource >> traitName >> secondName >> n >> kind;
    CheckStoredCount(ar, n, kMaxValues, 4, "values of an analysis model");
    nMap = n;
    for (int32_t i = 0; i < n; ++i) ar >> paramMap[i];
    if (ar.IsMarkerSetFile()) ar >> nReplicates;
    variant.Serialize(ar);
}

// Each channel is table[paramMap[j]] for j below the clamped nMap and a slot in 0..299, and -1
// otherwise. Kinds other than the three segregation kinds leave the table all -1, so every channel
// becomes -1.
void BuildSerialParamMap(CComputeModel& model) {
    std::array<int32_t, 300> table;
    table.fill(-1);
    const int32_t kind = model.kind;
    if (kind == kSerialSegregation || kind == kSerialMarkerSegregation || kind == kSerialBivariate) {
        ModelSettings settings;
        model.variant.GetSettings(settings);
        const ConstSegrWords w = static_cast<const ModelSettings&>(settings).Segr();
        // One genotype maps slots 0 and 1 to channels 58 and 59; any other value maps only slot 0,
        // to 57.
        if (w.genotypes == 1) {
            table[0] = 58;
            table[1] = 59;
        } else {
            table[0] = 57;
        }
        // With a sex effect, slots first..first+5 map to 3..8 and first+6..first+8 map to 60..62.
        // Without one, first..first+2 map to 0..2 and first+6..first+8 map to 9..11, so
        // first+3..first+5 stay -1.
        auto meansAndVariances = [&table](int first, bool sexEffect) {
            if (sexEffect) {
                for (int k = 0; k < 6; ++k) table[static_cast<size_t>(first + k)] = 3 + k;
                for (int k = 0; k < 3; ++k) table[static_cast<size_t>(first + 6 + k)] = 60 + k;
            } else {
                for (int k = 0; k < 3; ++k) table[static_cast<size_t>(first + k)] = k;
                for (int k = 0; k < 3; ++k) table[static_cast<size_t>(first + 6 + k)] = 9 + k;
            }
        };
        meansAndVariances(2, w.sexEffect == 1);
        // Slots 12..14 map to channels 54..56 unless ascertainment is 2.
        if (w.ascertainment != 2)
            for (int k = 0; k < 3; ++k) table[static_cast<size_t>(12 + k)] = 54 + k;
        table[28] = 53;
        // The second trait's sex effect: the bivariate run pane keeps it in word 12.
        if (kind == kSerialBivariate) meansAndVariances(32, settings.Bivar().sexEffect2 == 1);
    }
    // Example: for a segregation kind with nMap 1 and paramMap[0] = 28, channel 0 becomes 53, and
    // every later channel becomes -1.
    const int32_t n = std::clamp(model.nMap, 0, CComputeModel::kMaxValues);
    for (int32_t j = 0; j < CComputeModel::kMaxValues; ++j) {
        const int32_t slot = model.paramMap[j];
        model.analogChannel[j] = j < n && slot >= 0 && slot < 300 ? table[static_cast<size_t>(slot)] : -1;
    }
}

}  // namespace orv
