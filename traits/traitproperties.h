// What the trait properties dialog knows and does apart from its window: the trait's name
// and description as edited, the summary of the Default view, the histogram of the
// Distribution view by sex with its bounds, the frequencies of a clicked column, and the
// renaming and description on OK.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CBarChart;
class CVesku1Doc;
class TraitChar;

class CTraitProperties {
public:
    static constexpr int32_t kMinIntervals = 1;
    static constexpr int32_t kMaxIntervals = 1000;

    // The trait's name, its description (empty for an origin kind below 0), the summary and
    // for a coded trait its category labels and number of intervals.
    void Load(const CVesku1Doc& doc, const TraitChar& trait, const int32_t* sexes);
    // The description the Default view shows for the trait.
    static std::string TraitDescription(const TraitChar& trait);

    // The histogram of the trait by sex into the chart (males, then everyone else, as
    // fractions of all counted values) over the range of its values, widened by a tenth of
    // an interval on each side (integer and real traits) and to the bounds; a text-coded or
    // marker trait has one interval per code. A trait without values gives an empty chart;
    // a single value is widened by 0.5 on each side. The chart is rescaled for client.
    void ComputeDistribution(const CVesku1Doc& doc, const TraitChar& trait, const int32_t* sexes, CBarChart& chart,
                             int clientWidth, int clientHeight);

    // "All=", "Male=" and "Female=" lines of the chart's selected column: its fraction and the
    // cumulative fraction up to it. Empty when no column is selected.
    static std::string FrequencyText(const CBarChart& chart);

    // A new number of intervals typed into the field: taken when within 1 .. 1000; false,
    // the last value kept, otherwise.
    bool SetIntervals(int32_t value);

    // OK in the Default view: the description (an origin kind below 0 becomes 0, so that it
    // is stored), then the name. Returns true when the name changed (the views show it).
    bool Apply(CVesku1Doc& doc, TraitChar& trait) const;

    std::string name;
    std::string description;
    std::string defaultReport;
    int32_t traitType = 0;
    std::vector<std::string> labels;   // coded traits: the phenotype names by code
    int32_t intervals = 20;
    std::vector<int32_t> histogram;    // 2 x intervals + 1: males, the others, the total
    double lowerBound = 999999999.0;   // Scale's bounds of integer and real traits
    double upperBound = -999999999.0;
};

}  // namespace orv
