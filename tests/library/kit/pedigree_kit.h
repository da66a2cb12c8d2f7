// Test kit: small pedigrees written out by hand and turned into exactly the
// arrays the library reads (ins, icvl, ncv, mmm, dat/tdat halves, iProbStat,
// luk), with a check of the nuclear-family record invariants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "tests/library/kit/simulate_sample.h"

namespace kit {

// The float missing code the program registers.
inline constexpr float kMissing = orv::kMissingFloat;

struct Member {
    int father = 0;  // member number from 1 within the pedigree; 0 = not in the data
    int mother = 0;
    int sex = 1;     // 1 male, 2 female
    float trait = kMissing;
    float covariate = 0.0f;
    int proband = 0;  // 0, 1, or 2 and more
};

// One nuclear-family record: pivot (negative on the pedigree's last record),
// first parent (father), second parent (mother), children.
struct Family {
    int pivot = 0;
    int parent1 = 0;
    int parent2 = 0;
    std::vector<int> children;
};

struct Pedigree {
    std::vector<Member> members;
    std::vector<Family> families;  // in peeling order
    bool excluded = false;
};

// The library's view of a sample, owning its arrays: ins, ips (cumulative family
// counts), icvl (P+2 each), ncv (records of all pedigrees), mmm (N), dat, tdat,
// iProbStat (2N each) and luk (P), as the simulator's builder lays them out too.
using Sample = segsim::WorkArrays;

// Lays the pedigrees out as the program's work arrays do.
Sample BuildSample(const std::vector<Pedigree>& pedigrees);

// Checks the layout and the record invariants the library relies on; returns
// an empty string when they hold, else the first violation.
std::string CheckSample(const Sample& s);

// Fixtures (traits set to the values given; founders are the members without
// parents).
// Parents 1, 2 and children 3, 4, 5; one record, pivot -1.
Pedigree NuclearFamily(float y1, float y2, float y3, float y4, float y5);
// Three generations: founders 1, 2 with children 3 (male) and 4; 3 with founder
// spouse 5 and children 6, 7. Peeled upward into 3, then into -3.
Pedigree ThreeGenerations(const std::vector<float>& traits /* 7 */);
// Member 1 with two spouses: 2 (child 4) and 3 (child 5).
Pedigree TwoMarriages(const std::vector<float>& traits /* 5 */);

}  // namespace kit
