// The check of one pedigree's family links before it is peeled: every child with both
// parents among the pedigree's members, at most 15 nuclear families and 15 children in
// each; and the family table the peeling works from, with the links between families.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv {

class CObInd;

class CPedigreeChecker {
public:
    static constexpr int kMaxFamilies = 15;   // nuclear families of one pedigree
    static constexpr int kMaxChildren = 15;   // children of one nuclear family

    // One nuclear family; links are 1-based family indexes within the pedigree, 0 for none.
    struct Family {
        int32_t father = 0;
        int32_t mother = 0;
        int32_t nChildren = 0;
        int32_t children[kMaxChildren] = {};
        int32_t childLink[kMaxChildren] = {};  // the family in which the child is a parent
        int32_t fatherLink = 0;  // the father's parental family
        int32_t motherLink = 0;
        int32_t fatherRing = 0;  // next family with the same father
        int32_t motherRing = 0;
    };

    // Checks the pedigree whose size members start at individuals[first] (member numbers
    // 1 .. size) and fills the family table. Returns "" or the text of the rejection.
    std::string Check(const std::vector<std::unique_ptr<CObInd>>& individuals, int32_t first, int32_t size);

    // The families of the pedigree last checked, in order of first appearance.
    const Family* begin() const { return m_families; }
    const Family* end() const { return m_families + m_nFamilies; }
    int32_t FamilyCount() const { return m_nFamilies; }

private:
    Family m_families[kMaxFamilies];
    int32_t m_nFamilies = 0;
};

// "Pedigree <code> individual <id>.": how the rejections name an individual.
std::string PedigreeIndividual(const CObInd& ind);

}  // namespace orv
