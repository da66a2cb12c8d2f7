/*
 * Builds and serializes the members and pedigrees of a sample. IMPLEMENT_SERIAL registers both
 * classes at schema 0, so archives can recreate them by class.
 */
#include "sample/obind.h"

namespace orv {

IMPLEMENT_SERIAL(CObInd, CObject, 0)
IMPLEMENT_SERIAL(CObSample, CObject, 0)

CObInd::CObInd(const std::string& pedigreeCode, const std::string& individualCode, const std::string& fatherCode,
               const std::string& motherCode, int32_t sex, int32_t proband, int32_t pedigreeNumber,
               int32_t memberNumber, int32_t fatherNumber, int32_t motherNumber)
    : m_strPedigree(pedigreeCode),
      m_strIndividual(individualCode),
      m_strFather(fatherCode),
      m_strMother(motherCode),
      m_nPedigree(pedigreeNumber),
      m_nMember(memberNumber),
      m_nFather(fatherNumber),
      m_nMother(motherNumber),
      m_nSex(sex),
      m_nProband(proband) {}

void CObInd::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Loading reads the fields in exactly the order storing writes them, so the two branches
        // must change together. Sex and proband come before the four numbers, which differs from
        // the constructor's parameter order.
        ar << m_strPedigree << m_strIndividual << m_strFather << m_strMother;
        ar << m_nSex << m_nProband << m_nPedigree << m_nMember << m_nFather << m_nMother;
    } else {
        ar >> m_strPedigree >> m_strIndividual >> m_strFather >> m_strMother;
        ar >> m_nSex >> m_nProband >> m_nPedigree >> m_nMember >> m_nFather >> m_nMother;
    }
}

CObSample::CObSample(const std::string& code, int32_t number, uint8_t excluded)
    : m_strCode(code), m_nNumber(number), m_bExcluded(excluded) {}

void CObSample::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_strCode << m_nNumber << m_nMembers << m_nAux << m_bExcluded;
        // Every pedigree record carries all kSlotCount slots after its scalar fields, whether or
        // not they were set.
        for (int32_t v : m_slots) ar << v;
    } else {
        ar >> m_strCode >> m_nNumber >> m_nMembers >> m_nAux >> m_bExcluded;
        for (int32_t& v : m_slots) ar >> v;
    }
}

}  // namespace orv
