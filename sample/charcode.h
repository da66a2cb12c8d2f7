// Code lists of text-coded and marker traits, marker loci with their genotype tables,
// and map markers. All five classes are persistent and travel inside the trait
// descriptors of a sample file (CMarker inside the marker-set file).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/archive.h"

namespace orv {

// One code of a list with its name. Codes of a list start at 1.
class CCharCode : public CObject {
    DECLARE_SERIAL(CCharCode)
public:
    CCharCode() = default;
    void SetName(const std::string& name) { m_strName = name; }
    void Serialize(CArchive& ar) override;

    int32_t m_nCode = 0;
    std::string m_strName;
};

// The codes of one trait (its phenotype names) or of one locus (its alleles).
// Codes are unique and lie in 1 .. m_nMaxCode; the list owns its elements.
class CCharCodeList : public CObject {
    DECLARE_SERIAL(CCharCodeList)
public:
    CCharCodeList() = default;
    CCharCodeList(const CCharCodeList&) = delete;
    CCharCodeList& operator=(const CCharCodeList&) = delete;

    void Serialize(CArchive& ar) override;
    // Appends a code named name and returns it: the next code above the largest when
    // the codes have no gap, else the highest free code below the largest.
    virtual int32_t AddMember(const std::string& name);
    // Removes the element named name; a name not in the list changes nothing.
    virtual void RemoveMember(const std::string& name);
    // Renames the element named oldName; the modified flag stays as it is.
    virtual void RenameMember(const std::string& oldName, const std::string& newName);
    // Makes this list a copy of other (counts, flag and every code).
    virtual void Copy(const CCharCodeList& other);

    CCharCode* FindByName(const std::string& name) const;
    CCharCode* FindByCode(int32_t code) const;
    std::string GetName(int32_t code) const;   // empty when the code is absent
    int32_t GetCode(const std::string& name) const;  // 0 when the name is absent
    int32_t ComputeMaxCode() const;            // 0 when the list is empty

    int32_t m_nCount = 0;     // number of codes
    int32_t m_nMaxCode = 0;   // largest code present, 0 when empty
    int32_t m_nModified = 1;  // 1 at construction and after every addition or removal
    std::vector<std::unique_ptr<CCharCode>> m_codes;  // in order of addition

protected:
    // Takes other's count, largest code and modified flag.
    void CopyCounts(const CCharCodeList& other);
    // Takes other's counts and replaces the elements by new Element objects carrying
    // only the name and code of other's elements, in other's order.
    template <class Element>
    void CopyNamesAndCodes(const CCharCodeList& other) {
        CopyCounts(other);
        m_codes.clear();
        for (const auto& src : other.m_codes) {
            auto code = std::make_unique<Element>();
            code->m_strName = src->m_strName;
            code->m_nCode = src->m_nCode;
            m_codes.push_back(std::move(code));
        }
    }
};

// A marker locus: code and name, a second name and its alleles.
class CLocus : public CCharCode {
    DECLARE_SERIAL(CLocus)
public:
    CLocus() = default;
    void SetSecondName(const std::string& name) { m_strSecondName = name; }
    virtual void Copy(const CLocus& other);
    void Serialize(CArchive& ar) override;

    std::string m_strSecondName;
    CCharCodeList m_alleles;
};

// The loci of a marker trait with the haplotype and genotype tables the marker analyses
// read. Its elements (m_codes) are CLocus objects.
class CLociList : public CCharCodeList {
    DECLARE_SERIAL(CLociList)
public:
    CLociList() = default;

    void Serialize(CArchive& ar) override;
    int32_t AddMember(const std::string& name) override;  // appends a CLocus
    // As the base, but the copied elements are loci (names and codes, no alleles), so
    // every element of a locus list stays a CLocus.
    void Copy(const CCharCodeList& other) override;
    void SetLocusSecondName(const std::string& locusName, const std::string& text);
    // Makes this list a copy of other: counts, flag, reserved word, tables and loci.
    virtual void CopyLoci(const CLociList& other);

    // Rebuilds the locus codes, the haplotype table, the genotype records (every unordered
    // pair of haplotypes, phenotype code 0) and the identity index map. Returns the
    // number of genotype records.
    int32_t BuildGenotypeTables();
    // Text of one cell of the genotype table (row 0 the header, rows 1..R the records;
    // columns 1..2L the two haplotypes per locus, 2L+1 the phenotype); empty outside it.
    std::string FormatTableCell(int32_t row, int32_t column) const;
    // "alleles of haplotype 1 joined by _" + "/" + "alleles of haplotype 2"; empty when
    // the record does not exist.
    std::string FormatGenotypeName(int32_t record) const;

    CLocus* GetLocus(size_t index) const { return static_cast<CLocus*>(m_codes[index].get()); }
    int32_t GetLocusCount() const { return m_nLoci; }
    int32_t GetHaplotypeCount() const { return m_nHaplotypes; }
    int32_t GetRecordCount() const { return m_nRecordLength / 3; }

    CCharCodeList* m_pPhenotypes = nullptr;  // the trait's genotype names; not owned
    int32_t m_nReserved = 0;
    int32_t m_nLoci = 0;                     // L
    std::vector<int32_t> m_locusCodes;       // L codes in list order
    int32_t m_nHaplotypes = 0;               // H
    std::vector<int32_t> m_haplotypes;       // H x L allele codes, haplotype-major
    int32_t m_nRecordLength = 0;             // 3 x number of genotype records
    std::vector<int32_t> m_records;          // (first haplotype, second haplotype, phenotype code)
    int32_t m_nMapLength = 0;                // largest phenotype code + 1
    std::vector<int32_t> m_indexMap;         // phenotype code -> code whose record it shares

private:
    bool HaplotypeAllele(int32_t haplotype, int32_t locus, int32_t& code) const;
};

// A marker with its map position (-1.0 when not given).
class CMarker : public CCharCode {
    DECLARE_SERIAL(CMarker)
public:
    CMarker() = default;
    void Serialize(CArchive& ar) override;

    std::string m_strSecondName;
    double m_dPosition = -1.0;
};

}  // namespace orv
