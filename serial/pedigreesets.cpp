/*
 * Builds the individual and pedigree part of a CVesku1Doc from several sources: the fixed
 * 13-member template, individuals handed over by the pedigree editor, another document's sample,
 * and a MarkerSet selection of traits and markers. Builds that make new pedigrees end in
 * FinishSample, called once the individual list is complete. It sets the counts, groups the
 * pedigrees, then loads structure, mask and sex/proband codes in that order. ConstructFromSample
 * instead copies the source's finished work arrays and reloads only the codes. The mask helpers
 * read real trait columns of pxmas, which ResizeTraitColumns sizes to the individual count plus
 * 10.
 */
#include "serial/pedigreesets.h"

#include <algorithm>
#include <cmath>

#include "framework/core/missing.h"
#include "sample/import_session.h"
#include "sample/obind.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "traits/haplotypes.h"

namespace orv {

// ---------------------------------------------------------------------------------------
// The ascertainment template

const std::array<AscertTemplateMember, kAscertTemplateSize>& AscertainmentTemplate() {
    // The columns are code, father code, mother code, sex, proband code, father number and mother
    // number. Each member's number equals its position (code "n" is member n), and members 2 and
    // 10 name parents 9 and 8, who are listed after them.
    static const std::array<AscertTemplateMember, kAscertTemplateSize> members{{
        {"1", "0", "0", 1, 2, 0, 0},
        {"2", "9", "8", 2, 2, 9, 8},
        {"3", "1", "2", 2, 2, 1, 2},
        {"4", "1", "2", 1, 1, 1, 2},
        {"5", "1", "2", 1, 1, 1, 2},
        {"6", "0", "0", 2, 2, 0, 0},
        {"7", "1", "6", 1, 1, 1, 6},
        {"8", "0", "0", 2, 2, 0, 0},
        {"9", "0", "0", 1, 2, 0, 0},
        {"10", "9", "8", 1, 2, 9, 8},
        {"11", "0", "0", 2, 2, 0, 0},
        {"12", "10", "11", 1, 1, 10, 11},
        {"13", "10", "11", 2, 2, 10, 11},
    }};
    return members;
}

// A count of 0 or less appends nothing. Every pedigree repeats the same member codes, and only the
// pedigree code and number differ: pedigree 3 gets code "3" and members numbered 1..13.
void AppendAscertainmentPedigrees(CVesku1Doc& doc, int32_t pedigrees) {
    const auto& members = AscertainmentTemplate();
    for (int32_t p = 1; p <= pedigrees; ++p) {
        const std::string code = std::to_string(p);
        for (int32_t m = 0; m < kAscertTemplateSize; ++m) {
            const AscertTemplateMember& t = members[static_cast<size_t>(m)];
            doc.indList.push_back(std::make_unique<CObInd>(code, t.code, t.fatherCode, t.motherCode, t.sex, t.proband,
                                                           p, m + 1, t.fatherNumber, t.motherNumber));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Copies and the end of a build

std::unique_ptr<CObInd> CopyIndividual(const CObInd& ind) {
    // Every field this copy carries is passed to the constructor; a field not listed here is not
    // carried.
    return std::make_unique<CObInd>(ind.GetPedigreeCode(), ind.GetIndividualCode(), ind.GetFatherCode(),
                                    ind.GetMotherCode(), ind.GetSex(), ind.GetProband(), ind.GetPedigreeNumber(),
                                    ind.GetMemberNumber(), ind.GetFatherNumber(), ind.GetMotherNumber());
}

void CopyIndividuals(const CVesku1Doc& source, CVesku1Doc& target) {
    // Reserves once for the whole append; individuals already in target stay in front of the
    // copies.
    target.indList.reserve(target.indList.size() + source.indList.size());
    for (const auto& ind : source.indList) target.indList.push_back(CopyIndividual(*ind));
}

void DeleteIndividuals(CVesku1Doc& doc) {
    // The relative pairs are per pedigree: they go before the pedigrees they describe.
    doc.ResetStatistics();
    doc.sampleList.clear();
    doc.indList.clear();
}

void ReplaceWorkArrays(CVesku1Doc& doc) { doc.Work_Array = std::make_unique<CWorkArrays>(); }

std::string FinishSample(CVesku1Doc& doc) {
    // A document without work arrays gets an empty set before the counts are written into it.
    if (!doc.Work_Array) ReplaceWorkArrays(doc);
    CWorkArrays& w = *doc.Work_Array;
    const auto n = static_cast<int32_t>(doc.indList.size());
    doc.m_nIndividuals = n;
    w.m_nIndividuals = n;
    // The pedigree list is rebuilt from scratch, so records of an earlier build do not survive.
    doc.sampleList.clear();
    if (std::string fault = CImportSession::BuildPedigrees(doc); !fault.empty()) return fault;
    // Each slot of each pedigree record starts at its member count: a pedigree of 13 members has
    // all kSlotCount slots at 13.
    for (const auto& s : doc.sampleList)
        for (int32_t k = 0; k < CObSample::kSlotCount; ++k) s->SetSlot(k, s->GetMemberCount());
    // Each step needs the one before it: the structure needs the grouped pedigrees, and the mask
    // and codes load only after the structure is accepted. A fault returns before the later steps.
    if (std::string rejection = w.BuildPedigreeStructure(doc); !rejection.empty()) return rejection;
    w.InitPedigreeMask(doc);
    w.LoadProbStat(doc);
    return std::string();
}

namespace {

template <class T>
void ResizeStore(std::array<std::unique_ptr<T[]>, kMaxTraitColumns>& store, size_t length, T missing) {
    for (auto& column : store) {
        if (!column) continue;
        column = std::make_unique<T[]>(length);
        std::fill(column.get(), column.get() + length, missing);
    }
}

}  // namespace

void ResizeTraitColumns(CVesku1Doc& doc) {
    // As a new column is made: room for N + 10 values, all missing.
    const size_t length = static_cast<size_t>(std::max(doc.m_nIndividuals, 0)) + 10;
    ResizeStore(doc.pxmas, length, kMissingFloat);
    ResizeStore(doc.pmas, length, kMissingInt);
    ResizeStore(doc.ptextmas, length, int32_t{0});
}

// ---------------------------------------------------------------------------------------
// Missing-value masks

std::array<int32_t, 2> FirstRealTraits(const CVesku1Doc& doc) {
    // With one real trait, the second key stays -1; with none, both do.
    std::array<int32_t, 2> keys{-1, -1};
    size_t found = 0;
    for (const auto& t : doc.traitList) {
        if (t->m_nType != TraitChar::kReal) continue;
        keys[found++] = t->m_nNumber;
        if (found == keys.size()) break;
    }
    return keys;
}

namespace {

// The real column of a trait, null when the key names no real trait with a column.
const float* RealColumn(const CVesku1Doc& doc, int32_t key) {
    // Keys of 0 or less are not looked up.
    const TraitChar* t = key > 0 ? doc.GetTrait(key) : nullptr;
    if (t == nullptr || t->m_nType != TraitChar::kReal || t->m_nSlot < 0 || t->m_nSlot >= kMaxTraitColumns) return nullptr;
    return doc.pxmas[static_cast<size_t>(t->m_nSlot)].get();
}

}  // namespace

std::vector<int32_t> MissingMask(const CVesku1Doc& doc, int32_t keyA, int32_t keyB) {
    const auto n = static_cast<size_t>(std::max(doc.m_nIndividuals, 0));
    std::vector<int32_t> mask(n, 0);
    const float* a = RealColumn(doc, keyA);
    // With keyB at 0 or less, b is never fetched and missB is false, so trait A alone decides.
    const float* b = keyB > 0 ? RealColumn(doc, keyB) : nullptr;
    for (size_t i = 0; i < n; ++i) {
        // A key with no real column marks every individual missing.
        const bool missA = a == nullptr || IsMissing(a[i]);
        const bool missB = keyB > 0 && (b == nullptr || IsMissing(b[i]));
        mask[i] = missA || missB ? 1 : 0;
    }
    return mask;
}

int32_t PedigreeOfRow(const CWorkArrays& work, int32_t row) {
    // ins[0] is read as the pedigree count and clamped so that ins[P + 1] is in range. ins[k + 1]
    // is where pedigree k starts, and ins[P + 1] is where the last one ends.
    if (work.ins.size() < 2 || row < 0) return -1;
    const int32_t P = std::min(work.ins[0], static_cast<int32_t>(work.ins.size()) - 2);
    if (P < 1 || row >= work.ins[static_cast<size_t>(P) + 1]) return -1;
    // Example: with ins = {3, 0, 4, 9, 12}, row 10 gives 2, row 4 gives 1 and row 12 gives -1.
    for (int32_t k = P - 1; k >= 0; --k)
        if (work.ins[static_cast<size_t>(k) + 1] <= row) return k;
    return -1;
}

// ---------------------------------------------------------------------------------------
// Serial/Pedigrees/Construct

namespace {

// The common tail of both Construct commands: the statistics are rebuilt, the document is marked
// modified, and every view is told to update.
void Done(CVesku1Doc& doc) {
    doc.RebuildStatistics();
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr);
}

// The work arrays of source copied whole; the proband codes loaded for target (they are the
// copied individuals' codes, so the same values).
std::unique_ptr<CWorkArrays> CopyWorkArrays(const CWorkArrays& s) {
    // Only these fields are carried; any other member, such as m_nError, keeps the value of a
    // newly constructed object.
    auto w = std::make_unique<CWorkArrays>();
    w->m_nPedigrees = s.m_nPedigrees;
    w->m_nIndividuals = s.m_nIndividuals;
    w->ins = s.ins;
    w->ips = s.ips;
    w->ncv = s.ncv;
    w->icvl = s.icvl;
    w->mmm = s.mmm;
    w->luk = s.luk;
    w->m_maskCopy = s.m_maskCopy;
    w->iProbStat = s.iProbStat;
    return w;
}

}  // namespace

std::string ConstructFromIndividuals(CVesku1Doc& doc, std::vector<std::unique_ptr<CObInd>> individuals) {
    // The work arrays are replaced before the individuals go, so nothing built for the old sample
    // remains.
    ReplaceWorkArrays(doc);
    DeleteIndividuals(doc);
    doc.indList = std::move(individuals);
    std::string fault = FinishSample(doc);
    if (!fault.empty()) {
        // Refused pedigrees are not kept: the document stays empty.
        DeleteIndividuals(doc);
        ReplaceWorkArrays(doc);
        // m_nIndividuals, which FinishSample set to the refused list's length, goes back to 0.
        doc.m_nIndividuals = 0;
        return fault;
    }
    Done(doc);
    return fault;
}

bool ConstructFromSample(CVesku1Doc& doc, const CVesku1Doc& source) {
    const CWorkArrays* s = source.Work_Array.get();
    // Every check comes before the first change, so a false return leaves doc untouched; a count
    // mismatch means the work arrays do not match the listed individuals.
    if (s == nullptr || s->m_nError != 0 || s->m_nIndividuals != static_cast<int32_t>(source.indList.size()) ||
        s->ins.empty())
        return false;
    DeleteIndividuals(doc);
    CopyIndividuals(source, doc);
    for (const auto& p : source.sampleList) {
        // Each pedigree record is rebuilt from its code, number, exclusion, member count and
        // auxiliary value, and its slots restart at the member count, as in FinishSample.
        auto copy = std::make_unique<CObSample>(p->GetCode(), p->GetNumber(), p->IsExcluded());
        copy->SetMemberCount(p->GetMemberCount());
        copy->SetAux(p->GetAux());
        for (int32_t k = 0; k < CObSample::kSlotCount; ++k) copy->SetSlot(k, p->GetMemberCount());
        doc.sampleList.push_back(std::move(copy));
    }
    doc.m_nIndividuals = static_cast<int32_t>(doc.indList.size());
    // The work arrays are copied rather than rebuilt, so the pedigree computations do not run
    // again; only the sex and proband codes are loaded for doc.
    doc.Work_Array = CopyWorkArrays(*s);
    doc.Work_Array->LoadProbStat(doc);
    Done(doc);
    return true;
}

// ---------------------------------------------------------------------------------------
// The MarkerSet sample

bool IsStandardisedColumn(const float* values, int32_t count) {
    if (values == nullptr) return false;
    // One pass collects the sum and the sum of squares, and the variance is (sumSq - sum * mean) /
    // (n - 1). Example: -1, 0 and 1 give mean 0 and variance 1, so the column counts as
    // standardised.
    double sum = 0.0, sumSq = 0.0;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (IsMissing(values[i])) continue;
        const double v = values[i];
        sum += v;
        sumSq += v * v;
        ++n;
    }
    // Two or fewer non-missing values are refused, which also keeps a single value away from the
    // divisor n - 1 of 0.
    if (n <= 2) return false;
    const double mean = sum / n;
    const double variance = (sumSq - sum * mean) / (n - 1);
    return mean > -0.5 && mean < 0.5 && variance > 0.5 && variance < 2.0;
}

bool IsDiallelicMarker(const TraitChar& trait) {
    // Only the first code-list entry is examined, and only when it is a CLocus; anything else is
    // not counted as diallelic.
    if (trait.m_nType != TraitChar::kMarker || !trait.Loci || trait.Loci->m_codes.empty()) return false;
    const auto* locus = dynamic_cast<const CLocus*>(trait.Loci->m_codes.front().get());
    return locus != nullptr && locus->m_alleles.m_nCount < 3;
}

namespace {

// A marker trait named name with source's code lists and genotypes; null when the text store
// is full (after its message).
TraitChar* CopyMarker(const CVesku1Doc& source, const TraitChar& marker, const std::string& name, CVesku1Doc& target) {
    // The new trait is taken to be the last entry of traitList after AddTextTrait, and its
    // settings are then copied from marker.
    const int32_t slot = target.AddTextTrait(name, marker.m_nOriginKind, marker.m_strDescription, marker.m_strOrigin);
    if (slot < 0) return nullptr;
    TraitChar* t = target.traitList.back().get();
    t->CopyFrom(marker);
    const int32_t* from = source.ptextmas[static_cast<size_t>(marker.m_nSlot)].get();
    int32_t* to = target.ptextmas[static_cast<size_t>(slot)].get();
    // Genotypes are copied for the smaller of the two individual counts, and for none when that
    // count is negative.
    if (from != nullptr) std::copy(from, from + std::max(std::min(target.m_nIndividuals, source.m_nIndividuals), 0), to);
    return t;
}

// The listing, with the source's trait of every entry beside it.
void ListEntries(const CVesku1Doc& source, int32_t count, MarkerSetEntries& entries,
                 std::vector<const TraitChar*>& traits, std::vector<const TraitChar*>& markers) {
    // entries is reset here, but traits and markers are only appended to; both callers pass empty
    // vectors, so the pointers stay in step with the entries.
    entries = MarkerSetEntries();
    for (const auto& t : source.traitList) {
        // Traits whose slot lies outside the stores are skipped.
        if (t->m_nSlot < 0 || t->m_nSlot >= kMaxTraitColumns) continue;
        if (t->m_nType == TraitChar::kReal) {
            if (!IsStandardisedColumn(source.pxmas[static_cast<size_t>(t->m_nSlot)].get(), count)) continue;
            auto entry = std::make_unique<CCharCode>();
            entry->m_strName = t->m_strName;
            entry->m_nCode = t->m_nNumber;
            entries.traits.push_back(std::move(entry));
            traits.push_back(t.get());
        } else if (IsDiallelicMarker(*t)) {
            auto entry = std::make_unique<CMarker>();
            entry->m_strName = t->m_strName;
            entry->m_nCode = t->m_nNumber;
            entries.markers.push_back(std::move(entry));
            markers.push_back(t.get());
        }
    }
}

}  // namespace

void ListMarkerSetEntries(const CVesku1Doc& source, int32_t count, MarkerSetEntries& entries) {
    // The parallel trait pointers are used only by BuildMarkerSetSample and are discarded here.
    std::vector<const TraitChar*> traits, markers;
    ListEntries(source, count, entries, traits, markers);
}

std::string BuildMarkerSetSample(const CVesku1Doc& source, CVesku1Doc& target, MarkerSetEntries& entries) {
    ReplaceWorkArrays(target);
    DeleteIndividuals(target);
    CopyIndividuals(source, target);
    // The new columns are sized for the copied individuals.
    target.m_nIndividuals = static_cast<int32_t>(target.indList.size());
    // N bounds every copy of values from source: 120 source individuals and 118 copied ones give
    // 118.
    const int32_t N = std::min(source.m_nIndividuals, target.m_nIndividuals);

    // The working copies: the first listed trait as "Trait", the first two markers.
    std::vector<const TraitChar*> traits, diallelic;
    ListEntries(source, N, entries, traits, diallelic);
    // The trait was listed only after IsStandardisedColumn accepted its column, so values is not
    // null here. A failed AddRealTrait leaves the values uncopied.
    if (!traits.empty()) {
        const TraitChar* t = traits.front();
        const int32_t slot = target.AddRealTrait("Trait", t->m_nOriginKind, t->m_strDescription, t->m_strOrigin);
        const float* values = source.pxmas[static_cast<size_t>(t->m_nSlot)].get();
        if (slot >= 0) std::copy(values, values + N, target.pxmas[static_cast<size_t>(slot)].get());
    }
    // The second marker copy is attempted even when the first fails, but the haplotype step needs
    // both.
    TraitChar* marker1 = diallelic.size() >= 1 ? CopyMarker(source, *diallelic[0], "Marker1", target) : nullptr;
    TraitChar* marker2 = diallelic.size() >= 2 ? CopyMarker(source, *diallelic[1], "Marker2", target) : nullptr;

    std::string fault = FinishSample(target);
    // Haplotypes are recovered only for a finished sample with both markers; otherwise
    // entries.haplotype stays false from the reset in ListEntries.
    if (fault.empty() && marker1 != nullptr && marker2 != nullptr)
        entries.haplotype = RecoverHaplotypes(target, "Haplotype", 0, marker1, marker2, nullptr, nullptr);
    // The statistics and the modified flag are set even when FinishSample returned a fault.
    target.RebuildStatistics();
    target.SetModifiedFlag(true);
    return fault;
}

}  // namespace orv
