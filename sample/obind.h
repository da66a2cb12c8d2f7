// One individual (CObInd) and one pedigree (CObSample) of a sample. Both are persistent
// and are stored as elements of the Sample document's lists.
#pragma once
#include <cstdint>
#include <string>

#include "framework/core/archive.h"

namespace orv {

class CObInd : public CObject {
    DECLARE_SERIAL(CObInd)
public:
    CObInd() = default;
    CObInd(const std::string& pedigreeCode, const std::string& individualCode, const std::string& fatherCode,
           const std::string& motherCode, int32_t sex, int32_t proband, int32_t pedigreeNumber,
           int32_t memberNumber, int32_t fatherNumber, int32_t motherNumber);

    std::string GetPedigreeCode() const { return m_strPedigree; }
    std::string GetIndividualCode() const { return m_strIndividual; }
    std::string GetFatherCode() const { return m_strFather; }
    std::string GetMotherCode() const { return m_strMother; }
    int32_t GetSex() const { return m_nSex; }
    int32_t GetProband() const { return m_nProband; }
    int32_t GetPedigreeNumber() const { return m_nPedigree; }
    int32_t GetMemberNumber() const { return m_nMember; }
    int32_t GetFatherNumber() const { return m_nFather; }
    int32_t GetMotherNumber() const { return m_nMother; }

    void SetProband(int32_t proband) { m_nProband = proband; }
    void SetFatherNumber(int32_t number) { m_nFather = number; }
    void SetMotherNumber(int32_t number) { m_nMother = number; }

    // Codes, then sex and proband code, then the four numbers (not the member order).
    void Serialize(CArchive& ar) override;

private:
    std::string m_strPedigree;
    std::string m_strIndividual;
    std::string m_strFather;   // empty for a founder
    std::string m_strMother;   // empty for a founder
    int32_t m_nPedigree = 0;   // 1-based position of the pedigree; 0 for a single individual
    int32_t m_nMember = 0;     // 1-based position within the pedigree
    int32_t m_nFather = 0;     // member number of the father; 0 when not in the data
    int32_t m_nMother = 0;     // member number of the mother; 0 when not in the data
    int32_t m_nSex = 0;        // 1 male, 2 female
    int32_t m_nProband = 0;
};

class CObSample : public CObject {
    DECLARE_SERIAL(CObSample)
public:
    static constexpr int kSlotCount = 20;

    CObSample() = default;
    CObSample(const std::string& code, int32_t number, uint8_t excluded);

    void SetCode(const std::string& code) { m_strCode = code; }
    void SetNumber(int32_t number) { m_nNumber = number; }
    void SetMemberCount(int32_t count) { m_nMembers = count; }
    void SetAux(int32_t value) { m_nAux = value; }
    void SetExcluded(uint8_t excluded) { m_bExcluded = excluded; }
    // An index outside 0..19 changes nothing.
    void SetSlot(int32_t index, int32_t value) {
        if (index >= 0 && index < kSlotCount) m_slots[index] = value;
    }

    std::string GetCode() const { return m_strCode; }
    int32_t GetNumber() const { return m_nNumber; }
    int32_t GetMemberCount() const { return m_nMembers; }
    int32_t GetAux() const { return m_nAux; }
    uint8_t IsExcluded() const { return m_bExcluded; }

    void Serialize(CArchive& ar) override;

private:
    std::string m_strCode;
    int32_t m_nNumber = 0;
    int32_t m_nMembers = 0;
    int32_t m_nAux = 0;
    uint8_t m_bExcluded = 0;
    int32_t m_slots[kSlotCount] = {};
};

}  // namespace orv
