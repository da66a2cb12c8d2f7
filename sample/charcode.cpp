/*
 * Keeps lists of names with integer codes and reads and writes them through an archive. A
 * CCharCodeList holds CCharCode elements along with a count, the largest code in use and a
 * modified flag, and gives each new member a free code. CLociList holds CLocus elements, each with
 * its own allele list, and BuildGenotypeTables turns them into flat integer tables: the loci's
 * codes, the haplotypes' allele codes, the genotype records and an index map over the phenotype
 * codes. FormatTableCell and FormatGenotypeName read those tables back as text, so they show the
 * tables as last built or loaded. Loading checks each stored length against the bytes left before
 * it allocates.
 */
#include "sample/charcode.h"

#include <algorithm>

namespace orv {

IMPLEMENT_SERIAL(CCharCode, CObject, 0)
IMPLEMENT_SERIAL(CCharCodeList, CObject, 0)
IMPLEMENT_SERIAL(CLocus, CCharCode, 0)
IMPLEMENT_SERIAL(CLociList, CCharCodeList, 0)
IMPLEMENT_SERIAL(CMarker, CCharCode, 0)

namespace {

// Reads a stored table length and refuses one that is negative or longer than what
// remains of the input, so a corrupt file cannot make us allocate at will.
int32_t ReadTableLength(CArchive& ar, size_t elementBytes) {
    int32_t n = 0;
    ar >> n;
    // With elementBytes 0 the size test cannot fail for a non-negative n, so only the sign is
    // checked; the haplotype count is read that way and its product with the loci is checked
    // later.
    if (n < 0 || static_cast<uint64_t>(n) * elementBytes > ar.Remaining())
        throw CArchiveException(CArchiveException::badCount, "table length out of range");
    return n;
}

void SerializeInts(CArchive& ar, std::vector<int32_t>& values, int32_t count) {
    if (ar.IsStoring()) {
        // Exactly count values are written, with 0 past the vector's end, so the data always
        // matches the length stored before it.
        for (int32_t i = 0; i < count; ++i) ar << (i < static_cast<int32_t>(values.size()) ? values[i] : 0);
    } else {
        // The vector is replaced by count zeros and then filled; callers check count before this.
        values.assign(static_cast<size_t>(count), 0);
        for (int32_t i = 0; i < count; ++i) ar >> values[i];
    }
}

}  // namespace

// ---------------------------------------------------------------- CCharCode

void CCharCode::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_nCode << m_strName;
    else
        ar >> m_nCode >> m_strName;
}

// ---------------------------------------------------------------- CCharCodeList

void CCharCodeList::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_nCount << m_nMaxCode << m_nModified;
    else
        ar >> m_nCount >> m_nMaxCode >> m_nModified;
    // The elements follow the three counters; m_nCount is stored on its own and is not taken from
    // the list's size.
    SerializeObList(ar, m_codes);
}

int32_t CCharCodeList::AddMember(const std::string& name) {
    auto code = std::make_unique<CCharCode>();
    code->SetName(name);
    // When the count differs from the largest code, the highest free code below the largest is
    // reused. For example, codes {1, 3} give count 2 and max 3, c = 2 is free, and the new member
    // gets 2 while max stays 3. With no gap the code is max + 1; 0 is never given.
    int32_t value = m_nMaxCode + 1;
    if (m_nCount != m_nMaxCode) {
        for (int32_t c = m_nMaxCode - 1; c >= 1; --c) {
            if (FindByCode(c) == nullptr) {
                value = c;
                break;
            }
        }
    }
    code->m_nCode = value;
    m_codes.push_back(std::move(code));
    if (m_nMaxCode < value) m_nMaxCode = value;
    ++m_nCount;
    m_nModified = 1;
    return value;
}

void CCharCodeList::RemoveMember(const std::string& name) {
    // Only the first element with that name is removed; an unknown name changes nothing.
    auto it = std::find_if(m_codes.begin(), m_codes.end(), [&](const auto& c) { return c->m_strName == name; });
    if (it == m_codes.end()) return;
    const int32_t removed = (*it)->m_nCode;
    m_codes.erase(it);
    // A scan runs only when the largest code leaves; gaps left below it are filled later by
    // AddMember.
    if (removed == m_nMaxCode) m_nMaxCode = ComputeMaxCode();
    --m_nCount;
    m_nModified = 1;
}

void CCharCodeList::RenameMember(const std::string& oldName, const std::string& newName) {
    // An unknown old name does nothing, and the new name is not checked for duplicates.
    if (CCharCode* code = FindByName(oldName)) code->SetName(newName);
}

void CCharCodeList::Copy(const CCharCodeList& other) {
    if (&other == this) return;
    CopyNamesAndCodes<CCharCode>(other);
}

// Only the three counters are copied; the elements stay as they are.
void CCharCodeList::CopyCounts(const CCharCodeList& other) {
    m_nCount = other.m_nCount;
    m_nMaxCode = other.m_nMaxCode;
    m_nModified = other.m_nModified;
}

CCharCode* CCharCodeList::FindByName(const std::string& name) const {
    for (const auto& c : m_codes)
        if (c->m_strName == name) return c.get();
    return nullptr;
}

CCharCode* CCharCodeList::FindByCode(int32_t code) const {
    for (const auto& c : m_codes)
        if (c->m_nCode == code) return c.get();
    return nullptr;
}

std::string CCharCodeList::GetName(int32_t code) const {
    const CCharCode* c = FindByCode(code);
    return c != nullptr ? c->m_strName : std::string();
}

int32_t CCharCodeList::GetCode(const std::string& name) const {
    const CCharCode* c = FindByName(name);
    // 0 stands for an unknown name, because AddMember never hands out code 0.
    return c != nullptr ? c->m_nCode : 0;
}

int32_t CCharCodeList::ComputeMaxCode() const {
    int32_t largest = 0;
    // An empty list gives 0.
    for (const auto& c : m_codes) largest = std::max(largest, c->m_nCode);
    return largest;
}

// ---------------------------------------------------------------- CLocus

void CLocus::Copy(const CLocus& other) {
    if (&other == this) return;
    m_nCode = other.m_nCode;
    m_strName = other.m_strName;
    m_strSecondName = other.m_strSecondName;
    // The allele list is copied element by element through CCharCodeList::Copy.
    m_alleles.Copy(other.m_alleles);
}

void CLocus::Serialize(CArchive& ar) {
    // The fields come in this order: code and name, second name, then the alleles. Loading reads
    // them in the same order.
    CCharCode::Serialize(ar);
    if (ar.IsStoring())
        ar << m_strSecondName;
    else
        ar >> m_strSecondName;
    m_alleles.Serialize(ar);
}

// ---------------------------------------------------------------- CLociList

int32_t CLociList::AddMember(const std::string& name) {
    // The base makes a CCharCode; give the new element the locus class instead.
    const int32_t code = CCharCodeList::AddMember(name);
    // This replaces the CCharCode the base appended last with a CLocus that has the same code and
    // name, so the casts to CLocus elsewhere in this class hold.
    auto locus = std::make_unique<CLocus>();
    locus->m_nCode = code;
    locus->SetName(name);
    m_codes.back() = std::move(locus);
    return code;
}

void CLociList::Copy(const CCharCodeList& other) {
    if (&other == this) return;
    CopyNamesAndCodes<CLocus>(other);
}

void CLociList::SetLocusSecondName(const std::string& locusName, const std::string& text) {
    // The cast relies on every element being a CLocus; an unknown locus name does nothing.
    if (CCharCode* c = FindByName(locusName)) static_cast<CLocus*>(c)->SetSecondName(text);
}

void CLociList::CopyLoci(const CLociList& other) {
    if (&other == this) return;
    CopyCounts(other);
    m_nReserved = other.m_nReserved;
    m_nLoci = other.m_nLoci;
    // The derived tables are copied as they stand, not rebuilt.
    m_locusCodes = other.m_locusCodes;
    m_nHaplotypes = other.m_nHaplotypes;
    m_haplotypes = other.m_haplotypes;
    m_nRecordLength = other.m_nRecordLength;
    m_records = other.m_records;
    m_nMapLength = other.m_nMapLength;
    m_indexMap = other.m_indexMap;
    // The loci are copied deeply, with their second names and alleles.
    m_codes.clear();
    for (const auto& src : other.m_codes) {
        auto locus = std::make_unique<CLocus>();
        locus->Copy(*static_cast<const CLocus*>(src.get()));
        m_codes.push_back(std::move(locus));
    }
}

int32_t CLociList::BuildGenotypeTables() {
    if (m_pPhenotypes != nullptr) {
        // This makes an identity map over phenotype codes 0 to max. Without a phenotype list the
        // map is left as it was.
        m_nMapLength = m_pPhenotypes->m_nMaxCode + 1;
        m_indexMap.resize(static_cast<size_t>(m_nMapLength));
        for (int32_t i = 0; i < m_nMapLength; ++i) m_indexMap[i] = i;
    }

    const int32_t loci = static_cast<int32_t>(m_codes.size());
    m_nLoci = loci;
    m_locusCodes.clear();
    // H is the product of the allele counts: 1 for a list without loci (one empty
    // haplotype, one genotype record), 0 when a locus has no allele.
    int64_t haplotypes = 1;
    for (int32_t j = 0; j < loci; ++j) {
        m_locusCodes.push_back(GetLocus(j)->m_nCode);
        haplotypes *= static_cast<int64_t>(GetLocus(j)->m_alleles.m_codes.size());
    }
    m_nHaplotypes = static_cast<int32_t>(haplotypes);

    // Haplotype h holds, at locus j, allele number (h / B_j) mod A_j, B_j being the
    // product of the allele counts of the loci after j: the first locus varies slowest.
    m_haplotypes.assign(static_cast<size_t>(haplotypes * loci), 0);
    // For two loci with 2 and 3 alleles, H = 6. For h = 4, locus 1 has below = 1 and takes 4 % 3 =
    // 1, and locus 0 has below = 3 and takes (4 / 3) % 2 = 1. The table stores those alleles'
    // codes, not their positions.
    for (int32_t h = 0; h < m_nHaplotypes; ++h) {
        int64_t below = 1;
        for (int32_t j = loci - 1; j >= 0; --j) {
            const auto& alleles = GetLocus(j)->m_alleles.m_codes;
            const int64_t a = static_cast<int64_t>(alleles.size());
            m_haplotypes[static_cast<size_t>(h) * loci + j] = alleles[(h / below) % a]->m_nCode;
            below *= a;
        }
    }

    // There is one record for each unordered pair h1 <= h2, pairs of a haplotype with itself
    // included. Each record is three ints: both haplotypes and a phenotype code left at 0. With H
    // = 6 that is 21 records and 63 ints.
    m_records.clear();
    for (int32_t h1 = 0; h1 < m_nHaplotypes; ++h1)
        for (int32_t h2 = h1; h2 < m_nHaplotypes; ++h2) {
            m_records.push_back(h1);
            m_records.push_back(h2);
            m_records.push_back(0);
        }
    m_nRecordLength = static_cast<int32_t>(m_records.size());
    return m_nRecordLength / 3;
}

bool CLociList::HaplotypeAllele(int32_t haplotype, int32_t locus, int32_t& code) const {
    // On false, code is left untouched.
    if (haplotype < 0 || haplotype >= m_nHaplotypes || locus < 0 || locus >= m_nLoci) return false;
    const size_t at = static_cast<size_t>(haplotype) * m_nLoci + locus;
    if (at >= m_haplotypes.size()) return false;
    code = m_haplotypes[at];
    return true;
}

std::string CLociList::FormatTableCell(int32_t row, int32_t column) const {
    // The counts are clamped to what the tables actually hold.
    const int32_t loci = std::min<int32_t>(m_nLoci, static_cast<int32_t>(m_codes.size()));
    const int32_t records = std::min<int32_t>(GetRecordCount(), static_cast<int32_t>(m_records.size() / 3));
    // Row 0 is the header and rows 1 to records are the records. Columns come in pairs per locus,
    // odd for the first haplotype, and the last column is the phenotype. With 2 loci, column 3 is
    // locus 1's first haplotype and column 5 is the phenotype.
    if (row < 0 || row > records || column < 1 || column > 2 * loci + 1) return std::string();
    const bool phenotypeColumn = column == 2 * loci + 1;
    const int32_t locus = (column - 1) / 2;
    const bool first = (column % 2) == 1;
    if (row == 0) {
        if (phenotypeColumn) return "PhenoTypes";
        return GetLocus(locus)->m_strName + "_" + (first ? "1" : "2");
    }
    const int32_t* record = &m_records[static_cast<size_t>(row - 1) * 3];
    // A record's phenotype code stays 0 as built, so this gives an empty string unless an element
    // has code 0.
    if (phenotypeColumn) return m_pPhenotypes != nullptr ? m_pPhenotypes->GetName(record[2]) : std::string();
    int32_t allele = 0;
    if (!HaplotypeAllele(first ? record[0] : record[1], locus, allele)) return std::string();
    return GetLocus(locus)->m_alleles.GetName(allele);
}

std::string CLociList::FormatGenotypeName(int32_t record) const {
    // A record whose three ints are not all present gives an empty string.
    if (record < 0 || static_cast<size_t>(record) * 3 + 2 >= m_records.size()) return std::string();
    const int32_t loci = std::min<int32_t>(m_nLoci, static_cast<int32_t>(m_codes.size()));
    std::string parts[2];
    for (int side = 0; side < 2; ++side) {
        const int32_t haplotype = m_records[static_cast<size_t>(record) * 3 + side];
        for (int32_t j = 0; j < loci; ++j) {
            int32_t allele = 0;
            if (j > 0) parts[side] += "_";
            // An unreadable allele leaves its place empty but keeps the separator, for example
            // "A__C/A_B_C".
            if (HaplotypeAllele(haplotype, j, allele)) parts[side] += GetLocus(j)->m_alleles.GetName(allele);
        }
    }
    return parts[0] + "/" + parts[1];
}

void CLociList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Storing writes each table's length and then its ints, skipping the ints when the length
        // is 0. Loading reads the ints unconditionally, and a length of 0 reads nothing, so the
        // two agree. The haplotype table's length is not stored; the loader recomputes it as
        // m_nHaplotypes times m_nLoci.
        ar << m_nCount << m_nMaxCode << m_nModified << m_nReserved;
        ar << m_nLoci;
        if (m_nLoci > 0) SerializeInts(ar, m_locusCodes, m_nLoci);
        ar << m_nHaplotypes;
        const int64_t cells = static_cast<int64_t>(m_nHaplotypes) * m_nLoci;
        if (cells > 0) SerializeInts(ar, m_haplotypes, static_cast<int32_t>(cells));
        ar << m_nRecordLength;
        if (m_nRecordLength > 0) SerializeInts(ar, m_records, m_nRecordLength);
        ar << m_nMapLength;
        if (m_nMapLength > 0) SerializeInts(ar, m_indexMap, m_nMapLength);
        // The loci follow directly, without class tags; the stored count says how many.
        if (m_nCount > 0)
            for (int32_t i = 0; i < m_nCount; ++i) {
                if (static_cast<size_t>(i) < m_codes.size()) {
                    GetLocus(i)->Serialize(ar);
                } else {
                    CLocus empty;
                    empty.Serialize(ar);
                }
            }
        return;
    }

    ar >> m_nCount >> m_nMaxCode >> m_nModified >> m_nReserved;
    // Each of these tables holds 4-byte ints.
    m_nLoci = ReadTableLength(ar, 4);
    SerializeInts(ar, m_locusCodes, m_nLoci);
    m_nHaplotypes = ReadTableLength(ar, 0);
    const int64_t cells = static_cast<int64_t>(m_nHaplotypes) * m_nLoci;
    // Here the product is checked against the bytes left, because the count itself was read with 0
    // bytes per element.
    if (cells * 4 > static_cast<int64_t>(ar.Remaining()))
        throw CArchiveException(CArchiveException::badCount, "haplotype table out of range");
    SerializeInts(ar, m_haplotypes, static_cast<int32_t>(cells));
    m_nRecordLength = ReadTableLength(ar, 4);
    SerializeInts(ar, m_records, m_nRecordLength);
    m_nMapLength = ReadTableLength(ar, 4);
    SerializeInts(ar, m_indexMap, m_nMapLength);
    // The loaded loci replace any the list held before.
    m_codes.clear();
    if (m_nCount > 0) {
        // A locus takes at least 4 + 1 + 1 + 12 + 2 bytes.
        if (static_cast<uint64_t>(m_nCount) * 20 > ar.Remaining())
            throw CArchiveException(CArchiveException::badCount, "locus count out of range");
        for (int32_t i = 0; i < m_nCount; ++i) {
            auto locus = std::make_unique<CLocus>();
            // Each locus is read by CLocus::Serialize, matching the untagged storing.
            locus->Serialize(ar);
            m_codes.push_back(std::move(locus));
        }
    }
}

// ---------------------------------------------------------------- CMarker

void CMarker::Serialize(CArchive& ar) {
    // A marker adds a second name and a position after the base's code and name.
    CCharCode::Serialize(ar);
    if (ar.IsStoring())
        ar << m_strSecondName << m_dPosition;
    else
        ar >> m_strSecondName >> m_dPosition;
}

}  // namespace orv
