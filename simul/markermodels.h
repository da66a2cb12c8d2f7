// The marker models of a serial run, without a screen: model-based linkage (kind 1), marker
// segregation (kind 2), the transmission tests (kind 3) and interval linkage through the
// outside program (kind 12). What the run does with them (CSerialRun::RunModel) is in
// simul/serialmodel.cpp and simul/serialmarkers.cpp; the steps that need no run are here,
// each testable on its own:
//   - the outside programs (FBAT, QTDT, the interval-linkage program), behind an interface
//     the run holds, with their paths found once when the run starts;
//   - the recoding of the model's marker into the iteration's two-allele temporary trait;
//   - the genotype tables of the statistics kernel, owned by the run while a model reads them;
//   - the thresholds of the transmission tests and where their results go;
//   - the derived values of a marker-segregation fit.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/runprogram.h"
#include "models/intervallinkagerun.h"
#include "models/markerfactor.h"

namespace orv {

struct BridgeRun;

class CVesku1Doc;
class CSimulDoc;
class RunHost;
class TraitChar;

// ---- Outside programs

// The programs' paths as the run found them; empty: not usable (the values the program
// would give are missing).
struct OutsideProgramPaths {
    std::string fbat;
    std::string qtdt;
    std::string intervalLinkage;
};

// What a run asks of the outside programs. Called on the run's worker; the program is
// started from an argument vector (never through a shell) and waited for there.
class IOutsidePrograms {
public:
    virtual ~IOutsidePrograms() = default;
    // The paths found when the run started.
    virtual void SetPaths(const OutsideProgramPaths& paths) = 0;
    virtual const OutsideProgramPaths& Paths() const = 0;
    // FBAT's P-value of the diallelic codes (individual k at codes[k + 1]) and the trait
    // (individual k at trait[k]). False when the program did not run or gave no P-value.
    virtual bool Fbat(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double& pValue) = 0;
    // QTDT's two P-values (the plain run's and the "-cp" run's). False when the program did
    // not run or gave no P-value.
    virtual bool Qtdt(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double& plainP,
                      double& cpP) = 0;
    // The interval-linkage program on the request's markers and traits. Not started: error
    // holds the message to show (empty when the program has no usable path).
    virtual IntervalRunOutcome IntervalLinkage(CVesku1Doc& doc, const IntervalLinkageRequest& request,
                                               const std::atomic<bool>* cancel,
                                               const std::function<void(int32_t seconds)>& progress) = 0;
};

// The bridges of models/ with the run's paths; a program whose path is not usable is not
// started.
class CBridgePrograms : public IOutsidePrograms {
public:
    void SetPaths(const OutsideProgramPaths& paths) override { m_paths = paths; }
    const OutsideProgramPaths& Paths() const override { return m_paths; }
    bool Fbat(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double& pValue) override;
    bool Qtdt(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double& plainP, double& cpP) override;
    IntervalRunOutcome IntervalLinkage(CVesku1Doc& doc, const IntervalLinkageRequest& request,
                                       const std::atomic<bool>* cancel,
                                       const std::function<void(int32_t seconds)>& progress) override;
    // The folder the bridges make their private run folders in (empty: the temporary folder)
    // and the bound of an FBAT or QTDT call; the clock of the waits.
    std::string tempFolder;
    int32_t boundSeconds = 600;
    ProgramClock clock = ProgramClock::Steady();

private:
    // A program call under this object's folder, bound and clock.
    BridgeRun MakeRun(const std::string& program) const;
    OutsideProgramPaths m_paths;
};

// Whether path names a regular file this user may execute (a folder, a missing file or a
// file without the execute permission is no program).
bool IsExecutableProgram(const std::string& path);

// The profile keys ("Additional") and default names of the three programs.
inline constexpr const char* kProfileAdditional = "Additional";
inline constexpr const char* kFbatPathKey = "FBAT path";
inline constexpr const char* kQtdtPathKey = "QTDT path";
inline constexpr const char* kEilPathKey = "EIL path";
inline constexpr const char* kFbatDefaultName = "fbat1.4_win32.exe";
inline constexpr const char* kQtdtDefaultName = "qtdt.exe";
inline constexpr const char* kEilDefaultName = "Bravik1.exe";

// Finds, once when a run starts, the paths of the programs the document's models need:
// FBAT for a transmission-test model with settings word 14 set, QTDT with word 13 set, the
// interval-linkage program for an interval-linkage model. A path the program already knows
// (the sample view's FBAT or QTDT switch) or the profile's is taken when it names an
// executable; otherwise the host asks (on the user-interface thread), the answer is trimmed,
// remembered by the program and written to the profile. Without a usable interval-linkage
// program the host shows kMsgIntervalLinkageMissing once. Paths not needed stay empty.
OutsideProgramPaths FindOutsidePrograms(const CSimulDoc& doc, RunHost& host);

// ---- The temporary trait of kinds 2 and 3

// The recoding of a marker's genotype codes (below 100) into the factor codes 1-4 of the
// temporary trait, as the model's variant stores it, and its allele selection: up to 50
// entries of a first and a second allele code, ending at the first entry whose first code
// is 0.
// The selection has the layout of the allele groups (models/markerfactor.h): entry k's first
// code at [2k], its second at [2k + 1].
using RecodingMap = std::array<int32_t, 100>;
using AlleleSelection = FactorGroups;

// A marker set rebuilds the map for its current marker (replicate r >= 1 of a haplotype
// marker selects allele r first and the other three of the alleles 1-4 second). Every first
// code must be an allele of the marker: false (result 2) when one is not. resultText gets the
// names of the first codes; otherCount[c] the number of the genotype's alleles that are
// among the second codes (2 - A - B).
bool RebuildRecodingMap(const TraitChar& marker, int32_t replicate, AlleleSelection& selection, RecodingMap& map,
                        std::array<int32_t, 100>& otherCount, std::string& resultText);

// The temporary trait's codes: temp[i] := map[marker[i]] for the n individuals (a code
// outside the map is untyped).
void RecodeMarker(const RecodingMap& map, const int32_t* marker, int32_t* temp, int32_t n);

// Masks (1) every pedigree of the pedigree-start table ins (ins[0] pedigrees; pedigree p
// covers rows ins[p+1] .. ins[p+2]-1) none of whose members has a code above 0. Returns
// the number of pedigrees left unmasked.
int32_t MaskUntypedPedigrees(const std::vector<int32_t>& ins, const int32_t* codes, int32_t n,
                             std::vector<int32_t>& mask);

// ---- The kernel's genotype tables of kinds 1 and 2

// The genotype tables of one marker in the statistics kernel while a model reads them, and
// the genotype allele-pair table of the library's marker and linkage exports. The run owns
// it: nothing of it is shared with a window or another document's run.
class CMarkerKernelTables {
public:
    ~CMarkerKernelTables() { Release(); }
    // Frees what the kernel held, publishes the marker (its genotype lists, transmission
    // table and every individual's code) with the document's pedigree structure and, when
    // families is set, builds the nuclear families. 0 ready; 1 the genotypes are
    // inconsistent (the families could not be built: everything is released again); 2 the
    // marker could not be published.
    int32_t Build(CVesku1Doc& doc, const TraitChar& marker, bool families);
    // Releases the kernel's families and the document's marker inputs; a pedigree structure
    // the document had published before Build is published again.
    void Release();
    // Two allele indices (from 0, in allele-code order) per genotype, in the kernel's order.
    const std::vector<int32_t>& Pairs() const { return m_pairs; }

private:
    CVesku1Doc* m_doc = nullptr;
    bool m_republish = false;
    std::vector<int32_t> m_pairs;
};

// ---- Transmission tests (kind 3)

struct TdtThreshold {
    float lower = 0.0f;
    float upper = 0.0f;
};

// The analysed trait's values of the non-founders (founder number 0 or less) that are
// measured, sorted ascending.
std::vector<float> NonFounderValues(const std::vector<float>& trait, const std::vector<int32_t>& founderNumbers,
                                    int32_t n);

// The threshold pairs of k sorted values: with source -1 fifteen pairs of q_j = trunc(k (50 -
// 3j) / 100), otherwise one of q = trunc(k source / 100); lower = the q-th smallest value
// (index q - 1), upper = index k - q - 1. False when a tail would hold less than one value
// (q < 1, among them k = 0) or more than k - 1: the model fails.
bool TdtThresholdPairs(const std::vector<float>& sorted, int32_t source, std::vector<TdtThreshold>& pairs);

// The results of one pair (the 30 floats of AssociationTests) into the 60-slot values: one
// pair fills 0-29, with value 15 the FBAT P-value and 10, 11 the two QTDT P-values (99999999
// when the program did not run); of fifteen pairs, pair j fills 4j ... 4j+3 from results 12,
// 13, 19 and 14.
void PlaceTdtResults(const std::array<float, 30>& results, int32_t pair, int32_t pairs, double fbatP, double qtdtCpP,
                     double qtdtPlainP, double* values60);

// ---- Marker segregation (kind 2), after the fit

// Values 15-17 of the 30-slot values v from the fit's standard errors se and the error
// correlation c of the means of genotypes 2 and 4 (entry 12 of the packed correlations):
// v15 = (v2 - v4) / 2; v16 = sqrt(se2^2 + se4^2 - 2 se2 se4 c) / 2 (0 unless both errors are
// above 0); v17 = Vg / (Vg + Ve), the share of the genotypic variance at allele frequency v0
// (0 when there is none).
void MarkerSegregationDerived(double* v, const double* se, double c);

}  // namespace orv
