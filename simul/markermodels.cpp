// The marker models' steps that need no run: the outside programs and their paths, the
// temporary trait's recoding, the kernel's genotype tables, the thresholds and results of
// the transmission tests and the derived values of a marker-segregation fit.
#include "simul/markermodels.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "framework/core/missing.h"
#include "framework/core/profile.h"
#include "models/tdtbridges.h"
#include "sample/kernel_inputs.h"
#include "sample/marker_tables.h"
#include "sample/vesku1doc.h"
#include "serial/analysismodels.h"
#include "serial/models.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "stats/kernel.h"

namespace orv {

namespace {

// Strips spaces, tabs, carriage returns and line feeds from the two ends only, so "  a b \n" gives
// "a b"; an empty or all-blank text gives an empty string, which the callers take as no path.
std::string TrimPath(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A P-value the bridge gave: its sentinels (-1 refused, -99 no output) are no value.
bool IsPValue(double p) { return p >= 0.0 && p <= 1.0; }

}  // namespace

// ---- Outside programs

bool IsExecutableProgram(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception; an empty path is refused before this, and folders fail here.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    // access checks execute permission with the process's real user and group; a relative path,
    // such as a bare default name, is resolved against the current working directory, not a search
    // path.
    return ::access(path.c_str(), X_OK) == 0;
}

// Copies the public tempFolder, boundSeconds and clock into each call, so changing them affects
// only calls made afterwards.
BridgeRun CBridgePrograms::MakeRun(const std::string& program) const {
    BridgeRun run;
    run.program = program;
    run.tempFolder = tempFolder;
    run.boundSeconds = boundSeconds;
    run.clock = clock;
    return run;
}

bool CBridgePrograms::Fbat(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double& pValue) {
    // The path is checked on every call; when it is unusable the program is never started and
    // pValue keeps its old value.
    if (!IsExecutableProgram(m_paths.fbat)) return false;
    BridgeRun run = MakeRun(m_paths.fbat);
    // Both outputs start at the no-output sentinel, so a bridge that writes nothing leaves a value
    // IsPValue rejects; the statistic is not passed on.
    double statistic = kNoProgramOutput, p = kNoProgramOutput;
    RunFbat(doc, codes, trait, &statistic, &p, run);
    if (!IsPValue(p)) return false;
    pValue = p;
    return true;
}

bool CBridgePrograms::Qtdt(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double& plainP,
                           double& cpP) {
    if (!IsExecutableProgram(m_paths.qtdt)) return false;
    BridgeRun run = MakeRun(m_paths.qtdt);
    double plain = kNoProgramOutput, cp = kNoProgramOutput;
    RunQtdt(doc, codes, trait, &plain, &cp, run);
    // True when either run gave a P-value, and the other output then becomes kMissingDouble.
    // Example: plain 0.03 with cp still at -99 gives plainP 0.03, cpP missing and true; when both
    // fail, neither output is written.
    if (!IsPValue(plain) && !IsPValue(cp)) return false;
    plainP = IsPValue(plain) ? plain : kMissingDouble;
    cpP = IsPValue(cp) ? cp : kMissingDouble;
    return true;
}

IntervalRunOutcome CBridgePrograms::IntervalLinkage(CVesku1Doc& doc, const IntervalLinkageRequest& request,
                                                    const std::atomic<bool>* cancel,
                                                    const std::function<void(int32_t seconds)>& progress) {
    IntervalRunOutcome outcome;
    // Set before any early return, so every outcome built here carries slot 4 as missing; the
    // outcome of RunIntervalLinkageProgram later replaces the whole object.
    outcome.results.results[4] = kMissingDouble;
    // Without a usable program the run said so when it started.
    if (!IsExecutableProgram(m_paths.intervalLinkage)) return outcome;
    // The document's refusal is checked before any folder is made, so nothing is left on disk.
    const std::string refusal = IntervalLinkageRefusal(doc);
    if (!refusal.empty()) {
        outcome.error = refusal;
        return outcome;
    }
    const std::string folder = MakeIntervalLinkageFolder();
    IntervalLinkageFiles files;
    // An empty folder name means none was made; when writing fails after the folder was made, it
    // is finished here so no half-written inputs stay behind.
    if (folder.empty() || !WriteIntervalLinkageInputs(doc, request, folder, files)) {
        if (!folder.empty()) FinishIntervalLinkageFolder(folder);
        outcome.error = kMsgIntervalFilesNotWritten;
        return outcome;
    }
    IntervalRunOptions options;
    options.program = m_paths.intervalLinkage;
    options.progress = progress;
    options.cancel = cancel;
    options.clock = clock;
    outcome = RunIntervalLinkageProgram(files, options);
    // The folder is finished after every run, whatever its end, and only after the outcome was
    // taken.
    FinishIntervalLinkageFolder(folder);
    // A program that never started gets the not-started message placed before whatever error the
    // runner gave.
    if (outcome.end == IntervalRunEnd::kNotStarted) outcome.error = kMsgIntervalNotStarted + outcome.error;
    return outcome;
}

OutsideProgramPaths FindOutsidePrograms(const CSimulDoc& doc, RunHost& host) {
    // First pass: one model asking for a program is enough to make it needed; the settings words
    // are read only from transmission-test models.
    bool fbat = false, qtdt = false, eil = false;
    for (const auto& m : doc.computeModels) {
        ModelSettings s;
        m->variant.GetSettings(s);
        if (m->kind == kSerialTdt) {
            fbat = fbat || s.Tdt().fbat == 1;
            qtdt = qtdt || s.Tdt().qtdt == 1;
        }
        eil = eil || m->kind == kSerialIntervalLinkage;
    }
    OutsideProgramPaths paths;
    // The profile, the program-wide paths and the file dialog belong to the user-interface
    // thread; the worker waits meanwhile.
    host.Send([&] {
        // known: the path the program already holds (empty: none); set: remembers a path.
        const auto find = [&host](const char* key, const char* defaultName, const std::string& known,
                                  void (*set)(const std::string&)) {
            // Lookup order: the path the program already holds, then the trimmed profile entry (or
            // the default name when that entry is blank), then the host's dialog. A path found on
            // disk is remembered but not written back to the profile.
            if (IsExecutableProgram(known)) return known;
            std::string path = TrimPath(GetProfile().GetProfileString(kProfileAdditional, key, std::string()));
            if (path.empty()) path = defaultName;
            if (IsExecutableProgram(path)) {
                set(path);
                return path;
            }
            // path is handed to the dialog and read back from it; false from the dialog gives an
            // empty path.
            if (!host.AskProgramPath(path)) return std::string();
            path = TrimPath(path);
            // A blank answer is neither remembered nor saved.
            if (path.empty()) return path;
            set(path);
            // The answer is remembered and saved even when it names no executable, yet only an
            // executable is returned. A wrong answer is therefore read from the profile on the
            // next run and, failing there, asked for again.
            GetProfile().WriteProfileString(kProfileAdditional, key, path);
            return IsExecutableProgram(path) ? path : std::string();
        };
        if (eil) {
            // No program-wide path is passed for interval linkage, so its lookup always starts at
            // the profile.
            paths.intervalLinkage = find(kEilPathKey, kEilDefaultName, std::string(), &SetIntervalLinkagePath);
            // The interval-linkage models fail in their own step; the rest of the run goes on.
            if (paths.intervalLinkage.empty()) host.Message(kMsgIntervalLinkageMissing);
        }
        // The dialogs come in this order: interval linkage, then fbat, then qtdt.
        if (fbat) paths.fbat = find(kFbatPathKey, kFbatDefaultName, GetFbatProgram(), &SetFbatProgram);
        if (qtdt) paths.qtdt = find(kQtdtPathKey, kQtdtDefaultName, GetQtdtProgram(), &SetQtdtProgram);
    });
    return paths;
}

// ---- The temporary trait

bool RebuildRecodingMap(const TraitChar& marker, int32_t replicate, AlleleSelection& selection, RecodingMap& map,
                        std::array<int32_t, 100>& otherCount, std::string& resultText) {
    // Every output is reset first. On a false return, map and otherCount stay all zero, while
    // resultText may hold the names read before the failing code.
    map.fill(0);
    otherCount.fill(0);
    resultText.clear();
    // Replicate r puts r as the first code of entry 0 and the other three of 1-4 as the second
    // codes of entries 0-2; for r = 2 that is 2 first and 1, 3, 4 second. Entries from 1 on keep
    // their first codes as they were.
    if (replicate >= 1) {
        GroupEntry(selection, 0, 0) = replicate;
        int k = 0;
        for (int32_t a = 1; a <= 4; ++a)
            if (a != replicate && k < 3) GroupEntry(selection, k++, 1) = a;
    }
    const CCharCodeList* alleles = MarkerAlleles(marker);
    // Reading stops at the first entry whose first code is 0. A code the marker does not list, or
    // a marker without an allele list, fails the whole rebuild.
    for (int k = 0; k < kFactorGroupSize; ++k) {
        const int32_t a = GroupEntry(selection, k, 0);
        if (a == 0) break;
        const CCharCode* code = alleles != nullptr ? alleles->FindByCode(a) : nullptr;
        if (code == nullptr) return false;
        resultText += code->m_strName;
    }
    // Without phenotypes every code maps to 0, which RecodeMarker gives as untyped.
    if (!marker.Phenotypes) return true;
    for (const auto& g : marker.Phenotypes->m_codes) {
        const int32_t c = g->m_nCode;
        // Genotype codes outside 1-99 have no slot and stay 0.
        if (c < 1 || c >= static_cast<int32_t>(map.size())) continue;
        const auto [x, y] = GenotypeAlleleCodes(marker, c);
        // A and B tell whether each of the genotype's two alleles is in group 1, the second codes.
        // The factor B + 2A + 1 gives 1 for neither, 2 for only the second allele, 3 for only the
        // first and 4 for both, so allele order matters. otherCount holds how many of the two are
        // outside that group.
        const int A = InGroup(selection, 1, x) ? 1 : 0;
        const int B = InGroup(selection, 1, y) ? 1 : 0;
        map[static_cast<size_t>(c)] = B + 2 * A + 1;
        otherCount[static_cast<size_t>(c)] = 2 - A - B;
    }
    return true;
}

void RecodeMarker(const RecodingMap& map, const int32_t* marker, int32_t* temp, int32_t n) {
    // Without a target nothing is written. A null marker reads every code as 0, so each individual
    // gets map[0], which RebuildRecodingMap leaves at 0.
    if (temp == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = marker != nullptr ? marker[i] : 0;
        // Negative codes and codes of 100 or more give 0 instead of reading past the map.
        temp[i] = c >= 0 && c < static_cast<int32_t>(map.size()) ? map[static_cast<size_t>(c)] : 0;
    }
}

int32_t MaskUntypedPedigrees(const std::vector<int32_t>& ins, const int32_t* codes, int32_t n,
                             std::vector<int32_t>& mask) {
    // An empty table masks nothing and returns 0 without touching mask.
    if (ins.empty()) return 0;
    // Pedigree p reads ins[p + 1] and ins[p + 2], so P is capped at ins.size() - 2 to stay inside
    // the table; ins = {3, 0, 4} counts one pedigree, rows 0-3.
    const int32_t P = std::min<int32_t>(ins[0], static_cast<int32_t>(ins.size()) - 2);
    // The mask only grows and keeps its old entries: a pedigree masked earlier stays masked and
    // uncounted even when it is typed now.
    if (static_cast<int32_t>(mask.size()) < P) mask.resize(static_cast<size_t>(std::max(P, 0)), 0);
    int32_t open = 0;
    for (int32_t p = 0; p < P; ++p) {
        bool typed = false;
        for (int32_t i = ins[static_cast<size_t>(p) + 1]; i < ins[static_cast<size_t>(p) + 2] && !typed; ++i)
            typed = codes != nullptr && i >= 0 && i < n && codes[i] > 0;
        if (!typed) mask[static_cast<size_t>(p)] = 1;
        if (mask[static_cast<size_t>(p)] == 0) ++open;
    }
    return open;
}

// ---- The kernel's tables

int32_t CMarkerKernelTables::Build(CVesku1Doc& doc, const TraitChar& marker, bool families) {
    // Release first drops any marker this object published earlier. Whether the document owned the
    // published structure is noted before publishing, so that Release can publish it again later.
    Release();
    m_doc = &doc;
    m_republish = PublishedStructureOwner() == &doc;
    if (!PrepareMarkerTables(doc, marker)) {
        Release();
        return 2;
    }
    // Without families the pair table stays empty, as Release left it.
    if (!families) return 0;
    if (!BuildNuclearFamilies()) {
        // The error lists of the failed family build are released before the rest.
        ReleaseErrorLists();
        Release();
        return 1;
    }
    // One locus: haplotype h is one allele, whose code is m_haplotypes[h]; the library reads
    // each allele as its index among the locus's alleles in code order.
    const CLociList& loci = *marker.Loci;
    const CCharCodeList& alleles = loci.GetLocus(0)->m_alleles;
    // index maps an allele code to its rank among the named codes, or -1 for an unnamed one. With
    // names at codes 1, 3 and 4 the ranks are 0, 1 and 2, and code 2 gives -1.
    std::vector<int32_t> index(static_cast<size_t>(std::max(alleles.m_nMaxCode, 0)) + 1, -1);
    for (int32_t a = 1, j = 0; a <= alleles.m_nMaxCode; ++a)
        if (!alleles.GetName(a).empty()) index[static_cast<size_t>(a)] = j++;
    const auto allele = [&](int32_t h) {
        if (h < 0 || h >= static_cast<int32_t>(loci.m_haplotypes.size())) return -1;
        const int32_t code = loci.m_haplotypes[static_cast<size_t>(h)];
        return code >= 1 && code < static_cast<int32_t>(index.size()) ? index[static_cast<size_t>(code)] : -1;
    };
    // m_records holds three entries per genotype, the first two of them haplotype numbers. Each
    // becomes an allele index, or -1 when the haplotype or its code falls outside the tables.
    const int32_t G = loci.GetRecordCount();
    m_pairs.assign(static_cast<size_t>(2 * G), 0);
    for (int32_t g = 0; g < G; ++g) {
        m_pairs[static_cast<size_t>(2 * g)] = allele(loci.m_records[static_cast<size_t>(3 * g)]);
        m_pairs[static_cast<size_t>(2 * g + 1)] = allele(loci.m_records[static_cast<size_t>(3 * g + 1)]);
    }
    return 0;
}

void CMarkerKernelTables::Release() {
    // Only a Build that got as far as setting the document has kernel state to free: families
    // first, then the marker inputs, then the republishing. A second call, as from the destructor,
    // only clears the pairs.
    if (m_doc != nullptr) {
        FreeNuclearFamilies();
        ReleaseMarkerTables(*m_doc);
        // The document's pedigree structure stays published as it was before the marker.
        if (m_republish) PublishWorkArrays(*m_doc, false);
        m_doc = nullptr;
        m_republish = false;
    }
    m_pairs.clear();
}

// ---- Transmission tests

std::vector<float> NonFounderValues(const std::vector<float>& trait, const std::vector<int32_t>& founderNumbers,
                                    int32_t n) {
    std::vector<float> values;
    // The smallest of n and the two vector sizes bounds the rows read, so a shorter vector is
    // never indexed past its end.
    const int32_t m = std::min({n, static_cast<int32_t>(trait.size()), static_cast<int32_t>(founderNumbers.size())});
    for (int32_t i = 0; i < m; ++i) {
        const float v = trait[static_cast<size_t>(i)];
        // Founder numbers of 0 or less mark non-founders; missing trait values are dropped before
        // sorting.
        if (founderNumbers[static_cast<size_t>(i)] <= 0 && !IsMissing(v)) values.push_back(v);
    }
    SortFloats(static_cast<int32_t>(values.size()), values.data());
    return values;
}

bool TdtThresholdPairs(const std::vector<float>& sorted, int32_t source, std::vector<TdtThreshold>& pairs) {
    pairs.clear();
    const auto k = static_cast<int64_t>(sorted.size());
    std::vector<int64_t> qs;
    if (source == -1)
        for (int j = 0; j < 15; ++j) qs.push_back(k * (50 - 3 * j) / 100);
    else
        qs.push_back(k * source / 100);
    for (const int64_t q : qs) {
        // A tail of less than one value has no threshold; nor has one that takes them all.
        if (q < 1 || k - q - 1 < 0) {
            // One bad tail clears the pairs already made, so the caller gets all of them or none.
            pairs.clear();
            return false;
        }
        pairs.push_back({sorted[static_cast<size_t>(q - 1)], sorted[static_cast<size_t>(k - q - 1)]});
    }
    return true;
}

void PlaceTdtResults(const std::array<float, 30>& results, int32_t pair, int32_t pairs, double fbatP, double qtdtCpP,
                     double qtdtPlainP, double* values60) {
    // A single pair copies all 30 results and then overwrites slots 15, 10 and 11 with the outside
    // programs' P-values. pair is not read in this case, and values60 must hold at least 30 slots.
    if (pairs == 1) {
        for (int i = 0; i < 30; ++i) values60[i] = results[static_cast<size_t>(i)];
        values60[15] = fbatP;
        values60[10] = qtdtCpP;
        values60[11] = qtdtPlainP;
        return;
    }
    const int32_t j = pair;
    // With several pairs, pair j fills a block of four; a j whose last slot 4j + 3 is not below
    // kSlots60 is dropped.
    if (j < 0 || 4 * j + 3 >= kSlots60) return;
    values60[4 * j] = results[12];
    values60[4 * j + 1] = results[13];
    values60[4 * j + 2] = results[19];
    values60[4 * j + 3] = results[14];
}

// ---- Marker segregation

void MarkerSegregationDerived(double* v, const double* se, double c) {
    v[15] = (v[2] - v[4]) / 2.0;
    // The variance of a difference counts the covariance twice.
    if (se[2] > 0.0 && se[4] > 0.0) {
        // Example: se2 = 0.3, se4 = 0.4 and c = 0.5 give 0.09 + 0.16 - 0.12 = 0.13, so v16 = 0.361
        // / 2 = 0.180. A negative variance, possible only with c above 1 or rounding, is clamped
        // to 0.
        const double var = se[2] * se[2] + se[4] * se[4] - 2.0 * se[2] * se[4] * c;
        v[16] = std::sqrt(std::max(var, 0.0)) / 2.0;
    } else {
        v[16] = 0.0;
    }
    // The weights p², 2pq and q², from the allele frequency in v0, weigh the genotype means v2-v4
    // and the values v8-v10.
    const double p = v[0], q = 1.0 - p;
    const double w0 = p * p, w1 = 2.0 * p * q, w2 = q * q;
    const double m = w0 * v[2] + w1 * v[3] + w2 * v[4];
    const double vg = w0 * (v[2] - m) * (v[2] - m) + w1 * (v[3] - m) * (v[3] - m) + w2 * (v[4] - m) * (v[4] - m);
    const double ve = w0 * v[8] + w1 * v[9] + w2 * v[10];
    // 1 / (ve / vg + 1) equals vg / (vg + ve). Example: p = 0.5, means 2, 1 and 0, and v8-v10 all
    // 1.5 give m = 1, vg = 0.5, ve = 1.5 and v17 = 0.25; without genotypic variance v17 is 0.
    v[17] = vg > 0.0 ? 1.0 / (ve / vg + 1.0) : 0.0;
}

}  // namespace orv
