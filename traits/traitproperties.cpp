/*
 * Backs the trait properties dialog. Load fills the editable name, description and report from a
 * trait summary. ComputeDistribution turns the trait's column into a two-series, stacked histogram
 * of fractions using the intervals, lowerBound and upperBound fields, so Load or SetIntervals must
 * set those first. FrequencyText reads the selected bar of that chart, and Apply writes an edited
 * name and description back to the trait.
 */
#include "traits/traitproperties.h"

#include <algorithm>
#include <cmath>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "sample/vesku1doc.h"
#include "traits/barchart.h"
#include "traits/traitsummary.h"

namespace orv {

std::string CTraitProperties::TraitDescription(const TraitChar& trait) {
    // A negative origin kind hides the description.
    return trait.m_nOriginKind < 0 ? std::string() : trait.m_strDescription;
}

void CTraitProperties::Load(const CVesku1Doc& doc, const TraitChar& trait, const int32_t* sexes) {
    name = trait.m_strName;
    description = TraitDescription(trait);
    const TraitSummary summary = BuildTraitSummary(doc, trait, sexes);
    traitType = summary.type;
    defaultReport = summary.text;
    labels = summary.labels;
    // A negative interval count from the summary keeps the current one.
    if (summary.intervals >= 0) intervals = summary.intervals;
}

void CTraitProperties::ComputeDistribution(const CVesku1Doc& doc, const TraitChar& trait, const int32_t* sexes,
                                           CBarChart& chart, int clientWidth, int clientHeight) {
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    const bool coded = trait.IsCoded();
    std::vector<float> values(static_cast<size_t>(N), kMissingFloat);
    const int32_t slot = trait.m_nSlot;
    if (slot >= 0 && slot < kMaxTraitColumns) {
        const auto s = static_cast<size_t>(slot);
        for (int32_t i = 0; i < N; ++i) {
            // Integers are cast to float, so 99999999 becomes 1e8 and is still excluded by the v <
            // 99999999 tests below.
            if (trait.m_nType == TraitChar::kReal && doc.pxmas[s]) values[static_cast<size_t>(i)] = doc.pxmas[s][i];
            if (trait.m_nType == TraitChar::kInteger && doc.pmas[s])
                values[static_cast<size_t>(i)] = static_cast<float>(doc.pmas[s][i]);
            if (coded && doc.ptextmas[s]) values[static_cast<size_t>(i)] = static_cast<float>(doc.ptextmas[s][i]);
        }
    }

    double lo = 99999999, hi = -99999999;
    bool any = false;
    for (float v : values)
        if (v < 99999999) {
            lo = std::min(lo, static_cast<double>(v));
            hi = std::max(hi, static_cast<double>(v));
            any = true;
        }
    if (coded) {
        lo = 0;
        // For coded traits the range starts at 0 and there is one interval per code up to the
        // highest; codes up to 4 give 4 intervals. The +0.01 protects trunc from a value just
        // under a whole number.
        if (any) intervals = static_cast<int32_t>(std::trunc(hi + 0.01));
    }
    histogram.clear();
    // No value (or no code above 0): an empty chart.
    if (!any || intervals < 1) {
        chart.data.clear();
        chart.count = 0;
        chart.selected = -1;
        return;
    }
    // Layout: bins 0 to intervals-1 for sex 1, the next intervals bins for every other row, and
    // the last entry for the count of all binned values.
    histogram.assign(2 * static_cast<size_t>(intervals) + 1, 0);

    if (!coded) {
        // Every value the same: an interval of width 0 would divide by zero.
        if (hi - lo == 0) {
            // Example: all values 7 give the range 6.5 to 7.5.
            lo -= 0.5;
            hi += 0.5;
        }
        const double w = (hi - lo) / intervals;
        // The range is widened by a tenth of an interval on each side: 0 to 10 with 5 intervals
        // gives w 2, then -0.2 to 10.2, and the width is recomputed below as 2.08.
        hi += w / 10;
        lo -= w / 10;
    }
    // lowerBound and upperBound can only widen the range, never narrow it.
    lo = std::min(lo, lowerBound);
    hi = std::max(hi, upperBound);
    const double w = (hi - lo) / intervals;

    int32_t& total = histogram[2 * static_cast<size_t>(intervals)];
    for (int32_t i = 0; i < N; ++i) {
        const double v = values[static_cast<size_t>(i)];
        double position;
        if (coded) {
            // Code 0 is skipped. Code k goes to trunc((k-0.5)/w); with w 1, code 3 gives 2.5,
            // which is bin 2.
            if (!(v > 0.5) || v >= 99999999) continue;
            position = (v - 0.5) / w;
        } else {
            if (!(v < 99999999)) continue;
            position = (v - lo) / w;
        }
        // The clamp puts values at or beyond the range edges into the first or last bin.
        const int32_t bin = std::clamp(static_cast<int32_t>(std::trunc(position)), 0, intervals - 1);
        // Without a sexes array, every row goes to the second series.
        const bool male = sexes != nullptr && sexes[i] == 1;
        ++histogram[static_cast<size_t>(male ? bin : intervals + bin)];
        ++total;
    }

    chart.data.assign(2 * static_cast<size_t>(intervals), 0.0f);
    // Each bar is a fraction of all binned values, so together the two series sum to 1.
    for (size_t j = 0; j < chart.data.size(); ++j)
        chart.data[j] = total > 0 ? static_cast<float>(histogram[j]) / static_cast<float>(total) : 0.0f;
    chart.count = intervals;
    chart.seriesCount = 2;
    chart.stacked = 1;
    chart.rangeLow = lo;
    chart.rangeHigh = hi;
    chart.Rescale(CRect{0, 0, clientWidth, clientHeight});
}

std::string CTraitProperties::FrequencyText(const CBarChart& chart) {
    const int s = chart.selected;
    // Returns an empty text when no bar is selected or the chart data is too short.
    if (s < 0 || s >= chart.count || chart.data.size() < 2 * static_cast<size_t>(chart.count)) return std::string();
    double m = 0, f = 0;
    // m and f are cumulative fractions from bin 0 through the selected bin. Example: male bars
    // .1,.2 and female .3,.1 with s=1 give All=0.3 0.7.
    for (int j = 0; j <= s; ++j) {
        m += chart.data[static_cast<size_t>(j)];
        f += chart.data[static_cast<size_t>(chart.count + j)];
    }
    const double ms = chart.data[static_cast<size_t>(s)], fs = chart.data[static_cast<size_t>(chart.count + s)];
    return "All=" + FormatNumber(ms + fs) + " " + FormatNumber(m + f) + "\r\nMale=" + FormatNumber(ms) + " " +
           FormatNumber(m) + "\r\nFemale=" + FormatNumber(fs) + " " + FormatNumber(f);
}

bool CTraitProperties::SetIntervals(int32_t value) {
    // An out-of-range value is rejected and leaves intervals unchanged.
    if (value < kMinIntervals || value > kMaxIntervals) return false;
    intervals = value;
    return true;
}

bool CTraitProperties::Apply(CVesku1Doc& doc, TraitChar& trait) const {
    if (description != trait.m_strDescription) {
        trait.m_strDescription = description;
        // A negative origin kind becomes 0 so that TraitDescription shows the edited text
        // afterwards.
        if (trait.m_nOriginKind < 0) trait.m_nOriginKind = 0;
        doc.SetModifiedFlag(true);
    }
    // Returns true only when the trait was renamed, and only a rename refreshes the views.
    if (name == trait.m_strName) return false;
    trait.SetName(name);
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr);
    return true;
}

}  // namespace orv
