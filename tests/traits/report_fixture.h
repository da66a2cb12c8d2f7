// Three trios for the trait reports: father (sex 1), mother (sex 2) and son (sex 1) in
// pedigrees F1, F2, F3, published to the statistics kernel, with traits whose statistics
// are worked by hand:
//
//  row ped id   A   B  K   N   E   G   R   T(code)
//   0  F1  1    0   0  5   1   0   0   0   1 a
//   1  F1  2    0   0  5   3   0   0  10   2 b
//   2  F1  3    0   0  5   1   4   1   5   3 c
//   3  F2  1    2   4  5   2   2   2   1   4 d
//   4  F2  2    2   4  5   2   2   2   2   1 a
//   5  F2  3    2   4  5   2   2   2   3   2 b
//   6  F3  1    4   8  5   3   4   4   4   0 -
//   7  F3  2    4   8  5   1   4   4   6   1 a
//   8  F3  3    4   8  5   3   0   4   7   2 b
//
// A real, B = 2A integer, K constant, N parents mirrored (its parent-offspring correlation is
// 0 whatever the sons), E the sons reversed (correlation -1), G nearly A (about 0.98),
// R from 0 to 10, T text-coded with four names.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/core/missing.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"

namespace orv::reporttest {

inline constexpr int32_t kKeyA = 1, kKeyB = 2, kKeyK = 3, kKeyN = 4, kKeyE = 5, kKeyG = 6, kKeyR = 7, kKeyT = 8;

inline void PublishSample(CVesku1Doc& doc) {
    CWorkArrays& wa = *doc.Work_Array;
    PublishPedigreeStructure(&doc, wa.ins.data(), wa.icvl.data(), wa.ncv.data(), static_cast<int32_t>(wa.ncv.size()),
                             doc.m_nIndividuals);
}

inline void AddTrios(CVesku1Doc& doc) {
    using smptest::AddPedigree;
    using smptest::AddPerson;
    int32_t pedigree = 1;
    for (const char* code : {"F1", "F2", "F3"}) {
        AddPerson(doc, code, "1", "", "", 1, 1, pedigree, 1, 0, 0);
        AddPerson(doc, code, "2", "", "", 2, 1, pedigree, 2, 0, 0);
        AddPerson(doc, code, "3", "1", "2", 1, 1, pedigree, 3, 1, 2);
        ++pedigree;
    }
    for (const char* code : {"F1", "F2", "F3"}) AddPedigree(doc, code, 3);
}

inline void MakeTrios(CVesku1Doc& doc) {
    AddTrios(doc);
    smptest::BuildStructure(doc);
    using smptest::AddTrait;
    AddTrait<float>(doc, kKeyA, TraitChar::kReal, "A", {0, 0, 0, 2, 2, 2, 4, 4, 4}, kMissingFloat);
    AddTrait<int32_t>(doc, kKeyB, TraitChar::kInteger, "B", {0, 0, 0, 4, 4, 4, 8, 8, 8}, kMissingInt);
    AddTrait<float>(doc, kKeyK, TraitChar::kReal, "K", {5, 5, 5, 5, 5, 5, 5, 5, 5}, kMissingFloat);
    AddTrait<float>(doc, kKeyN, TraitChar::kReal, "N", {1, 3, 1, 2, 2, 2, 3, 1, 3}, kMissingFloat);
    AddTrait<float>(doc, kKeyE, TraitChar::kReal, "E", {0, 0, 4, 2, 2, 2, 4, 4, 0}, kMissingFloat);
    AddTrait<float>(doc, kKeyG, TraitChar::kReal, "G", {0, 0, 1, 2, 2, 2, 4, 4, 4}, kMissingFloat);
    AddTrait<float>(doc, kKeyR, TraitChar::kReal, "R", {0, 10, 5, 1, 2, 3, 4, 6, 7}, kMissingFloat);
    TraitChar& t = AddTrait<int32_t>(doc, kKeyT, TraitChar::kText, "T", {1, 2, 3, 4, 1, 2, 0, 1, 2}, 0);
    for (const char* name : {"a", "b", "c", "d"}) t.Phenotypes->AddMember(name);
    PublishSample(doc);
}

}  // namespace orv::reporttest
