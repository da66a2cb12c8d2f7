// The interval-linkage program's input files and the reading of its output.
#include "models/intervallinkagebridge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

#include "framework/core/tempdir.h"
#include "models/markerfactor.h"
#include "sample/import_fields.h"
#include "sample/kernel_inputs.h"
#include "sample/vesku1doc.h"
#include "stats/familystats.h"

namespace orv {

// Defined here with static storage, so it holds an empty string until it is assigned.
std::string g_strIntervalLinkageProgram;

namespace {

// The runs' folders in the temporary folder: "eil-XXXXXX".
constexpr const char* kRunFolderPrefix = "eil";

// A file written in binary: the "\r\n" pairs reach the disk as they stand.
class OutFile {
public:
    // Opened with "wb", so no newline translation happens. On failure m_f stays null and each Put
    // writes nothing, which is why every caller checks IsOpen before writing.
    explicit OutFile(const std::string& path) : m_f(std::fopen(path.c_str(), "wb")) {}
    ~OutFile() { Close(); }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    bool IsOpen() const { return m_f != nullptr; }
    void Put(const std::string& s) {
        // A short write only sets the flag and does not stop the caller. The failure shows up at
        // Close, so callers write a whole file and check once.
        if (m_f != nullptr && std::fwrite(s.data(), 1, s.size(), m_f) != s.size()) m_bFailed = true;
    }
    // Formats into a 256-byte buffer. A format error, or output needing 256 bytes or more (for
    // example a 300-character line), sets the failure flag and writes nothing rather than a cut
    // line. The arguments go to snprintf unchanged, so their types must match the format: %i with
    // int32_t, %f with double.
    template <class... A>
    void Printf(const char* format, A... args) {
        char buf[256];
        const int n = std::snprintf(buf, sizeof buf, format, args...);
        if (n < 0 || n >= static_cast<int>(sizeof buf)) {
            m_bFailed = true;
            return;
        }
        Put(std::string(buf, static_cast<size_t>(n)));
    }
    // False when anything failed, the close included.
    bool Close() {
        if (m_f != nullptr) {
            if (std::fclose(m_f) != 0) m_bFailed = true;
            m_f = nullptr;
        }
        return !m_bFailed;
    }

private:
    std::FILE* m_f;
    bool m_bFailed = false;
};

// One trait's values (integers as floats) with its statistics and shift.
struct TraitValues {
    std::vector<float> values;
    double mean = kMissingDouble;
    double sd = kMissingDouble;
    double shift = 0.0;
};

// Presets all n entries to missing, then copies the trait's integer column (converted to float) or
// real column. It returns false for a slot out of range, an absent column, or any other trait
// type, possibly leaving the values partly filled. The column must hold at least n entries. Mean,
// sd and shift are not touched here.
bool LoadTraitValues(const CVesku1Doc& doc, const TraitChar& trait, int32_t n, TraitValues& out) {
    out.values.assign(static_cast<size_t>(n), kMissingFloat);
    const int32_t slot = trait.m_nSlot;
    if (slot < 0 || slot >= kMaxTraitColumns) return false;
    if (trait.m_nType == TraitChar::kInteger) {
        const int32_t* column = doc.pmas[static_cast<size_t>(slot)].get();
        if (column == nullptr) return false;
        for (int32_t i = 0; i < n; ++i) out.values[static_cast<size_t>(i)] = static_cast<float>(column[i]);
    } else if (trait.m_nType == TraitChar::kReal) {
        const float* column = doc.pxmas[static_cast<size_t>(slot)].get();
        if (column == nullptr) return false;
        std::copy(column, column + n, out.values.begin());
    } else {
        return false;
    }
    return true;
}

// One marker's genotype codes turned into allele pairs, and the allele counts over the
// typed individuals.
struct MarkerAlleleTable {
    const int32_t* column = nullptr;
    std::vector<std::pair<int32_t, int32_t>> genotypes;  // by genotype code
    std::vector<int32_t> counts;                         // by allele code
    int32_t typed = 0;

    // The alleles of row's genotype; false when the individual is untyped (a code below 1,
    // or one the marker's genotype list does not name by two alleles).
    bool Alleles(int32_t row, int32_t& a, int32_t& b) const {
        const int32_t code = column != nullptr ? column[row] : 0;
        // A code of 0 or below, or one past the table (code 7 when the table was sized for 5),
        // counts as untyped instead of being read out of range. A pair that has a zero allele is
        // also untyped.
        if (code < 1 || static_cast<size_t>(code) >= genotypes.size()) return false;
        std::tie(a, b) = genotypes[static_cast<size_t>(code)];
        return a > 0 && b > 0;
    }
};

// Points t.column at the marker's text column. The genotype table is indexed by genotype code
// (entry 0 unused) and the count table by allele code. It returns false without a phenotype list
// or a column. The typed field is not reset, so the table is expected to be new.
bool BuildAlleleTable(const CVesku1Doc& doc, const TraitChar& marker, MarkerAlleleTable& t) {
    const int32_t slot = marker.m_nSlot;
    if (slot < 0 || slot >= kMaxTraitColumns || !marker.Phenotypes) return false;
    t.column = doc.ptextmas[static_cast<size_t>(slot)].get();
    if (t.column == nullptr) return false;
    // The tables are as large as the marker's codes: no code is cut off.
    const int32_t maxGenotype = std::max(marker.Phenotypes->ComputeMaxCode(), 0);
    t.genotypes.assign(static_cast<size_t>(maxGenotype) + 1, {0, 0});
    for (int32_t c = 1; c <= maxGenotype; ++c) t.genotypes[static_cast<size_t>(c)] = GenotypeAlleleCodes(marker, c);
    const CCharCodeList* alleles = MarkerAlleles(marker);
    const int32_t maxAllele = alleles != nullptr ? std::max(alleles->ComputeMaxCode(), 0) : 0;
    t.counts.assign(static_cast<size_t>(maxAllele) + 1, 0);
    return true;
}

// For pedigree 12 and member 3 this gives "1203". Member 100 of pedigree 12 would give 1300, the
// same as pedigree 13 member 0, hence the refusal below.
std::string Id(int32_t pedigree, int32_t member) { return std::to_string(pedigree * 100 + member); }

}  // namespace

std::string IntervalLinkageRefusal(const CVesku1Doc& doc) {
    // Null entries are skipped. A parent number of 100 or more is refused too, because parents are
    // written through Id as well.
    for (const auto& ind : doc.indList) {
        if (ind && (ind->GetMemberNumber() >= 100 || ind->GetFatherNumber() >= 100 || ind->GetMotherNumber() >= 100))
            return kMsgIntervalMemberNumbers;
    }
    return std::string();
}

std::string MakeIntervalLinkageFolder() { return MakeRunFolder(kRunFolderPrefix); }

void FinishIntervalLinkageFolder(const std::string& folder) { FinishRunFolder(folder, kRunFolderPrefix); }

bool WriteIntervalLinkageInputs(CVesku1Doc& doc, const IntervalLinkageRequest& r, const std::string& folder,
                                IntervalLinkageFiles& files) {
    // Only the second trait may be absent, and then T is 1.
    if (r.marker1 == nullptr || r.marker2 == nullptr || r.trait1 == nullptr) return false;
    const int32_t T = r.trait2 != nullptr ? 2 : 1;
    files.folder = folder;
    files.traits = T;
    files.shifts = {0.0, 0.0};
    const int32_t N = static_cast<int32_t>(doc.indList.size());

    {
        OutFile f(folder + "FileStart.txt");
        if (!f.IsOpen()) return false;
        // The seven file names the program reads and writes, each with a leading blank and a CRLF,
        // followed by two empty lines.
        f.Printf("//ORV starts EIL\r\n %s\r\n %s\r\n %s\r\n %s\r\n %s\r\n %s\r\n %s\r\n\r\n\r\n", "ped.txt", "freq.txt",
                 "mark.txt", "rec.txt", "trait.txt", "stat.txt", "out.out");
        f.Printf(" %i\r\n 0  0\r\n 1\r\n %i\r\n 1 2\r\n 0\r\n", r.equalVariances, T);
        if (!f.Close()) return false;
    }
    {
        OutFile f(folder + "rec.txt");
        if (!f.IsOpen()) return false;
        // A fixed 0.3 and the request's fraction, each with six decimals; a fraction of 0.1 prints
        // as "0.100000".
        f.Printf("    2    5\r\n     0     %8.6f\r\n     1     %8.6f \r\n", 0.3, static_cast<double>(r.fraction));
        if (!f.Close()) return false;
    }

    // The traits' statistics over the published sample: mean and variance of all, and the
    // smaller of the two sexes' minima, whose negative moves every value to 0 or above.
    if (!PublishWorkArrays(doc, true)) return false;
    const CWorkArrays* wa = doc.Work_Array.get();
    // The statistics index iProbStat by individual, so the published arrays must cover all N
    // individuals, or nothing more is written.
    if (wa == nullptr || wa->m_nIndividuals != N || wa->iProbStat.size() < static_cast<size_t>(N)) return false;
    TraitValues traits[2];
    const TraitChar* traitOf[2] = {r.trait1, r.trait2};
    for (int t = 0; t < T; ++t) {
        TraitValues& v = traits[t];
        if (!LoadTraitValues(doc, *traitOf[t], N, v)) return false;
        int32_t counts[6];
        double moments[6], spread[7];
        TraitFamilyStatistics(v.values.data(), wa->iProbStat.data(), counts, moments, spread);
        v.mean = moments[0];
        v.sd = std::sqrt(spread[0]);
        // Example: minima of -2.5 and -1.0 give lowest -2.5 and shift 2.5. If both minima are 0 or
        // above, the shift is 0.
        const double lowest = std::min(spread[3], spread[5]);
        v.shift = lowest < 0.0 ? -lowest : 0.0;
        files.shifts[static_cast<size_t>(t)] = v.shift;
    }
    {
        OutFile f(folder + "stat.txt");
        if (!f.IsOpen()) return false;
        f.Printf(" %i\r\n", T);
        f.Put(T == 2 ? " 1 2\r\n" : " 1\r\n");
        // The mean is written shifted to match the shifted values in trait.txt. The sd is written
        // as it is, since adding a constant does not change the spread.
        for (int t = 0; t < T; ++t) f.Printf("  %12.7f", traits[t].mean + traits[t].shift);
        f.Put("\r\n");
        for (int t = 0; t < T; ++t) f.Printf("  %12.7f", traits[t].sd);
        f.Put("\r\n");
        if (!f.Close()) return false;
    }

    MarkerAlleleTable markers[2];
    // Both markers are required. Their counts and typed totals are filled during the mark.txt pass
    // below, so freq.txt has to be written after it.
    if (!BuildAlleleTable(doc, *r.marker1, markers[0]) || !BuildAlleleTable(doc, *r.marker2, markers[1])) return false;
    {
        // The three files are written together, one line per individual in indList order. Each
        // entry is dereferenced, so indList must hold no null entries here.
        OutFile ped(folder + "ped.txt"), trait(folder + "trait.txt"), mark(folder + "mark.txt");
        if (!ped.IsOpen() || !trait.IsOpen() || !mark.IsOpen()) return false;
        ped.Printf("         %i \r\n", N);
        trait.Printf("         %i \r\n", N);
        trait.Printf("         %i\r\n", T);
        mark.Printf("     %i     2     5 \r\n", N);
        mark.Put("          1          2\r\n");
        for (int32_t i = 0; i < N; ++i) {
            const CObInd& ind = *doc.indList[static_cast<size_t>(i)];
            const int32_t p = ind.GetPedigreeNumber();
            const std::string id = Id(p, ind.GetMemberNumber());
            // A parent number of 0 or below is written as -1.
            const std::string mother = ind.GetMotherNumber() > 0 ? Id(p, ind.GetMotherNumber()) : "-1";
            const std::string father = ind.GetFatherNumber() > 0 ? Id(p, ind.GetFatherNumber()) : "-1";
            ped.Put("        " + id + "        " + mother + "        " + father + "        ");
            // Sex 1 is written as 1 and sex 2 as 0.
            ped.Printf("%1i\r\n", 2 - ind.GetSex());
            trait.Put("  " + id);
            for (int t = 0; t < T; ++t) {
                const float v = traits[t].values[static_cast<size_t>(i)];
                // A missing value is written as -1. Otherwise the value is shifted: -1.2 with
                // shift 2.5 becomes 1.3000000.
                if (IsMissing(v))
                    trait.Put("  " "  -1");
                else
                    trait.Printf("  %12.7f", static_cast<double>(v) + traits[t].shift);
            }
            trait.Put("\r\n");
            mark.Put("     " + id);
            for (MarkerAlleleTable& m : markers) {
                int32_t a = 0, b = 0;
                // An untyped individual is written as "-1 -1" and is left out of typed and the
                // counts.
                if (!m.Alleles(i, a, b)) {
                    mark.Put("     " "    -1    -1");
                    continue;
                }
                mark.Printf("     " "     %i     %i", a, b);
                ++m.typed;
                // An allele code past the allele list is written to mark.txt but left out of the
                // counts, and so out of freq.txt.
                if (static_cast<size_t>(a) < m.counts.size()) ++m.counts[static_cast<size_t>(a)];
                if (static_cast<size_t>(b) < m.counts.size()) ++m.counts[static_cast<size_t>(b)];
            }
            mark.Put("\r\n");
        }
        if (!ped.Close() || !trait.Close() || !mark.Close()) return false;
    }
    {
        OutFile f(folder + "freq.txt");
        if (!f.IsOpen()) return false;
        f.Put("   5   2\r\n");
        for (int m = 0; m < 2; ++m) {
            const MarkerAlleleTable& t = markers[m];
            int32_t present = 0;
            // Only alleles seen at least once are counted and listed.
            for (size_t a = 1; a < t.counts.size(); ++a) present += t.counts[a] > 0 ? 1 : 0;
            f.Printf("   %i   %i\r\n", m + 1, present);
            // Frequency is count / (2 × typed): with 10 typed individuals and an allele seen 7
            // times this is 0.35. With none typed no count is positive, so nothing is divided.
            const double alleles = 2.0 * t.typed;
            for (size_t a = 1; a < t.counts.size(); ++a)
                if (t.counts[a] > 0) f.Printf("   %i   %9.7f\r\n", static_cast<int>(a), t.counts[a] / alleles);
        }
        if (!f.Close()) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The output

namespace {

bool ReadLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    // Only one trailing '\r' is removed, so CRLF and LF output parse the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Reads lines until one that starts with prefix; false at the end of the file.
bool SkipTo(std::istream& in, const std::string& prefix, std::string& line) {
    // Lines shorter than prefix never match. The matching line is left in line for the caller.
    while (ReadLine(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

// The natural logarithm of the likelihood the program printed; a likelihood that is not
// positive (or no number) has no logarithm: missing.
double LogLikelihood(std::string_view text) {
    const double lh = ReadImportReal(text);
    // "0.25" gives about -1.386. Zero, negative, infinite or unreadable text gives missing.
    if (!(lh > 0.0) || !std::isfinite(lh)) return kMissingDouble;
    return std::log(lh);
}

}  // namespace

void ParseIntervalLinkageOutput(std::istream& in, IntervalLinkageResults& r) {
    std::string line;
    // next is not reset between sections, so each hypothesis's estimates follow the previous ones.
    // The block layout that UnshiftGenotypeMeans relies on comes from this.
    size_t next = 0;  // the next estimate's entry
    const auto store = [&](double v) {
        // More numbers than the array holds are dropped.
        if (next < r.estimates.size()) r.estimates[next] = v;
        ++next;
    };
    // The stream is read only forward: each section is an "LH" line, then a "Final" line, then
    // estimates up to an empty line. If a marker is missing, entry 4 becomes missing and whatever
    // was stored before is kept.
    for (int h = 0; h < 5; ++h) {
        if (!SkipTo(in, "LH", line)) {
            r.results[4] = kMissingDouble;
            return;
        }
        // The output's hypothesis 2 is not read.
        if (h == 2) continue;
        // The first two characters ("LH") are dropped, then the value after "LH=" is taken up to a
        // ';' searched from its second character. For "LH LH=0.5;x" this gives "0.5". Without
        // "LH=" the entry stays missing. Sections 0 and 1 go to entries 0 and 1, sections 3 and 4
        // to entries 2 and 3.
        const std::string_view rest = std::string_view(line).substr(2);
        const size_t at = rest.find("LH=");
        if (at != std::string_view::npos) {
            std::string_view text = rest.substr(at + 3);
            const size_t semicolon = text.find(';', 1);
            if (semicolon != std::string_view::npos) text = text.substr(0, semicolon);
            r.results[static_cast<size_t>(h < 2 ? h : h - 1)] = LogLikelihood(text);
        }
        if (!SkipTo(in, "Final", line)) {
            r.results[4] = kMissingDouble;
            return;
        }
        // The estimates: up to an empty line. A line with a blank after its first character
        // gives the number before that blank and the first number after it.
        while (ReadLine(in, line) && !line.empty()) {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
            // A line of blanks only is skipped and does not end the block.
            if (line.empty()) continue;
            // For "0.12 3.4 5.6" the blank is at index 4, so 0.12 and then the number read from
            // "3.4 5.6" are stored.
            const size_t blank = line.find(' ', 1);
            if (blank != std::string::npos) {
                store(ReadImportReal(std::string_view(line).substr(0, blank)));
                store(ReadImportReal(std::string_view(line).substr(blank + 1)));
            } else {
                store(ReadImportReal(line));
            }
        }
    }
    if (!SkipTo(in, "2*ln(hyp1/hyp0)=", line)) {
        // No statistic line gives kNoStatistic, not missing, so callers can tell this case apart.
        r.results[4] = IntervalLinkageResults::kNoStatistic;
        return;
    }
    // The 16 characters skipped are exactly the prefix searched for.
    r.results[4] = ReadImportReal(std::string_view(line).substr(16));
}

void UnshiftGenotypeMeans(const IntervalLinkageFiles& files, IntervalLinkageResults& r) {
    // The means of trait t in hypothesis h are entries h·block + 3t + 1 to 3. For two traits, h =
    // 1 and t = 1, these are entries 19 to 21.
    const int block = files.traits == 2 ? 15 : 8;
    for (int h = 0; h < 4; ++h) {
        for (int t = 0; t < files.traits; ++t) {
            const double s = files.shifts[static_cast<size_t>(t)];
            for (int g = 1; g <= 3; ++g) {
                double& e = r.estimates[static_cast<size_t>(h * block + 3 * t + g)];
                if (!IsMissing(e)) e -= s;
            }
        }
    }
}

}  // namespace orv
