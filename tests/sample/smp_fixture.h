// Small samples built in memory for the sample-file and sample-statistics tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/missing.h"
#include "sample/vesku1doc.h"
#include "bytes_builder.h"

namespace orv::smptest {

using orv::testing::Bytes;
using orv::testing::LoadAll;
using orv::testing::Stored;

inline void AddPerson(CVesku1Doc& doc, const std::string& ped, const std::string& id, const std::string& father,
                      const std::string& mother, int32_t sex, int32_t proband, int32_t pedNumber, int32_t member,
                      int32_t fatherNumber, int32_t motherNumber) {
    doc.indList.push_back(std::make_unique<CObInd>(ped, id, father, mother, sex, proband, pedNumber, member,
                                                   fatherNumber, motherNumber));
    doc.m_nIndividuals = static_cast<int32_t>(doc.indList.size());
}

inline void AddPedigree(CVesku1Doc& doc, const std::string& code, int32_t members, uint8_t excluded = 0,
                        int32_t aux = 0) {
    auto s = std::make_unique<CObSample>(code, static_cast<int32_t>(doc.sampleList.size()) + 1, excluded);
    s->SetMemberCount(members);
    s->SetAux(aux);
    for (int i = 0; i < CObSample::kSlotCount; ++i) s->SetSlot(i, members);
    doc.sampleList.push_back(std::move(s));
}

// Father 1, mother 2 and their son 3 in pedigree "F1"; no traits. The work arrays are
// written out by hand: one nuclear family (3, -1, 1, 2, 3) as the root of its pedigree.
inline void MakeTrio(CVesku1Doc& doc) {
    AddPerson(doc, "F1", "1", "", "", 1, 1, 1, 1, 0, 0);
    AddPerson(doc, "F1", "2", "", "", 2, 1, 1, 2, 0, 0);
    AddPerson(doc, "F1", "3", "1", "2", 1, 2, 1, 3, 1, 2);
    AddPedigree(doc, "F1", 3);
    auto wa = std::make_unique<CWorkArrays>();
    wa->m_nIndividuals = 3;
    wa->m_nPedigrees = 1;
    wa->mmm = {1, 2, 0};
    wa->ncv = {3, -1, 1, 2, 3, 0, 0};  // N/2 + 2N = 7 entries
    wa->ins = {1, 0, 3};
    wa->ips = {1, 0, 1};
    wa->icvl = {1, 0, 5};
    wa->luk = {0};
    wa->m_maskCopy = {0};
    doc.Work_Array = std::move(wa);
    doc.Work_Array->LoadProbStat(doc);
}

// The pedigree structure from the document's lists, by the work arrays' own build.
inline void BuildStructure(CVesku1Doc& doc) {
    doc.Work_Array = std::make_unique<CWorkArrays>();
    ASSERT_EQ(doc.Work_Array->BuildPedigreeStructure(doc), "");
    ASSERT_EQ(doc.Work_Array->m_nError, 0);
    doc.Work_Array->InitPedigreeMask(doc);
    doc.Work_Array->LoadProbStat(doc);
}

// Two single individuals, then pedigree "A": grandparents 1 x 2 with children 3 and 4,
// 3 married to 5 with child 7, 4 married to 6 with child 8; then pedigree "B", a trio
// (excluded from analyses, auxiliary value 7).
inline void MakeFamilies(CVesku1Doc& doc) {
    AddPerson(doc, "", "S1", "", "", 2, 1, 0, 1, 0, 0);
    AddPerson(doc, "", "S2", "", "", 1, 1, 0, 2, 0, 0);
    AddPerson(doc, "A", "1", "", "", 1, 1, 1, 1, 0, 0);
    AddPerson(doc, "A", "2", "", "", 2, 1, 1, 2, 0, 0);
    AddPerson(doc, "A", "3", "1", "2", 1, 1, 1, 3, 1, 2);
    AddPerson(doc, "A", "4", "1", "2", 2, 2, 1, 4, 1, 2);
    AddPerson(doc, "A", "5", "", "", 2, 1, 1, 5, 0, 0);
    AddPerson(doc, "A", "6", "", "", 1, 1, 1, 6, 0, 0);
    AddPerson(doc, "A", "7", "3", "5", 1, 3, 1, 7, 3, 5);
    AddPerson(doc, "A", "8", "6", "4", 2, 1, 1, 8, 6, 4);
    AddPerson(doc, "B", "b1", "", "", 1, 1, 2, 1, 0, 0);
    AddPerson(doc, "B", "b2", "", "", 2, 1, 2, 2, 0, 0);
    AddPerson(doc, "B", "b3", "b1", "b2", 2, 1, 2, 3, 1, 2);
    AddPedigree(doc, "A", 8);
    AddPedigree(doc, "B", 3, 1, 7);
    BuildStructure(doc);
}

// Adds a trait of the given type in the next column of its store, with values per row
// (the column gets N + 1 entries, the last missing).
template <class T>
TraitChar& AddTrait(CVesku1Doc& doc, int32_t key, int32_t type, const std::string& name,
                    const std::vector<T>& values, T missing) {
    auto t = std::make_unique<TraitChar>(key);
    t->SetName(name);
    t->SetType(type);
    const int32_t n = doc.m_nIndividuals;
    auto column = std::unique_ptr<T[]>(new T[static_cast<size_t>(n) + 1]);
    for (int32_t i = 0; i < n; ++i) column[i] = i < static_cast<int32_t>(values.size()) ? values[i] : missing;
    column[n] = missing;
    int32_t* count = nullptr;
    if constexpr (std::is_same_v<T, float>) {
        count = &doc.m_nRealColumns;
        doc.pxmas[*count] = std::move(column);
    } else if (type == TraitChar::kInteger) {
        count = &doc.m_nIntColumns;
        doc.pmas[*count] = std::move(column);
    } else {
        count = &doc.m_nTextColumns;
        doc.ptextmas[*count] = std::move(column);
    }
    t->m_nSlot = (*count)++;
    doc.traitList.push_back(std::move(t));
    doc.m_nNextTraitKey = key + 1;
    doc.m_nDisplayedColumns = static_cast<int32_t>(doc.traitList.size());
    return *doc.traitList.back();
}

// One member of a generated pedigree: father and mother member numbers (0 = founder), sex.
struct Member {
    int32_t father = 0;
    int32_t mother = 0;
    int32_t sex = 1;
};

// A pedigree without loops, grown at random and listed in random order: a founder couple
// and a child, then children of existing couples and marriages of members to new founders
// with one child each, so parents with several families are common. 4 to 30 members, at
// most 15 families of at most 15 children.
template <class Rng>
std::vector<Member> RandomPedigree(Rng& rng) {
    struct Person {
        int father = -1, mother = -1, sex = 1;
    };
    std::vector<Person> people = {{-1, -1, 1}, {-1, -1, 2}, {0, 1, 1}};
    std::vector<std::pair<int, int>> couples = {{0, 1}};
    std::vector<int> children = {1};
    const size_t size = 4 + rng() % 27;
    while (people.size() < size) {
        const size_t c = rng() % couples.size();
        if (rng() % 3 != 0 || couples.size() >= 15) {
            if (children[c] >= 15) continue;
            people.push_back({couples[c].first, couples[c].second, static_cast<int>(1 + rng() % 2)});
            ++children[c];
        } else {
            const int member = static_cast<int>(rng() % people.size());
            const int spouse = static_cast<int>(people.size());
            people.push_back({-1, -1, people[static_cast<size_t>(member)].sex == 1 ? 2 : 1});
            couples.push_back(people[static_cast<size_t>(member)].sex == 1 ? std::pair{member, spouse}
                                                                             : std::pair{spouse, member});
            children.push_back(1);
            people.push_back({couples.back().first, couples.back().second, 1});
        }
    }
    std::vector<int> order(people.size()), at(people.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    for (size_t i = order.size() - 1; i > 1; --i) std::swap(order[i], order[1 + rng() % i]);
    for (size_t i = 0; i < order.size(); ++i) at[static_cast<size_t>(order[i])] = static_cast<int>(i) + 1;
    std::vector<Member> members;
    for (int who : order) {
        const Person& p = people[static_cast<size_t>(who)];
        members.push_back({p.father < 0 ? 0 : at[static_cast<size_t>(p.father)],
                           p.mother < 0 ? 0 : at[static_cast<size_t>(p.mother)], p.sex});
    }
    return members;
}

// What the likelihood library needs of one pedigree's records (the work arrays' ncv from its
// first record to its last), checked on the record list by code of its own:
// the pivot negative on the last record only and a member of its record; every member a
// non-pivot member of exactly one record but the last pivot, of none; every other pivot a
// member of a later record.
inline ::testing::AssertionResult Peelable(const std::vector<int32_t>& ncv, int32_t members) {
    std::vector<std::vector<int32_t>> records;  // pivot, then the members
    for (size_t pos = 0; pos < ncv.size(); pos += static_cast<size_t>(ncv[pos]) + 2)
        records.emplace_back(ncv.begin() + static_cast<ptrdiff_t>(pos) + 1,
                             ncv.begin() + static_cast<ptrdiff_t>(pos) + ncv[pos] + 2);
    if (records.empty()) return ::testing::AssertionFailure() << "no record";
    std::vector<int> nonPivot(static_cast<size_t>(members) + 1, 0);
    for (size_t r = 0; r < records.size(); ++r) {
        const bool last = r + 1 == records.size();
        if ((records[r][0] < 0) != last) return ::testing::AssertionFailure() << "sign of pivot " << r;
        const int32_t pivot = std::abs(records[r][0]);
        bool inRecord = false, later = last;
        for (size_t j = 1; j < records[r].size(); ++j) {
            if (records[r][j] == pivot) inRecord = true;
            else ++nonPivot[static_cast<size_t>(records[r][j])];
        }
        for (size_t q = r + 1; q < records.size(); ++q)
            later = later || std::count(records[q].begin() + 1, records[q].end(), pivot) > 0;
        if (!inRecord || !later) return ::testing::AssertionFailure() << "pivot of record " << r;
    }
    for (int32_t m = 1; m <= members; ++m)
        if (nonPivot[static_cast<size_t>(m)] != (m == -records.back()[0] ? 0 : 1))
            return ::testing::AssertionFailure() << "member " << m << " is a non-pivot member " << nonPivot[static_cast<size_t>(m)] << " times";
    return ::testing::AssertionSuccess();
}

inline constexpr double kMarkerPosition = 37.140625;  // exact in binary, distinctive bytes

// MakeFamilies with one trait of every type: integer (one with no origin record), real,
// text-coded, and a marker with its alleles, loci tables and map position; and the two
// stored texts, one of them longer than a one-byte length prefix holds.
inline void MakeTraitSample(CVesku1Doc& doc) {
    MakeFamilies(doc);
    const int32_t M = kMissingInt;
    const float R = kMissingFloat;
    AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "Age", {30, 31, 70, 68, 41, M, 39, 40, 12, 10, 45, 44, 15}, M);
    TraitChar& height = AddTrait<float>(doc, 2, TraitChar::kReal, "Height",
                                        {1.5f, R, 1.75f, 1.625f, 1.8f, 1.7f, 1.65f, 1.9f, 1.2f, 1.1f, 1.6f, R, 0.5f}, R);
    height.m_strOrigin = "Age*2";
    height.m_strDescription = std::string(300, 'd');
    height.m_nOriginKind = 3;
    TraitChar& colour = AddTrait<int32_t>(doc, 3, TraitChar::kText, "Colour", {1, 2, 0, 2, 1, 1, 2, 0, 1, 2, 2, 1, 1}, 0);
    colour.Phenotypes->AddMember("red");
    colour.Phenotypes->AddMember("blue");
    TraitChar& marker = AddTrait<int32_t>(doc, 4, TraitChar::kMarker, "D1S1", {1, 2, 3, 2, 0, 1, 2, 3, 2, 1, 1, 2, 2}, 0);
    marker.Phenotypes->AddMember("a/a");
    marker.Phenotypes->AddMember("a/b");
    marker.Phenotypes->AddMember("b/b");
    marker.Loci->AddMember("Marker");
    marker.Loci->GetLocus(0)->m_alleles.AddMember("a");
    marker.Loci->GetLocus(0)->m_alleles.AddMember("b");
    marker.Loci->BuildGenotypeTables();
    for (int r = 0; r < marker.Loci->GetRecordCount(); ++r) marker.Loci->m_records[static_cast<size_t>(3 * r + 2)] = r + 1;
    marker.m_dPosition = kMarkerPosition;
    TraitChar& plain = AddTrait<int32_t>(doc, 5, TraitChar::kInteger, "Plain", {1, 2, 3}, M);
    plain.m_nOriginKind = -1;
    doc.m_strStored1 = "first";
    doc.m_strStored2 = std::string(260, 's');
}

}  // namespace orv::smptest
