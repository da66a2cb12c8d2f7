/*
 * Checks the parent numbers of one pedigree's members and builds its table of nuclear families in
 * fixed arrays. Check groups children by their unordered parent pair and returns a message at the
 * first bad member or when the table is full. It then links each child to the family in which it
 * is a parent, and chains families that share a father or a mother into rings. Each Check
 * overwrites the table, so begin and end show the pedigree checked last.
 */
#include "sample/pedigree_checker.h"

#include "sample/obind.h"

namespace orv {

namespace {

// The fields of a nuclear family that concern one of its parents.
struct ParentSide {
    int32_t CPedigreeChecker::Family::*parent;
    int32_t CPedigreeChecker::Family::*ring;
};
// Member pointers let the ring loop run the same code once for the father side and once for the
// mother side.
constexpr ParentSide kParentSides[2] = {
    {&CPedigreeChecker::Family::father, &CPedigreeChecker::Family::fatherRing},
    {&CPedigreeChecker::Family::mother, &CPedigreeChecker::Family::motherRing}};

}  // namespace

std::string PedigreeIndividual(const CObInd& ind) {
    return "Pedigree <" + ind.GetPedigreeCode() + "> individual <" + ind.GetIndividualCode() + ">.";
}

std::string CPedigreeChecker::Check(const std::vector<std::unique_ptr<CObInd>>& inds, int32_t first, int32_t size) {
    // Member number m is inds[first + m - 1], so the whole range must lie inside the list.
    if (first < 0 || size < 0 || static_cast<size_t>(first) + size > inds.size())
        return "Pedigree range outside the individual list!!";
    for (auto& fam : m_families) fam = Family();
    m_nFamilies = 0;

    for (int32_t m = 1; m <= size; ++m) {
        const CObInd& ind = *inds[first + m - 1];
        const int32_t f = ind.GetFatherNumber();
        const int32_t g = ind.GetMotherNumber();
        // Founders, with neither parent number, start no family.
        if (f == 0 && g == 0) continue;
        if (f == g)
            return "Equal father-mother code!!" + PedigreeIndividual(ind);
        if (f == 0)
            return "Father code is absent!!" + PedigreeIndividual(ind);
        if (g == 0)
            return "Mother code is absent!!" + PedigreeIndividual(ind);
        // Parent numbers are member numbers of this pedigree; any other value would
        // address individuals of another pedigree.
        if (f < 0 || f > size || g < 0 || g > size)
            return "Parent is not a member of the pedigree!!" + PedigreeIndividual(ind);
        Family* fam = nullptr;
        for (int32_t i = 0; i < m_nFamilies && fam == nullptr; ++i) {
            Family& x = m_families[i];
            // Parents match in either order, so children of (3,4) and of (4,3) share one family.
            if ((x.father == f && x.mother == g) || (x.father == g && x.mother == f)) fam = &x;
        }
        if (fam != nullptr) {
            if (fam->nChildren >= kMaxChildren)
                return "Number of sibs in nuclear family too large!!Pedigree <" + ind.GetPedigreeCode() + ">.";
            fam->children[fam->nChildren++] = m;
        } else {
            if (m_nFamilies >= kMaxFamilies)
                return "Number of nuclear families too large!!Pedigree <" + ind.GetPedigreeCode() + ">.";
            Family& x = m_families[m_nFamilies++];
            x.father = f;
            x.mother = g;
            x.children[0] = m;
            x.nChildren = 1;
        }
    }

    // Parental links: a child who is a parent in several families keeps the last one.
    for (int32_t F = 0; F < m_nFamilies; ++F) {
        Family& fam = m_families[F];
        for (int32_t c = 0; c < fam.nChildren; ++c) {
            const int32_t child = fam.children[c];
            for (int32_t H = 0; H < m_nFamilies; ++H) {
                Family& h = m_families[H];
                if (child == h.father) {
                    // Links are stored 1-based, as F + 1, so that 0 can mean none.
                    h.fatherLink = F + 1;
                    fam.childLink[c] = H + 1;
                } else if (child == h.mother) {
                    h.motherLink = F + 1;
                    fam.childLink[c] = H + 1;
                }
            }
        }
    }
    // Rings of families that share a parent.
    for (int32_t F = 1; F < m_nFamilies; ++F) {
        Family& fam = m_families[F];
        for (const ParentSide& side : kParentSides) {
            for (int32_t E = 0; E < F; ++E) {
                Family& e = m_families[E];
                if (e.*side.parent != fam.*side.parent) continue;
                // Each new family is inserted right after the first earlier family with that
                // parent, which makes a closed ring. With one father in families 1, 3 and 5
                // (1-based), the rings read 1→5→3→1.
                fam.*side.ring = e.*side.ring != 0 ? e.*side.ring : E + 1;
                e.*side.ring = F + 1;
                break;
            }
        }
    }
    return std::string();
}

}  // namespace orv
