// The haplotype recovery from two marker columns through the statistics kernel.
#include "traits/haplotypes.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/msgbox.h"
#include "framework/core/progress.h"
#include "framework/core/tempdir.h"
#include "sample/import_traits.h"
#include "sample/kernel_inputs.h"
#include "sample/marker_tables.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "traits/save_as_text.h"

namespace orv {

namespace {

// The value passed to BuildTransmissionTable together with the two allele counts when the kernel
// inputs are assembled in RecoverHaplotypes.
constexpr float kRecombination = 0.01f;

// Alleles of the marker's first locus (its largest code, which is the count for the gap-free
// lists the program builds); 0 without a locus.
int32_t AlleleCount(const TraitChar& marker) {
    const CLociList* loci = marker.Loci.get();
    // Anything other than a marker with at least one locus counts as having no alleles, and
    // RecoverHaplotypes refuses such a marker.
    if (marker.m_nType != TraitChar::kMarker || loci == nullptr || loci->m_codes.empty()) return 0;
    const CCharCodeList& alleles = loci->GetLocus(0)->m_alleles;
    // Taking the larger of the list size and the largest code means every code up to the maximum
    // gets a slot even if the list has a gap. For example, codes {1,2,4} give 4, not 3.
    return std::max(static_cast<int32_t>(alleles.m_codes.size()), alleles.m_nMaxCode);
}

// Null when the trait's slot is outside 0..kMaxTraitColumns-1 or the slot has no column.
const int32_t* Column(const CVesku1Doc& doc, const TraitChar& t) {
    if (t.m_nSlot < 0 || t.m_nSlot >= kMaxTraitColumns) return nullptr;
    return doc.ptextmas[static_cast<size_t>(t.m_nSlot)].get();
}

// Individual numbers 0..N: [0] = 0, [i] = the code of row i-1 (0 when it has no list).
std::vector<int32_t> KernelCodes(const CVesku1Doc& doc, const TraitChar& marker, int32_t codes) {
    // A negative individual count is treated as zero, which yields a single-entry vector holding
    // only the unused slot 0.
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    std::vector<int32_t> out(static_cast<size_t>(N) + 1, 0);
    if (const int32_t* col = Column(doc, marker))
        for (int32_t i = 0; i < N; ++i) {
            const int32_t c = col[i];
            // codes is the marker's phenotype-code count P, so only 1..P-1 pass. For example, with
            // P = 4, a stored 4 or -1 becomes 0, which is an unknown genotype for the kernel.
            out[static_cast<size_t>(i) + 1] = c >= 1 && c < codes ? c : 0;
        }
    return out;
}

// The kernel wants alleles for every code; a code without a genotype has an empty list of
// its own, so whatever stands in for its alleles is never used for a genotype.
std::vector<int32_t> KernelAllelePairs(std::vector<int32_t> pairs) {
    // Slots [0] and [1] belong to code 0 and stay 0. A missing allele of any other code becomes 1,
    // so {0,0,1,2,0,0} turns into {0,0,1,2,1,1}. The lists are built from the unmodified pairs,
    // which is why such a code still fits no genotype.
    for (size_t k = 2; k < pairs.size(); ++k)
        if (pairs[k] < 1) pairs[k] = 1;
    return pairs;
}

int32_t PairIndex(int32_t a, int32_t b) {
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    // Numbers the unordered pair lo <= hi triangularly: (1,1)=0, (1,2)=1, (2,2)=2, (1,3)=3. For A
    // alleles the range is 0..A(A+1)/2-1, the size of byPair below.
    return hi * (hi - 1) / 2 + lo - 1;
}

}  // namespace

std::vector<int32_t> PhenotypeAllelePairs(const TraitChar& marker) {
    const CLociList* loci = marker.Loci.get();
    // Without both code lists the result is empty, and RecoverHaplotypes treats that as a refusal.
    if (!marker.Phenotypes || loci == nullptr) return {};
    const int32_t P = std::max(marker.Phenotypes->m_nMaxCode, 0);
    std::vector<int32_t> pairs(2 * (static_cast<size_t>(P) + 1), 0);
    // Haplotype h's alleles are stored L to a record, so h*L is its first-locus allele. L is at
    // least 1, which keeps the stride from being zero.
    const int32_t L = std::max(loci->m_nLoci, 1);
    const int32_t records = loci->GetRecordCount();
    const auto allele = [&](int32_t h) {
        const size_t at = static_cast<size_t>(h) * static_cast<size_t>(L);
        // A negative or out-of-range haplotype reads as allele 0, which leaves the code at 0,0.
        return h >= 0 && at < loci->m_haplotypes.size() ? loci->m_haplotypes[at] : 0;
    };
    for (int32_t p = 1; p <= P; ++p) {
        // A code beyond the index map is looked up as itself.
        const int32_t c = p < static_cast<int32_t>(loci->m_indexMap.size()) ? loci->m_indexMap[static_cast<size_t>(p)] : p;
        for (int32_t j = 0; j < records; ++j) {
            // Each record is a triple (haplotype, haplotype, code), and only the first triple
            // whose third field is c is used.
            if (loci->m_records[static_cast<size_t>(3 * j + 2)] != c) continue;
            const int32_t a = allele(loci->m_records[static_cast<size_t>(3 * j)]);
            const int32_t b = allele(loci->m_records[static_cast<size_t>(3 * j + 1)]);
            if (a > 0 && b > 0) {
                pairs[2 * static_cast<size_t>(p)] = a;
                pairs[2 * static_cast<size_t>(p) + 1] = b;
            }
            // The search stops at the first matching record even when its alleles were unreadable,
            // so such a code keeps 0,0.
            break;
        }
    }
    return pairs;
}

TwoLocusLists BuildTwoLocusLists(int32_t A1, const std::vector<int32_t>& pairs1, int32_t A2,
                                 const std::vector<int32_t>& pairs2, CProgressCtrl* progress) {
    TwoLocusLists lists;
    // At least one code per marker, so there is always at least the (0,0) cell and start has at
    // least two offsets.
    const int32_t P1 = std::max(static_cast<int32_t>(pairs1.size() / 2), 1);
    const int32_t P2 = std::max(static_cast<int32_t>(pairs2.size() / 2), 1);
    lists.P1 = P1;
    lists.P2 = P2;
    // The offsets are sized before the allele check, so invalid counts return all cells empty and
    // no entries.
    lists.start.assign(static_cast<size_t>(P1) * P2 + 1, 0);
    if (A1 < 1 || A2 < 1) return lists;
    // H haplotypes and G2 unordered genotypes. For example, A1 = 2 and A2 = 3 give H = 6 and G2 =
    // 21.
    const int32_t H = A1 * A2;
    const int64_t G2 = static_cast<int64_t>(H) * (H + 1) / 2;
    const int64_t cells = static_cast<int64_t>(P1) * P2;
    // The bar measures cells, not genotypes, clipped to the int32 range.
    if (progress != nullptr) progress->SetRange(0, static_cast<int32_t>(std::min<int64_t>(cells, INT32_MAX)));

    // The codes of every unordered allele pair of each marker (two spellings of one genotype,
    // 12/14 and 14/12, are two codes of one pair).
    const auto codesByPair = [](int32_t A, const std::vector<int32_t>& pairs, int32_t P) {
        std::vector<std::vector<int32_t>> byPair(static_cast<size_t>(A) * (A + 1) / 2);
        // Code 0 is skipped because it is handled as fitting every genotype.
        for (int32_t p = 1; p < P && 2 * static_cast<size_t>(p) + 1 < pairs.size(); ++p) {
            const int32_t a = pairs[2 * static_cast<size_t>(p)], b = pairs[2 * static_cast<size_t>(p) + 1];
            // A code whose alleles are 0 or exceed A joins no pair, so all its cells stay empty.
            if (a >= 1 && b >= 1 && a <= A && b <= A) byPair[static_cast<size_t>(PairIndex(a, b))].push_back(p);
        }
        return byPair;
    };
    const std::vector<std::vector<int32_t>> byPair1 = codesByPair(A1, pairs1, P1);
    const std::vector<std::vector<int32_t>> byPair2 = codesByPair(A2, pairs2, P2);

    // Every genotype's allele pair at each marker, and how many genotypes each pair of pairs
    // has: the cells' sizes follow from them.
    const size_t n1 = byPair1.size(), n2 = byPair2.size();
    std::vector<int32_t> joint(n1 * n2, 0);
    std::vector<int32_t> pairOf1(static_cast<size_t>(G2)), pairOf2(static_cast<size_t>(G2));
    {
        // g numbers the genotypes (h1, h2), h1 <= h2, in the same order the later walk uses.
        size_t g = 0;
        for (int32_t h1 = 0; h1 < H; ++h1) {
            // Haplotype h splits into marker-1 allele h%A1+1 and marker-2 allele h/A1+1, the
            // inverse of h = (b-1)A1 + (a-1).
            const int32_t a1 = h1 % A1 + 1, b1 = h1 / A1 + 1;
            for (int32_t h2 = h1; h2 < H; ++h2, ++g) {
                // The genotype's marker-1 pair combines the two haplotypes' marker-1 alleles, and
                // likewise for marker 2. For example, with A1 = 2, h1 = 1 (a=2, b=1) and h2 = 2
                // (a=1, b=2) give pair index 1 at both markers.
                const int32_t i1 = PairIndex(a1, h2 % A1 + 1), i2 = PairIndex(b1, h2 / A1 + 1);
                pairOf1[g] = i1;
                pairOf2[g] = i2;
                ++joint[static_cast<size_t>(i1) * n2 + static_cast<size_t>(i2)];
            }
        }
    }
    // Row totals count genotypes per marker-1 pair whatever marker 2 is, and column totals do the
    // same per marker-2 pair.
    std::vector<int32_t> rowTotal(n1, 0), columnTotal(n2, 0);
    for (size_t i1 = 0; i1 < n1; ++i1)
        for (size_t i2 = 0; i2 < n2; ++i2) {
            rowTotal[i1] += joint[i1 * n2 + i2];
            columnTotal[i2] += joint[i1 * n2 + i2];
        }
    // Cell (0,0) holds every genotype, (0,p2) its pair's column total, (p1,0) its row total, and
    // (p1,p2) the joint count. Codes in no pair keep 0. The extra slot lets this vector later hold
    // a full copy of start.
    std::vector<int32_t> size(static_cast<size_t>(cells) + 1, 0);
    size[0] = static_cast<int32_t>(G2);
    for (size_t i2 = 0; i2 < n2; ++i2)
        for (int32_t p2 : byPair2[i2]) size[lists.Cell(0, p2)] = columnTotal[i2];
    for (size_t i1 = 0; i1 < n1; ++i1)
        for (int32_t p1 : byPair1[i1]) {
            size[lists.Cell(p1, 0)] = rowTotal[i1];
            for (size_t i2 = 0; i2 < n2; ++i2)
                for (int32_t p2 : byPair2[i2]) size[lists.Cell(p1, p2)] = joint[i1 * n2 + i2];
        }
    int64_t total = 0;
    // Exclusive prefix sums, so cell c occupies entries[start[c] .. start[c+1]).
    for (int64_t c = 0; c < cells; ++c) {
        lists.start[static_cast<size_t>(c)] = static_cast<int32_t>(total);
        total += size[static_cast<size_t>(c)];
    }
    lists.start[static_cast<size_t>(cells)] = static_cast<int32_t>(total);
    lists.entries.resize(static_cast<size_t>(total));

    // The walk: genotypes in increasing order, so every list comes out sorted.
    std::vector<int32_t>& cursor = size;
    std::copy(lists.start.begin(), lists.start.end(), cursor.begin());
    int32_t* out = lists.entries.data();
    const int64_t step = std::max<int64_t>(G2 / 64, 1);
    const size_t stride = static_cast<size_t>(P2);
    for (int64_t g = 0; g < G2; ++g) {
        const auto gi = static_cast<int32_t>(g);
        const std::vector<int32_t>& codes1 = byPair1[static_cast<size_t>(pairOf1[static_cast<size_t>(g)])];
        const std::vector<int32_t>& codes2 = byPair2[static_cast<size_t>(pairOf2[static_cast<size_t>(g)])];
        // Each genotype goes into cell (0,0), into (0,p2) for each fitting marker-2 code, and into
        // (p1,0) and (p1,p2) for each fitting marker-1 code.
        out[cursor[0]++] = gi;
        for (int32_t p2 : codes2) out[cursor[static_cast<size_t>(p2)]++] = gi;
        for (int32_t p1 : codes1) {
            // row points at the cursor of cell (p1,0), so with stride P2, row[p2] is the cursor of
            // cell (p1,p2).
            int32_t* row = cursor.data() + static_cast<size_t>(p1) * stride;
            out[row[0]++] = gi;
            for (int32_t p2 : codes2) out[row[p2]++] = gi;
        }
        // The position is scaled from genotypes to cells, about 64 updates in all. With G2 = 21
        // the step is 1.
        if (progress != nullptr && g % step == 0) progress->SetPos(static_cast<int32_t>(cells * g / G2));
    }
    if (progress != nullptr) progress->SetPos(static_cast<int32_t>(std::min<int64_t>(cells, INT32_MAX)));
    return lists;
}

std::string GenresPath() {
    const std::string folder = GetTempFolder();
    // Without a temporary folder the path is empty, which RecoverHaplotypes reports as an
    // unwritable file.
    return folder.empty() ? std::string() : folder + "Genres.txt";
}

bool RecoverHaplotypes(CVesku1Doc& doc, const std::string& name, int32_t mode, TraitChar* marker1,
                       TraitChar* marker2, TraitChar* target, CProgressCtrl* progress) {
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    // This branch only zeroes the target's column and succeeds; marker2 is not examined.
    if (target != nullptr && marker1 == nullptr) {
        if (int32_t* col = const_cast<int32_t*>(Column(doc, *target))) std::fill(col, col + N, 0);
        return true;
    }
    if (marker1 == nullptr || marker2 == nullptr) return false;
    const int32_t A1 = AlleleCount(*marker1), A2 = AlleleCount(*marker2);
    // The kernel numbers two-locus genotypes in 32 bits: H(H+1)/2 must fit.
    if (A1 < 1 || A2 < 1 || static_cast<int64_t>(A1) * A2 > 46340) return false;
    const std::vector<int32_t> pairs1 = PhenotypeAllelePairs(*marker1), pairs2 = PhenotypeAllelePairs(*marker2);
    if (pairs1.empty() || pairs2.empty()) return false;

    // Room for the result before the kernel is touched.
    if (target == nullptr) {
        // Scans for any slot without a column. Nothing of the kernel or the document has changed
        // yet if this fails.
        bool free = false;
        for (int32_t s = 0; s < kMaxTraitColumns && !free; ++s) free = doc.ptextmas[static_cast<size_t>(s)] == nullptr;
        if (!free) {
            MessageBox(CVesku1Doc::kMsgNoTextColumn, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    } else if (Column(doc, *target) == nullptr || !target->Phenotypes) {
        return false;
    }
    // The kernel's report file (it writes nothing into it: its lines went to the error lists).
    const std::string path = GenresPath();
    // Opened for binary writing, which truncates any earlier report.
    FILE* report = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (report == nullptr) {
        MessageBox(CannotWriteText(path.empty() ? std::string("Genres.txt") : path), kProgramCaption,
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The work arrays are published before the two-locus markers. Every failure from here on
    // closes the report.
    if (!PublishWorkArrays(doc, true)) {
        std::fclose(report);
        return false;
    }

    // Both pair vectors are non-empty here, so P1 and P2 are at least 1.
    const int32_t P1 = static_cast<int32_t>(pairs1.size() / 2), P2 = static_cast<int32_t>(pairs2.size() / 2);
    const int32_t H = A1 * A2;
    std::vector<std::string> haplotypeNames(static_cast<size_t>(H));
    const CCharCodeList& alleles1 = marker1->Loci->GetLocus(0)->m_alleles;
    const CCharCodeList& alleles2 = marker2->Loci->GetLocus(0)->m_alleles;
    // Names are stored at h = (b-1)A1 + (a-1). For example, with A1 = 2, a = 2 and b = 3 land at
    // index 5.
    for (int32_t b = 1; b <= A2; ++b)
        for (int32_t a = 1; a <= A1; ++a)
            haplotypeNames[static_cast<size_t>((b - 1) * A1 + (a - 1))] = alleles1.GetName(a) + "|" + alleles2.GetName(b);

    // Marker 2 is the kernel's first marker, marker 1 its second.
    TwoLocusInputs in;
    in.alleles1 = A2;
    in.alleles2 = A1;
    // Each marker's codes are checked against its own code count: P2 for marker 2, P1 for marker
    // 1.
    in.codes1 = KernelCodes(doc, *marker2, P2);
    in.codes2 = KernelCodes(doc, *marker1, P1);
    in.codeAlleles1 = KernelAllelePairs(pairs2);
    in.codeAlleles2 = KernelAllelePairs(pairs1);
    {
        // The kernel takes the lists one by one.
        const TwoLocusLists lists = BuildTwoLocusLists(A1, pairs1, A2, pairs2, progress);
        // Indexed by marker-1 code, then marker-2 code, the same cells as the flat block. The
        // block is freed when this scope ends, before publishing.
        in.lists.assign(static_cast<size_t>(P1), std::vector<std::vector<int32_t>>(static_cast<size_t>(P2)));
        for (int32_t p1 = 0; p1 < P1; ++p1)
            for (int32_t p2 = 0; p2 < P2; ++p2)
                in.lists[static_cast<size_t>(p1)][static_cast<size_t>(p2)].assign(lists.begin(p1, p2), lists.end(p1, p2));
    }
    in.resolveHaplotypes = mode == 1;
    in.table = BuildTransmissionTable(A1, A2, kRecombination);
    // On refusal the report is closed and the marker tables released, returning the kernel to
    // one-marker mode.
    if (!PublishTwoLocusMarkers(&doc, std::move(in))) {
        std::fclose(report);
        ReleaseMarkerTables(doc);
        return false;
    }
    // The kernel reads the report and progress through globals. The report pointer is cleared
    // before the file is closed.
    g_pReportFile = report;
    g_pProgressCtrl = progress;
    BuildNuclearFamilies();  // inconsistent families leave their members without one genotype
    g_pReportFile = nullptr;
    std::fclose(report);

    TraitChar* trait = target;
    if (trait == nullptr) {
        std::string origin = std::string(kOriginHaplotypes) + " " + marker1->m_strName + " " + marker2->m_strName;
        if (mode == 1) origin += kOriginAmbiguous;
        // Returns a slot this code does not use further; the new trait is taken from the end of
        // the trait list.
        const int32_t slot = doc.AddTextTrait(name, 5, marker2->m_strOrigin, origin);
        trait = doc.traitList.back().get();
        (void)slot;
        trait->SetType(TraitChar::kMarker);
        trait->m_nGridColumn = trait->m_nNumber + 5;
    } else {
        // A fresh list, so the target's genotype codes are renumbered from scratch, and every
        // column entry is rewritten below.
        trait->Phenotypes = std::make_unique<CCharCodeList>();
    }

    // From the last individual back, so codes are given in that order.
    int32_t* col = const_cast<int32_t*>(Column(doc, *trait));
    std::vector<char> used(static_cast<size_t>(H), 0);
    if (progress != nullptr) progress->SetRange(0, N);
    for (int32_t k = N - 1; k >= 0; --k) {
        if (progress != nullptr) progress->SetPos(N - k);
        // Cleared first, so individuals with no genotype list or with several two-locus genotypes
        // end up as 0.
        col[k] = 0;
        // The kernel numbers individuals from 1, so row k is entry k+1. list[0] is the count and
        // list[1] the single genotype.
        const int32_t* list = Members != nullptr ? Members[k + 1] : nullptr;
        if (list == nullptr || list[0] != 1) continue;
        const int32_t g = list[1];
        // Genotype g's two haplotypes sit at 2g and 2g+1. Both are marked so the allele list below
        // includes them.
        const int32_t h1 = g_pHaplotypePairs[2 * g], h2 = g_pHaplotypePairs[2 * g + 1];
        used[static_cast<size_t>(h1)] = used[static_cast<size_t>(h2)] = 1;
        const std::string genotype = haplotypeNames[static_cast<size_t>(h1)] + "/" + haplotypeNames[static_cast<size_t>(h2)];
        int32_t code = trait->Phenotypes->GetCode(genotype);
        // A genotype already met reuses its code, so identical haplotype pairs share one code.
        if (code == 0) code = trait->Phenotypes->AddMember(genotype);
        col[k] = code;
    }

    // One locus "Marker" of the haplotypes met, in haplotype order.
    trait->Loci = std::make_unique<CLociList>();
    trait->Loci->m_pPhenotypes = trait->Phenotypes.get();
    trait->Loci->AddMember("Marker");
    CCharCodeList& alleles = trait->Loci->GetLocus(0)->m_alleles;
    for (int32_t h = 0; h < H; ++h)
        if (used[static_cast<size_t>(h)]) alleles.AddMember(haplotypeNames[static_cast<size_t>(h)]);
    MatchGenotypeRecords(*trait->Loci, *trait->Phenotypes);

    // Kernel state is torn down after the column and lists are written; the progress global is
    // cleared last.
    FreeNuclearFamilies();
    ReleaseMarkerTables(doc);  // back to one-marker mode, the two-locus inputs freed
    g_pProgressCtrl = nullptr;
    // Only a new trait updates the views and marks the document here.
    if (target == nullptr) {
        doc.UpdateAllViews(nullptr);
        doc.SetModifiedFlag(true);
    }
    return true;
}

}  // namespace orv
