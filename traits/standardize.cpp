/*
 * Standardises a numeric trait into a new real trait. StandardizeValues z-scores every measured
 * value with the population standard deviation. It then standardises again within classes made
 * from groups, sexes or both, through StandardizeWithin. AddStandardizedTrait gathers values,
 * group codes and sexes, turns a failure status into a message and copies the result into the new
 * column.
 */
#include "traits/standardize.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"
#include "traits/trait_values.h"

namespace orv {

namespace {

// Count, sum and sum of squares; the variance is (squares - sum²/n)/n, dividing by n, not n - 1.
struct Moments {
    int32_t n = 0;
    double sum = 0.0, squares = 0.0;
    void Add(double v) {
        ++n;
        sum += v;
        squares += v * v;
    }
};

// Standardises the measured values of every class again: class[i] < 0 keeps its value.
void StandardizeWithin(std::vector<float>& z, const std::vector<int32_t>& cls, int32_t classes, bool saveMean) {
    std::vector<Moments> m(static_cast<size_t>(classes));
    // Keeps the last measured value of each class, used as the mean of a class of one.
    std::vector<float> single(static_cast<size_t>(classes), 0.0f);
    for (size_t i = 0; i < z.size(); ++i)
        if (cls[i] >= 0 && !IsMissing(z[i])) {
            m[static_cast<size_t>(cls[i])].Add(z[i]);
            single[static_cast<size_t>(cls[i])] = z[i];
        }
    std::vector<double> mean(static_cast<size_t>(classes), 0.0), sd(static_cast<size_t>(classes), 0.0);
    for (size_t g = 0; g < m.size(); ++g) {
        if (m[g].n > 1) {
            const double c = m[g].n;
            // The max with 0 keeps rounding from giving the square root a negative argument.
            sd[g] = std::sqrt(std::max(0.0, (m[g].squares - m[g].sum * m[g].sum / c) / c));
            mean[g] = m[g].sum / c;
        } else if (m[g].n == 1) {
            mean[g] = single[g];  // a group of one is only centred
        }
    }
    for (size_t i = 0; i < z.size(); ++i) {
        if (cls[i] < 0 || IsMissing(z[i])) continue;
        const auto g = static_cast<size_t>(cls[i]);
        double v = z[i] - mean[g];
        // A near-zero sd only centres. Global z-values 1 and 3 in one class (mean 2, sd 1) become
        // -1 and 1, or 1 and 3 again when saveMean adds the mean back.
        if (m[g].n > 1 && sd[g] > 1e-20) v /= sd[g];
        if (saveMean) v += mean[g];
        z[i] = static_cast<float>(v);
    }
}

}  // namespace

StandardizeStatus StandardizeValues(std::vector<float>& values, const std::vector<int32_t>& groups,
                                    const std::vector<int32_t>& sexes, bool sexSensitive, bool saveGroupMean) {
    Moments all;
    for (float v : values)
        if (!IsMissing(v)) all.Add(v);
    // On kTooFew or kZeroVariance the caller's values are left untouched; they are replaced only
    // on success.
    if (all.n < 2) return StandardizeStatus::kTooFew;
    const double n = all.n;
    const double sd = std::sqrt(std::max(0.0, (all.squares - all.sum * all.sum / n) / n));
    const double mean = all.sum / n;
    if (sd < 1e-20) return StandardizeStatus::kZeroVariance;
    std::vector<float> z = values;
    // Values 2, 4, 6 have mean 4 and sd √(8/3) ≈ 1.633, giving about -1.22, 0 and 1.22.
    for (float& v : z)
        if (!IsMissing(v)) v = static_cast<float>((v - mean) / sd);

    const size_t rows = z.size();
    auto sexOf = [&](size_t i) { return i < sexes.size() ? sexes[i] : 0; };
    if (!groups.empty()) {
        // Group indices in order of first appearance; with the sexes, two classes a group.
        std::vector<int32_t> distinct;
        std::vector<int32_t> cls(rows, -1);
        for (size_t i = 0; i < rows; ++i) {
            // Rows past the groups vector take kMissingInt, which forms a class like any other
            // code.
            const int32_t code = i < groups.size() ? groups[i] : kMissingInt;
            auto it = std::find(distinct.begin(), distinct.end(), code);
            // g is taken before the push, so a new code gets the index distinct.size() had before
            // it.
            const auto g = static_cast<int32_t>(it - distinct.begin());
            if (it == distinct.end()) distinct.push_back(code);
            // Sex-sensitive classes are 2g for sex 1 and 2g + 1 for sex 2; group index 1 with sex
            // 2 gives class 3. Other sex codes stay at -1 and keep their global z-value.
            if (!sexSensitive)
                cls[i] = g;
            else if (sexOf(i) == 1 || sexOf(i) == 2)
                cls[i] = 2 * g + sexOf(i) - 1;
        }
        const auto classes = static_cast<int32_t>(distinct.size()) * (sexSensitive ? 2 : 1);
        StandardizeWithin(z, cls, classes, saveGroupMean);
    } else if (sexSensitive) {
        std::vector<int32_t> cls(rows, -1);
        for (size_t i = 0; i < rows; ++i)
            if (sexOf(i) == 1 || sexOf(i) == 2) cls[i] = sexOf(i) - 1;
        StandardizeWithin(z, cls, 2, saveGroupMean);
    }
    values = std::move(z);
    return StandardizeStatus::kOk;
}

std::string StandardizedOriginText(const TraitChar& trait, const StandardizeOptions& options) {
    std::string text = "Standardized " + trait.m_strName;
    if (options.group != nullptr) text += "\r\nGrouping " + options.group->m_strName;
    if (options.sexSensitive) text += " sex sensitive";
    if (options.saveGroupMean) text += "\r\nGroup Mean Saved";
    return text;
}

int32_t CountGroupCodes(const CVesku1Doc& doc, const TraitChar& group) {
    // A coded trait counts its phenotype codes plus one. Otherwise the distinct values of its
    // column are counted, a missing value being one value among them.
    if (group.IsCoded()) return (group.Phenotypes ? group.Phenotypes->m_nCount : 0) + 1;
    const std::vector<int32_t> codes = GroupCodes(doc, group);
    return static_cast<int32_t>(std::set<int32_t>(codes.begin(), codes.end()).size());
}

int32_t AddStandardizedTrait(CVesku1Doc& doc, const TraitChar& trait, const StandardizeOptions& options,
                             const std::string& name) {
    std::vector<float> values = NumericValues(doc, trait);
    std::vector<int32_t> groups;
    if (options.group != nullptr) groups = GroupCodes(doc, *options.group);
    std::vector<int32_t> sexes;
    if (options.sexSensitive) {
        if (CWorkArrays* wa = doc.Work_Array.get()) {
            // iProbStat, filled by LoadProbStat, is cut to the number of value rows.
            wa->LoadProbStat(doc);
            sexes.assign(wa->iProbStat.begin(), wa->iProbStat.begin() + std::min<size_t>(wa->iProbStat.size(), values.size()));
        } else {
            // Without work arrays the sexes come from the individual list in its order.
            for (const auto& ind : doc.indList) sexes.push_back(ind->GetSex());
        }
    }
    switch (StandardizeValues(values, groups, sexes, options.sexSensitive, options.saveGroupMean)) {
        case StandardizeStatus::kTooFew:
            // Both failures show a message and return -1 before any trait is added.
            MessageBox("Insufficient measured individuals for trait <" + trait.m_strName + ">!", std::string(), MB_OK);
            return -1;
        case StandardizeStatus::kZeroVariance:
            MessageBox("Zero variance for trait <" + trait.m_strName + ">!", std::string(), MB_OK);
            return -1;
        case StandardizeStatus::kOk: break;
    }
    const int32_t slot = doc.AddRealTrait(name, kOriginStandardized, "Standardized " + trait.m_strName,
                                          StandardizedOriginText(trait, options));
    if (slot < 0) return -1;
    float* column = doc.pxmas[static_cast<size_t>(slot)].get();
    std::copy(values.begin(), values.end(), column);
    doc.UpdateAllViews(nullptr);
    return slot;
}

}  // namespace orv
