// Pedigree summary traits of an integer or real trait: the pedigree's mean, maximum and
// minimum given to every member, and each individual's mean or largest absolute difference
// to its measured parents, children and sibs in units of the trait's standard deviation.
#pragma once
#include <cstdint>
#include <string>

namespace orv {

class CVesku1Doc;
class TraitChar;

enum PedigreeSummaryKind : int32_t {
    kPedigreeMean = 8,
    kPedigreeDiff = 9,
    kPedigreeDMax = 10,
    kPedigreeMax = 11,
    kPedigreeMin = 12,
};

inline constexpr const char* kMsgTooFewMeasured = "Less then 2 measured individuals !";

// The new trait's name suffix ("_PM", "_PD", "_PDM", "_PMax", "_PMin") and its description
// ("Pedigree Mean of trait ", ...), by kind.
const char* PedigreeSummarySuffix(int32_t kind);
const char* PedigreeSummaryDescription(int32_t kind);

// Makes the real trait of the kind (origin kind = kind) from an integer or real trait and
// refreshes the views. Returns its slot, or -1 after the message that says why nothing was
// made: "Maximization is in progress !!" (Diff and DMax, while another sample's families
// are in the kernel and a maximisation runs), "Less then 2 measured individuals !" (Diff
// and DMax), or a full store.
int32_t AddPedigreeSummaryTrait(CVesku1Doc& doc, const TraitChar& trait, int32_t kind);

}  // namespace orv
