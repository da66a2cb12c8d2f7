// When the sample window's commands are enabled: plain functions of the sample's counts,
// shared by the spreadsheet's update handlers and the navigator tree's.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace orv {

class CVesku1Doc;

// What the rules read of a sample.
struct SampleCounts {
    int32_t individuals = 0;                  // N
    int32_t intColumns = 0, realColumns = 0, textColumns = 0;
    std::array<int32_t, 5> traitsOfType{};    // [1] integer, [2] real, [3] text-coded, [4] marker
    int32_t traits = 0;
    int32_t adjustedTraits = 0;               // traits of origin kind 2 (adjusted on a curve)
    bool hasIndividuals = false;              // the individual list is not empty
    bool hasPedigrees = false;                // the pedigree list is not empty
    int32_t curves = 0;
    bool importing = false;
    int32_t markedPedigree = -1;              // the view's marked pedigree (1-based), -1 none
    int32_t showInternal = 1;                 // the view's internal-columns flag
    int32_t selectedTraits = 0;               // keys in the document's list of selected traits
};

SampleCounts CountSample(const CVesku1Doc& doc);

// The spreadsheet's rules.
namespace sheet_rules {
inline bool NeedsTrait(const SampleCounts& c) { return c.intColumns != 0 || c.realColumns != 0; }
inline bool NeedsTwoTraits(const SampleCounts& c) { return c.intColumns + c.realColumns > 1; }
inline bool BiCross(const SampleCounts& c) { return c.traitsOfType[1] + c.traitsOfType[2] >= 2; }
inline bool NeedsTextColumn(const SampleCounts& c) { return c.textColumns > 0; }
inline bool NeedsMarkerAndTrait(const SampleCounts& c) {
    return c.textColumns > 0 && (c.realColumns > 0 || c.intColumns > 0);
}
inline bool Import(const SampleCounts& c) { return c.individuals == 0; }
inline bool FileSave(const SampleCounts& c) { return c.individuals != 0 && !c.importing; }
inline bool NeedsNumericColumn(const SampleCounts& c) { return c.intColumns + c.realColumns > 0; }
inline bool NeedsCurve(const SampleCounts& c) { return c.curves > 0; }
inline bool NeedsAdjustedTrait(const SampleCounts& c) { return c.adjustedTraits > 0; }
inline bool SaveAsText(const SampleCounts& c) { return c.hasIndividuals && !c.importing; }
}  // namespace sheet_rules

// The navigator tree's rule of a command while the tree has the focus.
struct TreeRule {
    bool enabled = true;
    std::optional<int> check;  // a check mark to show, when the rule sets one
};
// nullopt for a command the tree's map does not carry.
std::optional<TreeRule> TreeCommandRule(uint32_t id, const SampleCounts& c);

}  // namespace orv
