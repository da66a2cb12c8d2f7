// The factorised marker of the marker segregation model and its check.
#include "models/markerfactor.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/missing.h"
#include "framework/core/tempdir.h"
#include "models/markercheck.h"
#include "sample/import_fields.h"
#include "sample/marker_tables.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "stats/kernel.h"

namespace orv {

namespace {

// The largest code of a list, or 0 for a missing list or a negative largest code.
int32_t MaxCode(const std::unique_ptr<CCharCodeList>& list) { return list ? std::max(list->m_nMaxCode, 0) : 0; }

}  // namespace

// The alleles of the marker's first locus; null when the trait has no locus list or the list is
// empty.
const CCharCodeList* MarkerAlleles(const TraitChar& marker) {
    const CLociList* loci = marker.Loci.get();
    if (loci == nullptr || loci->m_codes.empty()) return nullptr;
    return &loci->GetLocus(0)->m_alleles;
}

// Splits the genotype's name into two allele names and looks up their codes, first allele first.
// Returns {0, 0} for a code below 1, a marker without alleles or phenotypes, an unknown genotype
// code, or a name without '/'.
std::pair<int32_t, int32_t> GenotypeAlleleCodes(const TraitChar& marker, int32_t genotypeCode) {
    const CCharCodeList* alleles = MarkerAlleles(marker);
    if (genotypeCode < 1 || alleles == nullptr || !marker.Phenotypes) return {0, 0};
    const CCharCode* code = marker.Phenotypes->FindByCode(genotypeCode);
    if (code == nullptr) return {0, 0};
    std::string a, b;
    SplitGenotypeText(code->m_strName, a, b);
    if (code->m_strName.find('/') == std::string::npos) return {0, 0};
    return {alleles->GetCode(a), alleles->GetCode(b)};
}

// Scans the group's entries in order; a 0 entry ends the group, so entries after the first 0 are
// never seen. A code of 0 or below is in no group.
bool InGroup(const FactorGroups& g, int group, int32_t a) {
    if (a <= 0) return false;
    for (int k = 0; k < kFactorGroupSize; ++k) {
        const int32_t e = GroupEntry(g, k, group);
        if (e == 0) return false;
        if (e == a) return true;
    }
    return false;
}

// The first allele alone forms group 0 and every later allele goes to group 1 in code order. With
// alleles 1, 2 and 3 this gives group 0 = {1} and group 1 = {2, 3}. Group 1 takes at most
// kFactorGroupSize - 1 entries, so a 0 always follows its last one.
FactorGroups DefaultFactorGroups(const TraitChar& marker) {
    FactorGroups g{};
    const CCharCodeList* alleles = MarkerAlleles(marker);
    if (alleles == nullptr) return g;
    int inA = 0;
    for (const auto& a : alleles->m_codes) {
        if (inA == 0 && GroupEntry(g, 0, 0) == 0) {
            GroupEntry(g, 0, 0) = a->m_nCode;
            continue;
        }
        if (inA + 1 >= kFactorGroupSize) break;  // a refused marker; nothing past the table
        GroupEntry(g, inA++, 1) = a->m_nCode;
    }
    return g;
}

// Only membership of group 1 counts, and the order of the alleles matters. 1 means neither allele
// is in group 1, 2 only the second, 3 only the first, 4 both. With group 1 = {2, 3}, "1/3" gives 1
// + 0 + 1 = 2 and "3/1" gives 3. A genotype that cannot be read gives 0.
int32_t FactorCode(const TraitChar& marker, const FactorGroups& groups, int32_t genotypeCode) {
    const CCharCodeList* alleles = MarkerAlleles(marker);
    if (genotypeCode < 1 || alleles == nullptr || !marker.Phenotypes) return 0;
    const CCharCode* code = marker.Phenotypes->FindByCode(genotypeCode);
    if (code == nullptr || code->m_strName.find('/') == std::string::npos) return 0;
    const auto [x, y] = GenotypeAlleleCodes(marker, genotypeCode);
    return 1 + 2 * (InGroup(groups, 1, x) ? 1 : 0) + (InGroup(groups, 1, y) ? 1 : 0);
}

// A table indexed by genotype code, with entry 0 left at 0 and at least one entry even for a size
// of 0 or below.
std::vector<int32_t> FactorCodes(const TraitChar& marker, const FactorGroups& groups, int32_t size) {
    std::vector<int32_t> codes(static_cast<size_t>(std::max(size, 1)), 0);
    for (int32_t c = 1; c < size; ++c) codes[static_cast<size_t>(c)] = FactorCode(marker, groups, c);
    return codes;
}

// An empty string means the marker is accepted; otherwise the text explains the refusal.
std::string MarkerLimitRefusal(const TraitChar& marker) {
    const CCharCodeList* alleles = MarkerAlleles(marker);
    if (alleles == nullptr || !marker.Phenotypes) return "The marker " + marker.m_strName + " has no alleles !";
    if (alleles->m_nMaxCode > kMaxFactorAlleleCode || MaxCode(marker.Phenotypes) > kMaxFactorGenotypeCode)
        return "The marker " + marker.m_strName +
               " has too many alleles or genotypes for the marker segregation model (allele codes up to 49, "
               "genotype codes up to 99) !";
    return std::string();
}

// Returns the number of sibling pairs that share a twin code, writing that code to both members'
// rows; every other row stays 0. A trait that is not an integer trait, a bad slot, a missing
// column or missing work arrays gives 0 with all rows 0. Three measured siblings with the same
// code count as 3 pairs.
int32_t BuildTwinCodes(const CVesku1Doc& doc, const TraitChar& twins, const std::vector<float>& trait,
                       std::vector<int32_t>& codes) {
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    codes.assign(static_cast<size_t>(N), 0);
    const CWorkArrays* wa = doc.Work_Array.get();
    const int32_t slot = twins.m_nSlot;
    if (wa == nullptr || twins.m_nType != TraitChar::kInteger || slot < 0 || slot >= kMaxTraitColumns ||
        !doc.pmas[static_cast<size_t>(slot)])
        return 0;
    const int32_t* column = doc.pmas[static_cast<size_t>(slot)].get();
    // Pedigree p reads ins and icvl at p + 1 and p + 2, so the count is also capped at each
    // array's size minus 2.
    const int32_t P = std::min<int32_t>(wa->m_nPedigrees, static_cast<int32_t>(std::min(wa->ins.size(), wa->icvl.size())) - 2);
    const auto measured = [&](int32_t row) {
        return row >= 0 && row < N && static_cast<size_t>(row) < trait.size() && !IsMissing(trait[static_cast<size_t>(row)]);
    };
    const auto twinCode = [&](int32_t row) { return row >= 0 && row < N ? column[row] : 0; };
    int32_t pairs = 0;
    for (int32_t p = 0; p < P; ++p) {
        const int32_t first = wa->ins[static_cast<size_t>(p) + 1];
        const int32_t end = wa->ins[static_cast<size_t>(p) + 2];
        const int32_t stop = std::min<int32_t>(wa->icvl[static_cast<size_t>(p) + 2], static_cast<int32_t>(wa->ncv.size()));
        // Walks the pedigree's nuclear-family records in ncv, from its start in icvl up to the
        // next pedigree's start. Each record takes m + 2 entries.
        for (int32_t pos = wa->icvl[static_cast<size_t>(p) + 1]; pos >= 0 && pos < stop;) {
            const int32_t m = wa->ncv[static_cast<size_t>(pos)];
            if (m < 2 || pos + m + 2 > stop) break;  // a broken record: nothing past it
            // Record: m, pivot, father, mother, m - 2 children as members of the pedigree from 1.
            const int32_t* children = &wa->ncv[static_cast<size_t>(pos) + 4];
            const int32_t nChildren = m - 2;
            for (int32_t j = 0; j < nChildren; ++j) {
                // Children are numbered from 1 within the pedigree; first is the pedigree's first
                // row.
                const int32_t rj = first + children[j] - 1;
                if (rj < first || rj >= end || !measured(rj)) continue;
                for (int32_t k = j + 1; k < nChildren; ++k) {
                    const int32_t rk = first + children[k] - 1;
                    if (rk < first || rk >= end || !measured(rk)) continue;
                    const int32_t c = twinCode(rj);
                    // A pair counts only when both codes are equal and neither is 0 or missing.
                    if (c == 0 || IsMissing(c) || twinCode(rk) != c) continue;
                    codes[static_cast<size_t>(rj)] = c;
                    codes[static_cast<size_t>(rk)] = c;
                    ++pairs;
                }
            }
            pos += m + 2;
        }
    }
    return pairs;
}

// ---------------------------------------------------------------------------------------
// The check

namespace {

// The temporary trait and what its making changed in the document, put back by Remove.
class TemporaryTrait {
public:
    // Saves the modified flag, the next trait key and the column counts, so that Remove can put
    // the document back as it found it.
    explicit TemporaryTrait(CVesku1Doc& doc) : m_doc(doc) {
        m_modified = doc.IsModified();
        m_nextKey = doc.m_nNextTraitKey;
        m_displayed = doc.m_nDisplayedColumns;
        m_textColumns = doc.m_nTextColumns;
    }
    // Leaving Run early still removes the trait. Remove does nothing a second time.
    ~TemporaryTrait() { Remove(); }

    // "Temp%i" with the number of traits; a name a trait of the sample already has is not
    // taken (making the trait would reuse that marker and empty its column).
    TraitChar* Make() {
        std::string name;
        // The search starts at the number of traits. With 5 traits it tries Temp5, then Temp6, and
        // so on, until it finds a name the document does not know.
        for (int32_t i = static_cast<int32_t>(m_doc.traitList.size());; ++i) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "Temp%i", i);
            name = buf;
            if (m_doc.FindTraitKey(name) < 0) break;
        }
        m_trait = m_doc.MakeMarkerTrait(2, name);
        return m_trait;
    }

    // Finds the trait in the document's list by pointer, frees its text column and erases it.
    void Remove() {
        if (m_trait == nullptr) return;
        auto& list = m_doc.traitList;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == m_trait) {
                const int32_t slot = m_trait->m_nSlot;
                if (slot >= 0 && slot < kMaxTraitColumns) m_doc.ptextmas[static_cast<size_t>(slot)].reset();
                // Clears the global loci pointer so that it does not point into the removed trait.
                if (g_pCurrentLoci == m_trait->Loci.get()) g_pCurrentLoci = nullptr;
                list.erase(it);
                break;
            }
        m_trait = nullptr;
        // Restores the saved counters and the modified flag, so a check leaves the document marked
        // as it was.
        m_doc.m_nNextTraitKey = m_nextKey;
        m_doc.m_nDisplayedColumns = m_displayed;
        m_doc.m_nTextColumns = m_textColumns;
        m_doc.SetModifiedFlag(m_modified);
    }

private:
    CVesku1Doc& m_doc;
    TraitChar* m_trait = nullptr;
    bool m_modified = false;
    int32_t m_nextKey = 0, m_displayed = 0, m_textColumns = 0;
};

}  // namespace

// Release frees the kernel state only while this check still owns it.
CFactorisedMarkerCheck::~CFactorisedMarkerCheck() { Release(); }

// The three kernel globals recorded after this object's last successful check must still be
// current. Once another check replaces them, this object no longer frees or exposes them. A null
// first mark means there was no successful check.
bool CFactorisedMarkerCheck::OwnsKernel() const {
    return m_kernelMark[0] != nullptr && m_kernelMark[0] == NuclearGlobNumber && m_kernelMark[1] == Spouses &&
           m_kernelMark[2] == g_pMarkerGenotypes;
}

// Frees only what this check still owns; the marks and the pair table are cleared in every case.
void CFactorisedMarkerCheck::Release() {
    if (OwnsKernel()) {
        FreeNuclearFamilies();
        if (m_pDoc != nullptr) ReleaseMarkerTables(*m_pDoc);
    }
    m_kernelMark[0] = m_kernelMark[1] = m_kernelMark[2] = nullptr;
    m_pairs.clear();
}

// All fields stay at their defaults unless this check still owns the kernel.
KernelArrays CFactorisedMarkerCheck::Arrays() const {
    KernelArrays k;
    if (!OwnsKernel()) return k;
    k.nuclearGlobNumber = NuclearGlobNumber;
    k.nuclearInNcv = NuclearInNcv;
    k.spouses = Spouses;
    k.members = Members;
    k.membAsOffspring = MembAsOffspring;
    return k;
}

// The steps run in order: release the last check, make a temporary trait, fill its column with
// each individual's factor code, check that trait, copy its pairs, record the kernel marks, and
// remove the trait. The result is CheckMarker's, or -1 when no trait could be made.
int32_t CFactorisedMarkerCheck::Run(CVesku1Doc& doc, const TraitChar& marker, const FactorGroups& groups,
                                    const Preview& preview) {
    // Whatever this window's last check left goes first.
    Release();
    m_pDoc = &doc;
    m_strReportPath.clear();
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    TemporaryTrait temp(doc);
    TraitChar* factorised = temp.Make();
    if (factorised == nullptr) return -1;  // no free text column: said by the document

    // Every individual's factor code.
    const int32_t size = std::max(MaxCode(marker.Phenotypes) + 1, 1);
    const std::vector<int32_t> factor = FactorCodes(marker, groups, size);
    const int32_t mslot = marker.m_nSlot;
    // When the marker's slot is out of range, codes is null and the loop below writes nothing.
    const int32_t* codes = mslot >= 0 && mslot < kMaxTraitColumns ? doc.ptextmas[static_cast<size_t>(mslot)].get() : nullptr;
    int32_t* column = doc.ptextmas[static_cast<size_t>(factorised->m_nSlot)].get();
    for (int32_t i = 0; i < N && codes != nullptr; ++i) {
        const int32_t c = codes[i];
        // Codes outside 1 to size - 1 count as untyped (factor code 0).
        column[i] = c >= 1 && c < size ? factor[static_cast<size_t>(c)] : 0;
    }

    MarkerCheckOptions options;
    options.question = "Errors in " + marker.m_strName + "\nDo you wont to view errors ?";
    // Runs inside CheckMarker while the kernel's error lists still exist, before the question is
    // asked.
    options.onInconsistent = [&] { WriteReport(doc, marker, *factorised); };
    std::vector<int32_t> alleleCodes;
    const int32_t result = CheckMarker(doc, *factorised, alleleCodes, preview, options);
    if (result == 0) {
        // The library's marker model reads the genotypes' allele indices (0 and 1).
        const CLociList& loci = *factorised->Loci;
        const int32_t G = loci.GetRecordCount();
        m_pairs.assign(static_cast<size_t>(2 * G), 0);
        for (int32_t g = 0; g < G; ++g) {
            m_pairs[static_cast<size_t>(2 * g)] = loci.m_records[static_cast<size_t>(3 * g)];
            m_pairs[static_cast<size_t>(2 * g + 1)] = loci.m_records[static_cast<size_t>(3 * g + 1)];
        }
        // The marks are recorded only on success. A failed check has already released the kernel
        // tables.
        m_kernelMark[0] = NuclearGlobNumber;
        m_kernelMark[1] = Spouses;
        m_kernelMark[2] = g_pMarkerGenotypes;
    }
    // The temporary trait goes on success too; the destructor's call then does nothing.
    temp.Remove();
    return result;
}

void CFactorisedMarkerCheck::WriteReport(CVesku1Doc& doc, const TraitChar& marker, const TraitChar& factorised) {
    // The report goes to the private temporary folder; without one the check goes on
    // without a report.
    const std::string folder = m_strReportFolder.empty() ? GetTempFolder() : m_strReportFolder;
    if (folder.empty()) return;
    // The report file is Genres.txt, written over on every check.
    const std::string path = folder + "Genres.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    const CWorkArrays* wa = doc.Work_Array.get();
    std::string text = marker.m_strName + "\nMendelian conflicts\t\t" + std::to_string(g_nErrorCount) +
                       "\nRel\tPed\tInd\tGenotype\n";
    if (wa != nullptr && g_pErrorFathers != nullptr && g_pErrorMothers != nullptr) {
        const int32_t P = std::min<int32_t>(static_cast<int32_t>(doc.sampleList.size()), static_cast<int32_t>(wa->ins.size()) - 2);
        for (int32_t e = 0; e < g_nErrorCount; ++e) {
            // The kernel's error arrays hold rows numbered from 1; these are rows from 0.
            const int32_t father = g_pErrorFathers[e] - 1, mother = g_pErrorMothers[e] - 1;
            int32_t p = 0;
            while (p < P && !(mother >= wa->ins[static_cast<size_t>(p) + 1] && mother < wa->ins[static_cast<size_t>(p) + 2])) ++p;
            if (p >= P) continue;
            const std::string pedigree = doc.sampleList[static_cast<size_t>(p)]->GetCode();
            std::string fatherCode, motherCode;
            text += doc.FormatConflictLine(father, fatherCode, pedigree, "Fath", factorised, nullptr);
            text += doc.FormatConflictLine(mother, motherCode, pedigree, "Moth", factorised, nullptr);
            const int32_t end = std::min<int32_t>(wa->ins[static_cast<size_t>(p) + 2], static_cast<int32_t>(doc.indList.size()));
            for (int32_t c = wa->ins[static_cast<size_t>(p) + 1]; c < end; ++c) {
                const CObInd& child = *doc.indList[static_cast<size_t>(c)];
                // The parent codes that the two lines above leave in fatherCode and motherCode
                // select the couple's children within the pedigree.
                if (child.GetFatherCode() != fatherCode || child.GetMotherCode() != motherCode) continue;
                std::string childCode;
                text += doc.FormatConflictLine(c, childCode, pedigree, "Off", factorised, nullptr);
            }
        }
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // Set only once the file is written and closed; Run clears it first, so an empty path means
    // this check wrote no report.
    m_strReportPath = path;
}

}  // namespace orv
