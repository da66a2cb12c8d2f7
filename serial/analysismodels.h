// The trait model under which a Simulation document simulates its samples (CSimulModel)
// and the analysis models run on every replicate (CComputeModel). Each embeds a stored
// model variant (Arch_column), written inline. Their layouts are part of the .sim and
// .set files; loading refuses counts beyond their capacities (6 loci, 2 traits, 100
// recorded values).
#pragma once
#include <cstdint>
#include <string>

#include "framework/core/archive.h"
#include "results/archtables.h"

namespace orv {

class CSimulModel : public CObject {
    DECLARE_SERIAL(CSimulModel)
public:
    static constexpr int32_t kLoci = 6;
    static constexpr int32_t kAlleles = 5;
    static constexpr int32_t kMaxTraits = 2;

    CSimulModel();

    // nLoci, the disequilibrium pair, trait 1's residuals; nTraits and trait 2's residuals
    // (files of version 4 on); with nLoci > 0 the loci, the gene rows of the traits, the
    // haplotype frequencies and D'; the model record.
    void Serialize(CArchive& ar) override;

    Arch_column modelRecord;  // stored with the model; not otherwise used
    int32_t nLoci = -1;       // -1 until a trait model is defined, then 6
    int32_t nTraits = 1;
    int32_t nSimAlleles[kLoci] = {};
    double simAlleleFreq[kAlleles][kLoci] = {};  // [allele][locus]
    double simTheta[kLoci] = {};
    int32_t geneLocus[4] = {-1, -1, -1, -1};  // genes 0 and 1 act on trait 1, 2 and 3 on trait 2
    double geneHerit[4] = {};
    double geneDominance[4] = {};
    double genotypeEffect[4][3] = {};
    double dPrime[kAlleles] = {};
    double haploFreq[10] = {};
    int32_t locusColumn[kLoci] = {};
    int32_t ldTraitLocus = 0;
    int32_t ldMarkerLocus = 0;
    double residCorrel1[3] = {};  // spouses, parent and offspring, sibs
    double residSD1 = 0.0;
    double residCorrel2[3] = {};
    double traitCorrel = 0.0;
    double residSD2 = 0.0;
};

class CComputeModel : public CObject {
    DECLARE_SERIAL(CComputeModel)
public:
    // Values recorded per run at most.
    static constexpr int32_t kMaxValues = 100;

    CComputeModel();

    // The variant's name.
    const std::string& GetName() const { return variant.GetName(); }

    // modelId, initSource, traitName, secondName, nMap, kind, the map, nReplicates (only
    // in a MarkerSet file), the variant.
    void Serialize(CArchive& ar) override;

    Arch_column variant;
    int32_t modelId = 0;
    int32_t initSource = 0;  // "Take Initial Values from"
    std::string traitName;
    std::string secondName;
    int32_t nMap = 0;
    int32_t paramMap[kMaxValues] = {};  // optimiser slot of recorded value i
    int32_t kind = 0;
    int32_t nReplicates = 1;
    // Not stored; filled when the model is added and when its document is opened.
    int32_t exportEstimate[kMaxValues] = {};  // 1 = exported; entry 0 the log-likelihood
    int32_t exportAnalog[kMaxValues] = {};
    int32_t analogChannel[kMaxValues];        // statistic channel of value i's analogue, -1 none
};

// The analogue channel of each recorded value of the model (analogChannel): the statistic
// of the simulated sample that can start that parameter, -1 for none. Only the
// segregation family (kinds 0, 2 and 5) has analogues: slot 0 (or 0 and 1 with arbitrary
// genotype frequencies) the founder frequencies, slots 2-4 (2-7 with a sex effect) the
// genotype means, 8-10 the variances, 12-14 the familial correlations (not under the
// Pi-model ascertainment), 28 the heterozygous transmission; for kind 5 the second
// trait's means and variances at slots 32-40 too.
void BuildSerialParamMap(CComputeModel& model);

}  // namespace orv
