// A source sample and its marker set for the marker-set tests: three trios (father sex 1,
// mother sex 2, son sex 1) in pedigrees F1, F2, F3.
//
//  row ped id  S1  S2  A   M1 (A/B)   M2 (C/D)   M3 (3 alleles)
//   0  F1  1   -1   1  2   A/A        C/C
//   1  F1  2    0  -1  2   A/B        C/D
//   2  F1  3    1   0  2   A/B        D/D
//   3  F2  1   -1   1  4   A/B        C/C
//   4  F2  2    0  -1  4   B/B        -
//   5  F2  3    1   0  4   B/B        C/D
//   6  F3  1   -1   0  6   "AB"       C/C
//   7  F3  2    0   1  6   A/A        C/C
//   8  F3  3    1  -1  6   A/A        C/C
//
// S1 and S2: mean 0, variance 6/8 = 0.75 (standardised); A: mean 4 (not). M1's code "AB"
// has no "/" (a bad genotype name). M3 has three alleles (not diallelic). Keys: S1 1, S2 2,
// A 3, M1 4, M2 5, M3 6, Z (integer twin codes) 7.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "sample/traitchar.h"
#include "simul/markersetdoc.h"
#include "tests/sample/smp_fixture.h"

namespace orv::markersettest {

inline constexpr int32_t kS1 = 1, kS2 = 2, kA = 3, kM1 = 4, kM2 = 5, kM3 = 6, kZ = 7;

inline void AddTrios(CVesku1Doc& doc) {
    int32_t pedigree = 1;
    for (const char* code : {"F1", "F2", "F3"}) {
        smptest::AddPerson(doc, code, "1", "", "", 1, 1, pedigree, 1, 0, 0);
        smptest::AddPerson(doc, code, "2", "", "", 2, 1, pedigree, 2, 0, 0);
        smptest::AddPerson(doc, code, "3", "1", "2", 1, 1, pedigree, 3, 1, 2);
        ++pedigree;
    }
    for (const char* code : {"F1", "F2", "F3"}) smptest::AddPedigree(doc, code, 3);
    smptest::BuildStructure(doc);
}

// A marker whose genotypes are given by name ("" untyped); names not in the list are added
// as codes of their own.
inline TraitChar& AddMarker(CVesku1Doc& doc, int32_t key, const std::string& name,
                            const std::vector<std::string>& alleles, const std::vector<std::string>& genotypes) {
    TraitChar* t = doc.MakeMarkerTrait(static_cast<int32_t>(alleles.size()), name, &alleles);
    t->m_nNumber = key;
    doc.m_nNextTraitKey = key + 1;
    int32_t* column = doc.ptextmas[static_cast<size_t>(t->m_nSlot)].get();
    for (size_t i = 0; i < genotypes.size(); ++i) {
        int32_t code = 0;
        if (!genotypes[i].empty()) {
            code = t->Phenotypes->GetCode(genotypes[i]);
            if (code == 0) code = t->Phenotypes->AddMember(genotypes[i]);
        }
        column[i] = code;
    }
    return *t;
}

inline void MakeSource(CVesku1Doc& src) {
    AddTrios(src);
    smptest::AddTrait<float>(src, kS1, TraitChar::kReal, "S1", {-1, 0, 1, -1, 0, 1, -1, 0, 1}, kMissingFloat);
    smptest::AddTrait<float>(src, kS2, TraitChar::kReal, "S2", {1, -1, 0, 1, -1, 0, 0, 1, -1}, kMissingFloat);
    smptest::AddTrait<float>(src, kA, TraitChar::kReal, "A", {2, 2, 2, 4, 4, 4, 6, 6, 6}, kMissingFloat);
    AddMarker(src, kM1, "M1", {"A", "B"}, {"A/A", "A/B", "A/B", "A/B", "B/B", "B/B", "AB", "A/A", "A/A"});
    AddMarker(src, kM2, "M2", {"C", "D"}, {"C/C", "C/D", "D/D", "C/C", "", "C/D", "C/C", "C/C", "C/C"});
    AddMarker(src, kM3, "M3", {"1", "2", "3"}, {"1/2", "", "", "", "", "", "", "", ""});
    smptest::AddTrait<int32_t>(src, kZ, TraitChar::kInteger, "Z", {0, 0, 1, 0, 0, 0, 0, 0, 0}, kMissingInt);
}

// The marker set of the source: the same individuals, its lists filled from the source.
inline void MakeSet(CMarkerSetDoc& set, const CVesku1Doc& src, const std::string& sourcePath) {
    AddTrios(set);
    set.FillLists(src);
    set.sourcePath = sourcePath;
}

// The program's side of finding a source: open samples, files that open, the files the
// user picks (in order; "" is Cancel).
class FakeSourceHost : public CMarkerSetSourceHost {
public:
    std::vector<CVesku1Doc*> OpenSamples() const override { return open; }
    CVesku1Doc* OpenSample(const std::string& path, bool show) override {
        opened.push_back(path + (show ? " shown" : " hidden"));
        for (auto& [p, doc] : files)
            if (p == path) {
                open.push_back(doc);
                return doc;
            }
        return nullptr;
    }
    std::string ChooseSampleFile() override {
        ++dialogs;
        if (choices.empty()) return std::string();
        std::string c = choices.front();
        choices.erase(choices.begin());
        return c;
    }
    std::vector<CVesku1Doc*> open;
    std::vector<std::pair<std::string, CVesku1Doc*>> files;
    std::vector<std::string> choices;
    std::vector<std::string> opened;
    int dialogs = 0;
};

}  // namespace orv::markersettest
