/*
 * Drives one optimiser run through the library's exported functions. CopyArrays, reached through
 * InitFromView or InitFromWorkArrays, copies the pedigree arrays and the trait, covariate and
 * proband vectors. SetParameters or SetVCParameters then fills the slot arrays of values, steps,
 * limits, estimate flags, links and marks, and SetModel stores the settings, callback, run type
 * and status word. Run or RunLinkage checks that the needed exports, copies, status word and
 * vectors are present, registers everything through RegisterRun and calls the export the run type
 * selects. Results come back in m_lnL, the slot arrays and the error arrays.
 */
#include "optim/optim.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "framework/core/tempdir.h"
#include "optim/exports.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

// The record ties the class name to the factory below and names CObject's record as its base.
const CRuntimeClass COptim::classRecord = {"COptim", 0, &COptim::CreateObject, &CObject::classRecord};
CObject* COptim::CreateObject() { return new COptim; }

::ModelSettings ToLibrarySettings(const ModelSettings& s) {
    ::ModelSettings m{};
    // The library's name is a fixed buffer: the bytes cut to fit, zero-terminated (the
    // library never reads the name).
    const size_t n = std::min(s.name.size(), sizeof m.name - 1);
    std::memcpy(m.name, s.name.data(), n);
    m.name[n] = '\0';
    // Words 1 to 16 of the settings go, in order, one to one into the library record's named
    // fields.
    m.covariateMatrix = s.W(1);
    m.ascertainment = s.W(2);
    m.genotypeDistribution = s.W(3);
    m.assortativeMating = s.W(4);
    m.sexEffect = s.W(5);
    m.covariateTypeMale = s.W(6);
    m.covariateTypeFemale = s.W(7);
    m.transmissionCode = s.W(8);
    m.modelCode = s.W(9);
    m.modelRows = s.W(10);
    m.modelOption1 = s.W(11);
    m.modelOption2 = s.W(12);
    m.modelOption3 = s.W(13);
    m.modelOption4 = s.W(14);
    m.word15 = s.W(15);
    m.word16 = s.W(16);
    return m;
}

std::string OptimOutputFolder() { return GetTempFolder(); }

// Slots start unmarked and unlinked. Only the first 27 standard errors and all correlations get
// -9999.0; any entries past the 27th keep their zero initialisation.
COptim::COptim() {
    m_marks.fill(' ');
    m_links.fill(-1);
    std::fill(m_stdErrors.begin(), m_stdErrors.begin() + 27, -9999.0);
    m_correlations.fill(-9999.0);
}

COptim::~COptim() = default;

// A null or errored work-array object, or one with no pedigrees or individuals, is rejected. Every
// source length is checked before the first copy, so a false return leaves the existing copies and
// inputs untouched.
bool COptim::CopyArrays(CWorkArrays* work) {
    if (work == nullptr || work->m_nError != 0 || work->m_nPedigrees <= 0 || work->m_nIndividuals <= 0) return false;
    const size_t p = static_cast<size_t>(work->m_nPedigrees);
    const size_t n = static_cast<size_t>(work->m_nIndividuals);
    // The three per-pedigree index arrays are copied with two entries beyond the pedigree count:
    // for P = 10 each copy holds 12 entries.
    const size_t frame = p + 2;
    // Integer division sets the ncv length at N/2 + 2N: for N = 7 that is 3 + 14 = 17 entries.
    const size_t ncv = n / 2 + 2 * n;
    if (work->ins.size() < frame || work->ips.size() < frame || work->icvl.size() < frame || work->ncv.size() < ncv ||
        work->mmm.size() < n || work->luk.size() < p)
        return false;
    m_ins.assign(work->ins.begin(), work->ins.begin() + frame);
    m_ips.assign(work->ips.begin(), work->ips.begin() + frame);
    m_icvl.assign(work->icvl.begin(), work->icvl.begin() + frame);
    m_mmm.assign(work->mmm.begin(), work->mmm.begin() + n);
    m_ncv.assign(work->ncv.begin(), work->ncv.begin() + ncv);
    m_luk.assign(work->luk.begin(), work->luk.begin() + p);
    // The run reads its own copies of the vectors, whatever happens to the work arrays.
    m_inputs = RunInputs{};
    m_inputs.trait = work->dat;
    m_inputs.covariate = work->tdat;
    m_inputs.probands = work->iProbStat;
    m_inputs.covariateStats = work->m_covariateStats;
    m_nPedigrees = work->m_nPedigrees;
    m_nIndividuals = work->m_nIndividuals;
    // Each successful copy resets the parameter count, iterations, mode, tolerance and contraction
    // to these defaults, so a reused object does not carry the last run's settings.
    m_nParams = 30;
    m_nIterations = 400;
    m_nMode = 0;
    m_tolerance = 1e-6f;
    m_contraction = 0.5f;
    // The earlier errors are cleared the same way as in the constructor, so results from a
    // previous run cannot show up as this run's results.
    std::fill(m_stdErrors.begin(), m_stdErrors.begin() + 27, -9999.0);
    m_correlations.fill(-9999.0);
    return true;
}

// The staging pointer is stored even when the copy fails. A null staging record or document leaves
// the work pointer null, which makes CopyArrays return false.
bool COptim::InitFromView(CModelStaging* staging) {
    m_pStaging = staging;
    CWorkArrays* work = (staging != nullptr && staging->doc != nullptr) ? staging->doc->Work_Array.get() : nullptr;
    if (!CopyArrays(work)) return false;
    // This third optimiser constant is the only difference between the two entry points: 1e-21
    // here, 1e-26 for a work-array start.
    m_third = 1e-21f;
    return true;
}

bool COptim::InitFromWorkArrays(CWorkArrays* work, CModelStaging* staging) {
    m_pStaging = staging;
    if (!CopyArrays(work)) return false;
    m_third = 1e-26f;
    return true;
}

// A mask replaces the per-pedigree copy only when it is at least as long as m_luk, and only its
// first m_luk.size() entries are used. A shorter or empty mask is ignored.
void COptim::SetInputs(RunInputs inputs) {
    m_inputs = std::move(inputs);
    if (!m_inputs.mask.empty() && m_inputs.mask.size() >= m_luk.size())
        std::copy(m_inputs.mask.begin(), m_inputs.mask.begin() + static_cast<long>(m_luk.size()), m_luk.begin());
    // m_pOutput points into m_inputs.output, so it is valid only while that vector is neither
    // replaced nor reallocated. With no output column, the earlier pointer is kept.
    if (!m_inputs.output.empty()) m_pOutput = m_inputs.output.data();
}

// Only the second trait's values, covariate and covariate record change here. Run checks the
// second trait against the first trait's proband vector, so both traits share it.
void COptim::SetSecondTrait(const CWorkArrays& work) {
    m_inputs.trait2 = work.dat;
    m_inputs.covariate2 = work.tdat;
    m_inputs.covariateStats2 = work.m_covariateStats;
}

int32_t COptim::Status() const {
    // atomic_ref gives atomic access to the caller's plain status word, which the worker and the
    // dialog share. With no word set, reads return 0 and writes do nothing.
    return m_pStatus != nullptr ? std::atomic_ref<int32_t>(*m_pStatus).load() : 0;
}

void COptim::SetStatus(int32_t value) const {
    if (m_pStatus != nullptr) std::atomic_ref<int32_t>(*m_pStatus).store(value);
}

namespace {

// Copies a panel row's or definition's value, step and limits into one slot of the
// four optimiser arrays.
template <typename Row, typename Array>
void LoadSlotNumbers(const Row& row, int s, Array& values, Array& steps, Array& upper, Array& lower) {
    values[s] = row.value;
    steps[s] = row.step;
    upper[s] = row.upper;
    lower[s] = row.lower;
}

}  // namespace

void COptim::ClearSlotFlags() {
    for (int s = 0; s < kSlots60; ++s) {
        m_estimate[s] = 0;
        m_estimateCopy[s] = 0;
        m_links[s] = -1;
        m_marks[s] = ' ';
    }
}

// The analysis code picks the source. Codes 9, 14, 15 and 18 read the active panel's rows. Codes
// 11 and 17 read the panel plus the inputs' univariate estimates. Other codes read the staged
// definitions and then apply the transmission setting. Every path starts from cleared flags, and
// values, steps and limits that a path does not reach keep what an earlier load left.
void COptim::SetParameters(ModelSettings settings) {
    ClearSlotFlags();
    const int32_t code = settings.Code();

    if (code == 9 || code == 14 || code == 15 || code == 18) {
        const CParamTable* panel = m_pStaging != nullptr ? m_pStaging->activePanel : nullptr;
        if (panel == nullptr) return;
        // For code 18 the panel is read ten rows further down: slot 0 comes from row 60 instead of
        // row 50.
        const int offset = code == 18 ? 10 : 0;
        for (int s = 0; s <= 56; ++s) {
            const int r = s + 50 + offset;
            // Slots whose row would lie at or past kParamRows keep their cleared flags.
            if (r >= kParamRows) break;
            const ParamRow& row = panel->m_rows[r];
            LoadSlotNumbers(row, s, m_values60, m_steps60, m_upper60, m_lower60);
            m_estimate[s] = row.estimate;
            // A positive panel link names a row, and subtracting 50 turns it into a slot: link 53
            // becomes slot 3. Zero and negative links pass through unchanged.
            m_links[s] = row.link > 0 ? row.link - 50 : row.link;
            // Code 15 holds slots 37 to 43 whatever the panel says, and the next line then marks
            // them.
            if (code == 15 && s >= 37 && s <= 43) m_estimate[s] = 0;
            if (m_estimate[s] == 0) m_marks[s] = '*';
        }
        // Code 14 also marks slots 10 to 19 but leaves their estimate flags as loaded.
        if (code == 14)
            for (int s = 10; s <= 19; ++s) m_marks[s] = '*';
        return;
    }

    if (code == 11 || code == 17) {
        // The two traits' univariate estimates, when the run has them.
        const std::vector<double>& first = m_inputs.firstTraitValues;
        const std::vector<double>& second = m_inputs.secondTraitValues;
        // The first trait's estimates fill m_values60 and the second trait's fill m_steps60. Each
        // does so only when its vector holds at least kSlots60 entries; a shorter vector leaves
        // that array as it was.
        for (int s = 0; s < kSlots60; ++s) {
            if (first.size() >= kSlots60) m_values60[s] = first[static_cast<size_t>(s)];
            if (second.size() >= kSlots60) m_steps60[s] = second[static_cast<size_t>(s)];
        }
        const CParamTable* panel = m_pStaging != nullptr ? m_pStaging->activePanel : nullptr;
        if (panel != nullptr) {
            for (int s = 0; s < 20; ++s) {
                // Panel rows 87 to 106 fill the 30-slot arrays for slots 0 to 19, and their links
                // are copied without the 50-row shift.
                const ParamRow& row = panel->m_rows[87 + s];
                LoadSlotNumbers(row, s, m_values, m_steps, m_upper, m_lower);
                m_estimate[s] = row.estimate;
                m_links[s] = row.link;
                if (m_estimate[s] == 0) m_marks[s] = '*';
            }
        }
        if (code == 17)
            for (int s = 6; s <= 7; ++s) {
                m_estimate[s] = 0;
                m_marks[s] = '*';
            }
        return;
    }

    if (m_pStaging == nullptr) return;
    const auto& defs = m_pStaging->params;
    // Marks every held slot among the first slots given, and turns link -3 into -1 there.
    auto marksAndAdditive = [this](int slots) {
        for (int s = 0; s < slots; ++s) {
            m_marks[s] = m_estimate[s] == 0 ? '*' : ' ';
            if (m_links[s] == -3) m_links[s] = -1;
        }
    };
    // A definition's link is a row index, and this turns it into the slot that row loads. In the
    // second half (k = 1) the row lies 50 further on and the slot 30 further on: link 4 becomes
    // defs[54].slot + 30. Links of -1 or below pass through, and a row outside the table gives -1.
    auto linkedSlot = [&defs](int32_t link, int k) {
        if (link <= -1) return link;
        const int target = link + 50 * k;
        if (target < 0 || target >= kParamRows) return int32_t{-1};
        return defs[target].slot + 30 * k;
    };

    if (code == kCodeBivariate || code == kCodeBiCross) {
        for (int k = 0; k < 2; ++k) {
            for (int r = 0; r <= 48; ++r) {
                // In the bivariate code the second half reads rows 50 to 98, while the cross code
                // reads rows 0 to 48 twice. The slot always comes from defs[r].slot, so both
                // halves use the first half's slot layout.
                const ParamDef& d = code == kCodeBivariate ? defs[r + 50 * k] : defs[r];
                if (d.position <= -1) continue;
                const int s = defs[r].slot + 30 * k;
                if (s < 0 || s >= kSlots60) continue;
                LoadSlotNumbers(d, s, m_values60, m_steps60, m_upper60, m_lower60);
                m_estimate[s] = d.estimate;
                m_estimateCopy[s] = d.estimate;
                // In the cross code each second-half slot is held and linked to the slot 30 below
                // it: slot 33 links to slot 3.
                if (code == kCodeBivariate || k == 0) {
                    m_links[s] = linkedSlot(d.link, k);
                } else {
                    m_links[s] = s - 30;
                    m_estimate[s] = 0;
                }
            }
        }
        // Row 49 then fills slot 30 directly, with its link as written, over anything the second
        // pass put there; m_estimateCopy[30] keeps the earlier value.
        if (code == kCodeBiCross) {
            const ParamDef& d = defs[49];
            LoadSlotNumbers(d, 30, m_values60, m_steps60, m_upper60, m_lower60);
            m_estimate[30] = d.estimate;
            m_links[30] = d.link;
        }
        marksAndAdditive(kSlots60);
    } else {
        for (int r = 0; r <= 48; ++r) {
            const ParamDef& d = defs[r];
            if (d.position <= -1) continue;
            const int s = d.slot;
            if (s < 0 || s >= kSlots30) continue;
            LoadSlotNumbers(d, s, m_values, m_steps, m_upper, m_lower);
            m_estimate[s] = d.estimate;
            m_estimateCopy[s] = d.estimate;
            m_links[s] = linkedSlot(d.link, 0);
        }
        marksAndAdditive(kSlots30);
    }

    // Linkage codes reload the 60-slot values, steps and limits from rows 50 to 106, overwriting
    // anything the paths above wrote there. A step at or above kMissingDouble becomes 0.
    if (IsLinkageCode(code)) {
        for (int s = 0; s <= 56; ++s) {
            const ParamDef& d = defs[s + 50];
            m_upper60[s] = d.upper;
            m_lower60[s] = d.lower;
            m_values60[s] = d.value;
            m_steps60[s] = d.step >= kMissingDouble ? 0.0 : d.step;
            m_linkFlags[s] = LinkageMaximiseFlag(d);
        }
        // For kCodeLinkage the count is 57 with no haplotypes, otherwise 11 with disequilibrium 1
        // and 7 without; other linkage codes use 27 or 11.
        if (code == kCodeLinkage)
            m_nLinkParams = settings.Linkage().haplotypes == 0 ? 57 : (settings.Linkage().disequilibrium == 1 ? 11 : 7);
        else
            m_nLinkParams = settings.Linkage().disequilibrium == 1 ? 27 : 11;
    }

    // This code holds slot 29 and returns before the transmission switch.
    if (code == kCodeMarkerSegregation7) {
        m_estimate[29] = 0;
        m_links[29] = -1;
        m_marks[29] = '*';
        return;
    }

    // The transmission setting overrides slots 27 to 29. The -3 links set here come after
    // marksAndAdditive has run, so they reach the library unchanged.
    switch (settings.Segr().transmission) {
        case 0:
            for (int s = 27; s <= 29; ++s) {
                m_estimate[s] = 0;
                m_links[s] = -1;
                m_marks[s] = '*';
            }
            break;
        case -1:
            m_estimate[27] = 0, m_estimate[28] = 1, m_estimate[29] = 0;
            m_links[27] = 28, m_links[28] = -1, m_links[29] = 28;
            m_marks[27] = '*', m_marks[28] = ' ', m_marks[29] = '*';
            break;
        case 2:
            m_estimate[27] = 1, m_estimate[28] = 0, m_estimate[29] = 1;
            m_links[27] = -1, m_links[28] = -3, m_links[29] = -1;
            m_marks[27] = ' ', m_marks[28] = '*', m_marks[29] = ' ';
            break;
        case 3:
            for (int s = 27; s <= 29; ++s) {
                m_estimate[s] = 0;
                m_links[s] = -3;
                m_marks[s] = '*';
            }
            break;
        default:  // 1 "Arbitrary": as loaded
            break;
    }
}

// Only codes 9 and 15 load anything: the staged definitions from row 50 to the table's end fill
// slots 0 upward, with positive links shifted down by 50 as on the panel path. Other codes, or no
// staging record, leave only the cleared flags.
void COptim::SetVCParameters(ModelSettings settings) {
    ClearSlotFlags();
    const int32_t code = settings.Code();
    if ((code != 9 && code != 15) || m_pStaging == nullptr) return;
    for (int r = 50; r < kParamRows; ++r) {
        const ParamDef& d = m_pStaging->params[r];
        const int s = r - 50;
        LoadSlotNumbers(d, s, m_values60, m_steps60, m_upper60, m_lower60);
        m_estimate[s] = d.estimate;
        m_links[s] = d.link > 0 ? d.link - 50 : d.link;
        if (m_estimate[s] == 0) m_marks[s] = '*';
    }
}

// Only stores the values; nothing reaches the library until Run or RunLinkage. The status word and
// user data are borrowed and must outlive the run.
void COptim::SetModel(const ModelSettings& settings, OptimProgressFn progress, void* userData, int32_t runType,
                      int32_t* status) {
    m_settings = settings;
    m_progress = progress;
    m_pUserData = userData;
    m_nRunType = runType;
    m_pStatus = status;
}

// The vectors are sized and filled before getError receives their addresses, which gives the
// library 60 error slots and 1830 = 60 × 61 / 2 correlation slots. getError is called without a
// null check, so callers check HasSetters first.
void COptim::ResetErrors60() {
    m_stdErrors60.assign(60, -9999.0);
    m_correlations60.assign(1830, -9999.0);
    CurrentExports().getError(m_stdErrors60.data(), m_correlations60.data());
}

void COptim::RegisterErrors30() {
    m_stdErrors.fill(-9999.0);
    m_correlations.fill(-9999.0);
    CurrentExports().getError(m_stdErrors.data(), m_correlations.data());
}

// Calls the setters in a fixed order: data buffers, slot arrays, model, covariate values, then
// output folder. The buffers are passed as bare pointers, so the copies and inputs must not change
// until the run ends. The result is always true.
bool COptim::RegisterRun(bool withOutputs, bool sixtySlots) {
    const LibraryExports& x = CurrentExports();
    RunInputs& in = m_inputs;
    const CovariateStats& c = in.covariateStats;
    m_pProbStat = in.probands.data();
    m_covMin = c.minimum;
    m_covMax = c.maximum;
    m_covNotRead = c.mean;
    m_covQuadratic = c.variance;
    m_covTrailing = c.maleFraction;
    m_pCovDistribution = c.freq;
    // The 3 by 2 centring table is copied flat as six floats.
    std::copy(&c.centring[0][0], &c.centring[0][0] + 6, &m_centring[0][0]);
    if (m_nRunType == kRunBivariate) {
        const CovariateStats& c2 = in.covariateStats2;
        std::copy(&c2.centring[0][0], &c2.centring[0][0] + 6, &m_centring2[0][0]);
    }

    // Without outputs, as on the linkage path, the output column and decomposition go to the
    // library as null.
    x.getBuf16(m_ins.data(), in.trait.data(), m_ips.data(), m_icvl.data(), m_ncv.data(), m_mmm.data(),
               in.covariate.data(), m_pProbStat, m_luk.data(), kMissingFloat, withOutputs ? m_pOutput : nullptr,
               withOutputs ? &m_decomposition : nullptr);
    // The estimate, mark and link arrays are 60-slot arrays in both branches; only the value, step
    // and limit arrays switch.
    if (sixtySlots)
        x.getOptpar(m_values60.data(), m_steps60.data(), m_upper60.data(), m_lower60.data(), m_estimate.data(),
                    m_marks.data(), m_links.data(), m_tolerance, m_contraction, m_third);
    else
        x.getOptpar(m_values.data(), m_steps.data(), m_upper.data(), m_lower.data(), m_estimate.data(),
                    m_marks.data(), m_links.data(), m_tolerance, m_contraction, m_third);
    const ::ModelSettings model = ToLibrarySettings(m_settings);
    x.getModel(&model);
    x.getCovpar(m_covMin, m_covMax, m_covNotRead, m_covQuadratic, &m_centring[0][0], m_pCovDistribution);
    const std::string folder = OptimOutputFolder();
    x.getFilename_output(folder.c_str());
    return true;
}

namespace {

// The export a run type calls, or null when it has none or the library lacks it.
const void* ExportOf(const LibraryExports& x, int32_t runType) {
    switch (runType) {
        case kRunTamsel: return reinterpret_cast<const void*>(x.tamsel);
        case kRunMarkerSegr: return reinterpret_cast<const void*>(x.MarkerSegr);
        case kRunRank: return reinterpret_cast<const void*>(x.SegRank);
        case kRunPredict: return reinterpret_cast<const void*>(x.SegPredict);
        case kRunTamselErr: return reinterpret_cast<const void*>(x.tamsel_err);
        case kRunBivariate: return reinterpret_cast<const void*>(x.Bivariate);
        case kRunVarComp:
        case kRunQuasiVC: return reinterpret_cast<const void*>(x.VarianceComponent);
        case kRunVarCompErr: return reinterpret_cast<const void*>(x.VarianceCompErr);
        case kRunVCBivariate: return reinterpret_cast<const void*>(x.VCBivariate);
        case kRunVCBivarError: return reinterpret_cast<const void*>(x.VCBivarError);
        case kRunPrincipal: return reinterpret_cast<const void*>(x.PrincipalPhenotype);
        case kRunMarkerSegrErr: return reinterpret_cast<const void*>(x.MarkerSegrErr);
        case kRunTriangle: return reinterpret_cast<const void*>(x.TriangleModels);
        default: return nullptr;
    }
}

// The bivariate, variance-component, its error run, principal, quasi and triangle run types
// register the 60-slot arrays. The two VC bivariate types register the 30-slot arrays and pass
// m_values60 to their exports directly.
bool UsesSixtySlots(int32_t runType) {
    return runType == 5 || runType == 9 || runType == 10 || runType == 14 || runType == 15 || runType == 18;
}

}  // namespace

namespace {
// Whether the trait, covariate and sex-proband vectors hold 2N entries (the library reads
// that many through the bare pointers it is given).
bool VectorsLoaded(const std::vector<float>& trait, const std::vector<float>& covariate,
                   const std::vector<int32_t>& probands, int32_t n) {
    // For N = 100 each vector needs at least 200 entries.
    const size_t twoN = 2 * static_cast<size_t>(n);
    return trait.size() >= twoN && covariate.size() >= twoN && probands.size() >= twoN;
}

// A vector's data for the library: null when it is empty.
template <typename T>
T* DataOrNull(std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}
}  // namespace

int32_t COptim::Run() {
    const LibraryExports& x = CurrentExports();
    RunInputs& in = m_inputs;
    // A failed check returns 1 with no library call at all, so nothing is registered.
    if (ExportOf(x, m_nRunType) == nullptr || !x.HasSetters() || !HasCopies() || m_pStatus == nullptr ||
        !VectorsLoaded(in.trait, in.covariate, in.probands, m_nIndividuals))
        return 1;
    // A bivariate run also needs the second trait's vectors at full length.
    if (m_nRunType == kRunBivariate && !VectorsLoaded(in.trait2, in.covariate2, in.probands, m_nIndividuals)) return 1;

    // The boolean is ignored because RegisterRun only returns true.
    RegisterRun(true, UsesSixtySlots(m_nRunType));
    const int32_t P = m_nPedigrees, N = m_nIndividuals;
    const KernelArrays& k = in.kernel;
    int32_t* const pairs = DataOrNull(in.genotypePairs);
    int32_t* const twins = DataOrNull(in.twinCodes);
    // These pair counts, pair lists and adjusted-trait buffer are borrowed from the inputs and are
    // not owned here.
    int32_t* const pairCounts = in.relativePairCounts;
    ::RelativePair** const pairLists = in.relativePairLists;
    int32_t* const status = m_pStatus;
    double* const lnL = &m_lnL;
    const int32_t code = m_settings.Code();
    int32_t r = 1;
    switch (m_nRunType) {
        case kRunTamsel:
            r = x.tamsel(P, N, m_nParams, m_nIterations, m_nMode, m_progress, m_pUserData, 0, 0, 0, 0, 0, status, lnL);
            break;
        case kRunTamselErr:
            RegisterErrors30();
            r = x.tamsel_err(P, N, m_nParams, m_nIterations, m_nMode, m_progress, m_pUserData, 0, 0, 0, 0, 0, status,
                             lnL);
            break;
        case kRunMarkerSegr:
            r = x.MarkerSegr(k.nuclearGlobNumber, k.spouses, k.membAsOffspring, pairs, P, N, m_nParams,
                             m_nIterations, m_nMode, m_progress, m_pUserData, status, lnL);
            break;
        case kRunMarkerSegrErr:
            // Each run type sets its own parameter count here, replacing the default of 30 that
            // CopyArrays set.
            m_nParams = 30;
            RegisterErrors30();
            r = x.MarkerSegrErr(k.nuclearGlobNumber, k.spouses, k.membAsOffspring, pairs, P, N, m_nParams,
                                m_nIterations, m_nMode, m_progress, m_pUserData, status, lnL, twins);
            // A stop that nobody asked for is a failure.
            if (r == 1 && Status() != 1) r = 2;
            break;
        case kRunRank:
            r = x.SegRank(P, N);
            break;
        case kRunPredict:
            r = x.SegPredict(P, N);
            break;
        case kRunBivariate: {
            m_nParams = 60;
            const CovariateStats& c2 = in.covariateStats2;
            r = x.Bivariate(P, N, in.trait2.data(), in.covariate2.data(), c2.minimum, c2.maximum, c2.mean,
                            c2.variance,
                            &m_centring2[0][0], c2.freq, m_nParams, m_nIterations, m_nMode, m_progress, m_pUserData,
                            0, status, lnL);
            break;
        }
        case kRunVarComp:
        case kRunQuasiVC:
            m_nParams = m_nRunType == kRunQuasiVC ? 45 : 37;
            r = x.VarianceComponent(m_nParams, m_nIterations, m_nMode, m_progress, m_pUserData, status, lnL,
                                    pairCounts, pairLists, twins, in.adjustedTraitOutput);
            // The adjusted-trait buffer is lent for this one call and then dropped. The principal
            // and triangle runs leave it set.
            in.adjustedTraitOutput = nullptr;
            break;
        case kRunVarCompErr:
            // The error run picks 45 or 37 by analysis code 15, not by run type as the
            // variance-component case above does.
            m_nParams = code == 15 ? 45 : 37;
            ResetErrors60();
            r = x.VarianceCompErr(m_nParams, m_nIterations, m_nMode, m_progress, m_pUserData, status, lnL,
                                  pairCounts, pairLists, twins);
            break;
        case kRunPrincipal:
            m_nParams = 10;
            ResetErrors60();
            r = x.PrincipalPhenotype(m_nParams, m_nIterations, m_nMode, m_progress, m_pUserData, status, lnL,
                                     pairCounts, pairLists, twins, in.adjustedTraitOutput);
            break;
        case kRunTriangle:
            m_nParams = 15;
            ResetErrors60();
            r = x.TriangleModels(m_nParams, m_nIterations, m_nMode, m_progress, m_pUserData, status, lnL,
                                 pairCounts, pairLists, twins, in.adjustedTraitOutput);
            break;
        case kRunVCBivariate:
            // Code 17 gives 14 parameters and any other code gives 7; the 60-slot values and steps
            // hold the traits' estimates that SetParameters loaded for codes 11 and 17.
            m_nParams = code == 17 ? 14 : 7;
            r = x.VCBivariate(m_nParams, m_nIterations, m_nMode, m_progress, m_pUserData, status, lnL,
                              pairCounts, pairLists, twins, m_values60.data(),
                              m_steps60.data());
            break;
        case kRunVCBivarError:
            m_nParams = 7;
            ResetErrors60();
            r = x.VCBivarError(m_nParams, m_nIterations, m_nMode, m_progress, m_pUserData, status, lnL,
                               pairCounts, pairLists, twins, m_values60.data(),
                               m_steps60.data());
            break;
        default:
            break;
    }
    // The 60 values as the library left them (the panel's reload at the end of the run
    // replaces m_values60 by what the reports showed).
    m_runValues60 = m_values60;
    return r;
}

// A non-zero savedCount selects the two-marker export, and only that export's presence is checked.
// Both exports take the 60-slot values, limits and linkage flags that SetParameters filled for
// linkage codes, although RegisterRun registers the 30-slot arrays.
int32_t COptim::RunLinkage(int32_t* genotypeTable, int32_t genotypeCount, int32_t savedCount, int32_t* savedTable) {
    const LibraryExports& x = CurrentExports();
    const bool twoMarkers = savedCount != 0;
    const bool present = twoMarkers ? x.MarkerLinkage != nullptr : x.InitLinkage != nullptr;
    if (!present || !x.HasSetters() || !HasCopies() || m_pStatus == nullptr ||
        !VectorsLoaded(m_inputs.trait, m_inputs.covariate, m_inputs.probands, m_nIndividuals))
        return 1;
    RegisterRun(false, false);
    const KernelArrays& k = m_inputs.kernel;
    int32_t r;
    if (!twoMarkers)
        r = x.InitLinkage(k.nuclearGlobNumber, k.nuclearInNcv, k.spouses, k.members, k.membAsOffspring, genotypeTable,
                          m_values60.data(), m_steps60.data(), m_lower60.data(), m_upper60.data(), m_linkFlags.data(),
                          m_nLinkParams, genotypeCount, m_nPedigrees, m_nIndividuals, m_nParams, m_nIterations,
                          m_nMode, m_progress, m_pUserData, m_pStatus, &m_lnL);
    else
        r = x.MarkerLinkage(k.nuclearGlobNumber, k.nuclearInNcv, k.spouses, k.membAsOffspring, genotypeTable,
                            k.savedSpouses, k.savedMembAsOffspring, savedTable, m_values60.data(), m_steps60.data(),
                            m_lower60.data(), m_upper60.data(), m_linkFlags.data(), m_nLinkParams, genotypeCount,
                            savedCount, m_nIterations, m_nMode, m_progress, m_pUserData, m_pStatus, &m_lnL);
    // Result 2 is also written to the status word so Status() reports it after the call; other
    // results leave the word as it is here.
    if (r == 2) SetStatus(2);
    return r;
}

}  // namespace orv
