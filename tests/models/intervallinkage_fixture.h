// A sample for the interval-linkage tests: pedigree P1 (father 1, mother 2, daughter 3) and
// pedigree P2 (father 1, mother 2, son 3, daughter 4); the real trait Len with a smallest
// value of -3.5 (a mother's), the integer trait Age, the marker M1 (four alleles, allele 4
// never seen, one genotype written "3/1") and the marker M2 (two alleles). Each trait and
// marker misses one individual.
//
// Worked by hand:
//   Len: 1.5 -3.5 2.0 . 0.5 4.5 1.0 -> mean 1.0, variance 34/5 = 6.8, shift 3.5
//   Age: 10 12 . 8 10 9 11          -> mean 10.0, variance 10/5 = 2, shift 0
//   M1 over 6 typed: allele 1 six times, 2 four times, 3 twice (of 12)
//   M2 over 6 typed: allele 1 seven times, 2 five times (of 12)
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/intervallinkagebridge.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"

namespace iltest {

using namespace orv;

constexpr float R = kMissingFloat;
constexpr int32_t M = kMissingInt;

struct IntervalTraits {
    TraitChar* len = nullptr;
    TraitChar* age = nullptr;
    TraitChar* m1 = nullptr;
    TraitChar* m2 = nullptr;
};

inline TraitChar* MakeIntervalMarker(CVesku1Doc& doc, int alleles, const std::string& name,
                                     const std::vector<std::string>& types) {
    TraitChar* m = doc.MakeMarkerTrait(alleles, name);
    if (m == nullptr) return nullptr;
    int32_t* column = doc.ptextmas[static_cast<size_t>(m->m_nSlot)].get();
    for (size_t i = 0; i < types.size(); ++i) column[i] = types[i].empty() ? 0 : m->Phenotypes->GetCode(types[i]);
    return m;
}

// Fills an empty document with the sample above.
inline IntervalTraits MakeIntervalSample(CVesku1Doc& doc) {
    using namespace smptest;
    AddPerson(doc, "P1", "1", "", "", 1, 1, 1, 1, 0, 0);
    AddPerson(doc, "P1", "2", "", "", 2, 1, 1, 2, 0, 0);
    AddPerson(doc, "P1", "3", "1", "2", 2, 1, 1, 3, 1, 2);
    AddPerson(doc, "P2", "1", "", "", 1, 1, 2, 1, 0, 0);
    AddPerson(doc, "P2", "2", "", "", 2, 1, 2, 2, 0, 0);
    AddPerson(doc, "P2", "3", "1", "2", 1, 1, 2, 3, 1, 2);
    AddPerson(doc, "P2", "4", "1", "2", 2, 1, 2, 4, 1, 2);
    AddPedigree(doc, "P1", 3);
    AddPedigree(doc, "P2", 4);
    BuildStructure(doc);
    IntervalTraits t;
    t.len = &AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {1.5f, -3.5f, 2.0f, R, 0.5f, 4.5f, 1.0f}, R);
    t.age = &AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Age", {10, 12, M, 8, 10, 9, 11}, M);
    t.m1 = MakeIntervalMarker(doc, 4, "M1", {"1/2", "2/2", "1/2", "", "1/3", "3/1", "1/1"});
    t.m2 = MakeIntervalMarker(doc, 2, "M2", {"1/1", "1/2", "", "2/2", "1/2", "2/1", "1/1"});
    return t;
}

class IntervalSample : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseKernel();
        const IntervalTraits t = MakeIntervalSample(doc);
        len = t.len;
        age = t.age;
        m1 = t.m1;
        m2 = t.m2;
    }
    void TearDown() override { ReleaseKernel(); }

    CVesku1Doc doc;
    TraitChar* len = nullptr;
    TraitChar* age = nullptr;
    TraitChar* m1 = nullptr;
    TraitChar* m2 = nullptr;
};

}  // namespace iltest
