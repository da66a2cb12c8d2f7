// Test kit: pedigrees written out member by member with their peeling records,
// and the work arrays the library reads, laid out from them as the program's
// sample lays them out (ins, ips, icvl, ncv, mmm, dat/tdat halves, iProbStat,
// luk), with a check of the nuclear-family record invariants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/missing.h"

namespace kit {

// The float missing code the program registers.
inline constexpr float kMissing = orv::kMissingFloat;

inline bool Measured(float y) { return !orv::IsMissing(y); }

// One member of a pedigree; parents are member numbers within the pedigree
// (from 1), 0 for a founder.
struct Member {
    int father = 0;
    int mother = 0;
    int sex = 1;               // 1 male, 2 female
    float value = kMissing;    // trait
    float covariate = 0.0f;
    int proband = 0;           // 0, 1, or 2 and above (masked in the second half)
    int genotype = -1;         // simulated genotype 0..2 (A1A1, A1A2, A2A2), -1 unknown
    float value2 = kMissing;   // second trait (bivariate runs)
    float covariate2 = 0.0f;
};

// A pedigree with its nuclear families in peeling order: each record is
// {pivot, first parent, second parent, children...}; the pivot of the last
// record is negative. An excluded pedigree has its luk entry set.
struct Pedigree {
    std::vector<Member> members;
    std::vector<std::vector<int>> records;
    bool excluded = false;
};

// A member with its parents, sex, trait value, covariate and proband code.
Member MemberOf(int father, int mother, int sex, float value, float covariate = 0.0f, int proband = 0);

// The library's view of a sample, owning its arrays: ins, ips (cumulative family
// counts), icvl (P+2 each), ncv (records of all pedigrees), mmm (N), dat, tdat,
// iProbStat (2N each) and luk (P).
struct Sample {
    int32_t P = 0;
    int32_t N = 0;
    std::vector<int32_t> ins, ips, icvl, ncv, mmm, iProbStat, luk;
    std::vector<float> dat, tdat;
};

// Lays the pedigrees out as the program's work arrays do.
Sample BuildSample(const std::vector<Pedigree>& pedigrees);

// Checks the layout and the record invariants the library relies on; returns
// an empty string when they hold, else the first violation.
std::string CheckSample(const Sample& s);

// The trait values of a pedigree's members, and the proband-masked values
// (members with proband code 2 or more missing), as the two halves of dat.
std::vector<float> Values(const Pedigree& ped);
std::vector<float> MaskedValues(const Pedigree& ped);

// ---------------------------------------------------------------------------
// Fixtures (founders are the members without parents).

// Father 1, mother 2, children 3..; one final record with the father as pivot;
// nothing measured.
Pedigree NuclearFamily(int children);
// Three generations: founders 1, 2 with children 3 (male) and 4; 3 with founder
// spouse 5 and children 6, 7. Peeled upward into 3, then into -3.
Pedigree ThreeGenerations(const std::vector<float>& values /* 7 */);
// Member 1 with two spouses: 2 (child 4) and 3 (child 5).
Pedigree TwoMarriages(const std::vector<float>& values /* 5 */);
// Four small pedigrees of different peeling shapes: a nuclear family peeled to
// its father; three generations peeled through a child to the father of the
// second family; a nuclear family peeled to its mother, with an unmeasured
// child; three generations peeled through a daughter who is the second parent
// of the final family.
std::vector<Pedigree> SmallPedigrees();

}  // namespace kit
