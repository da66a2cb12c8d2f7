// A small sample for the formula tests: one single individual and two pedigrees, with an
// integer, a real, a text-coded and a marker trait, some values missing, one code 0 and
// one negative code.
//
//  row  pedigree  id  father mother  sex proband  Age  Height  Colour  D1
//   0   ""        S                   2    1       30   160     red     a/a
//   1   P1        1                   1    1       60   180     blue    a/b
//   2   P1        2                   2    1       58   -       (0)     b/b
//   3   P1        3   1      2        1    1       35   165     (-1)    a/b
//   4   P1        4   1      2        2    1       -    -       red     (0)
//   5   P1        5   1      2        1    1       33   170.5   blue    a/a
//   6   P1        6                   2    1       31   158     red     a/b
//   7   P1        7   3      6        2    2        5   150     blue    b/b
//   8   P2        1                   1    1       45   185     red     a/b
//   9   P2        2                   2    1       44   162     (0)     a/a
//  10   P2        3   1      2        1    1       20   190     blue    a/a
//  11   P2        4   1      2        2    1       -7   172.25  red     a/b
//
// Sibships: P1/3, P1/4, P1/5 (children of P1/1 x P1/2); P1/7 alone; P2/3, P2/4.
// The code -1 of Colour has no name: a present value with the empty text.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/core/missing.h"
#include "sample/vesku1doc.h"
#include "tests/sample/smp_fixture.h"

namespace orv::traittest {

inline constexpr int32_t kRows = 12;

inline void MakeFormulaSample(CVesku1Doc& doc) {
    using smptest::AddPedigree;
    using smptest::AddPerson;
    AddPerson(doc, "", "S", "", "", 2, 1, 0, 1, 0, 0);
    AddPerson(doc, "P1", "1", "", "", 1, 1, 1, 1, 0, 0);
    AddPerson(doc, "P1", "2", "", "", 2, 1, 1, 2, 0, 0);
    AddPerson(doc, "P1", "3", "1", "2", 1, 1, 1, 3, 1, 2);
    AddPerson(doc, "P1", "4", "1", "2", 2, 1, 1, 4, 1, 2);
    AddPerson(doc, "P1", "5", "1", "2", 1, 1, 1, 5, 1, 2);
    AddPerson(doc, "P1", "6", "", "", 2, 1, 1, 6, 0, 0);
    AddPerson(doc, "P1", "7", "3", "6", 2, 2, 1, 7, 3, 6);
    AddPerson(doc, "P2", "1", "", "", 1, 1, 2, 1, 0, 0);
    AddPerson(doc, "P2", "2", "", "", 2, 1, 2, 2, 0, 0);
    AddPerson(doc, "P2", "3", "1", "2", 1, 1, 2, 3, 1, 2);
    AddPerson(doc, "P2", "4", "1", "2", 2, 1, 2, 4, 1, 2);
    AddPedigree(doc, "P1", 7);
    AddPedigree(doc, "P2", 4);
    smptest::BuildStructure(doc);

    const int32_t M = kMissingInt;
    const float R = kMissingFloat;
    smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "Age", {30, 60, 58, 35, M, 33, 31, 5, 45, 44, 20, -7}, M);
    smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "Height",
                             {160, 180, R, 165, R, 170.5f, 158, 150, 185, 162, 190, 172.25f}, R);
    TraitChar& colour =
        smptest::AddTrait<int32_t>(doc, 3, TraitChar::kText, "Colour", {1, 2, 0, -1, 1, 2, 1, 2, 1, 0, 2, 1}, 0);
    colour.Phenotypes->AddMember("red");
    colour.Phenotypes->AddMember("blue");
    TraitChar& marker =
        smptest::AddTrait<int32_t>(doc, 4, TraitChar::kMarker, "D1", {1, 2, 3, 2, 0, 1, 2, 3, 2, 1, 1, 2}, 0);
    marker.Phenotypes->AddMember("a/a");
    marker.Phenotypes->AddMember("a/b");
    marker.Phenotypes->AddMember("b/b");
}

}  // namespace orv::traittest
