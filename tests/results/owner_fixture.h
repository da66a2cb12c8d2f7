// A model that asks to save, as Save in Table reads it: settings, names, and a description
// over arrays of its own; the multi-model runs' blocks and prepared variants are set by
// the test.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "results/archtables.h"
#include "results/savetable.h"

namespace orv::archtest {

// A test double of ISaveTableOwner whose public fields stand for the model that Save in Table
// reads; each override returns the matching field as it stands, so a test sets fields before
// making the dialog. Describe records every name it is asked for and hands back a ModelDescription
// whose pointers lead into this object's own arrays, so a description is valid only while this
// owner lives and shows any later change to those arrays. The three bivariate variants can be
// taken once, and only when all three are set.
class FakeOwner : public ISaveTableOwner {
public:
    int kind = kSegregation;
    ModelSettings settings;
    ModelSettings secondPane;
    bool hasSecondPane = false;
    std::string trait = "Height";
    std::string covariate = "Age";
    bool autoSave = false;
    float lnL = -10.5f;
    std::vector<std::string> described;  // names asked for
    // HasBivariateVariants needs all three slots filled; taking them moves each out, leaving every
    // slot null afterwards.
    std::array<std::unique_ptr<Arch_column>, 3> bivariate;
    std::vector<float> block;
    std::vector<float> phenotype;
    std::string parameterText = "Parameters:\r\nh2 = 0.5";
    // The description's arrays.
    std::array<double, 30> values{}, steps{}, upper{}, lower{};
    std::array<char, 30> marks{};
    std::array<int32_t, 60> links{}, estimate{};
    std::array<int32_t, 30> estimateCopy{};
    std::array<double, 60> values60{}, steps60{}, upper60{}, lower60{};
    std::array<int32_t, 60> flags60{};
    std::array<double, 60> errors{};
    // A packed triangle for 60 parameters with its diagonal: 60 * 61 / 2 = 1830 entries, all 0.5
    // after construction.
    std::array<double, 60 * 61 / 2> correlations{};
    std::array<ParamRow, kParamRows> rows{};
    ::CovariateStats covariates{};
    int32_t nStdErrors = 30;
    int32_t nParams60 = 60;

    FakeOwner() {
        settings.Clear(0);
        secondPane.Clear(11);
        links.fill(-1);
        estimate.fill(1);
        // Distinct worked values: error of slot 0 is 0.01, of slot 59 is 0.6; values run 0.5, 1.5,
        // up to 29.5.
        for (int i = 0; i < 60; ++i) errors[static_cast<size_t>(i)] = 0.01 * (i + 1);
        for (size_t k = 0; k < correlations.size(); ++k) correlations[k] = 0.5;
        for (int i = 0; i < 30; ++i) values[static_cast<size_t>(i)] = i + 0.5;
    }

    int OwnerKind() const override { return kind; }
    const ModelSettings& Settings() const override { return settings; }
    std::string TraitName() const override { return trait; }
    std::string CovariateText() const override { return covariate; }
    // Null unless a test turns the second pane on.
    const ModelSettings* SecondPaneSettings() const override { return hasSecondPane ? &secondPane : nullptr; }
    bool AutoSaveRequested() const override { return autoSave; }
    // No arrays are copied: a test that edits links or flags60 after this call changes what the
    // description reads.
    std::unique_ptr<ModelDescription> Describe(const std::string& name) override {
        described.push_back(name);
        auto d = std::make_unique<ModelDescription>();
        d->name = name;
        d->values = values.data();
        d->steps = steps.data();
        d->upper = upper.data();
        d->lower = lower.data();
        d->marks = marks.data();
        d->links = links.data();
        d->estimate = estimate.data();
        d->estimateCopy = estimateCopy.data();
        d->lnL = lnL;
        d->settings = &settings;
        d->covariates = &covariates;
        d->nStdErrors = nStdErrors;
        d->stdErrors = errors.data();
        d->correlations = correlations.data();
        d->nParams60 = nParams60;
        d->values60 = values60.data();
        d->steps60 = steps60.data();
        d->upper60 = upper60.data();
        d->lower60 = lower60.data();
        d->linkFlags = flags60.data();
        d->rows = rows.data();
        return d;
    }
    bool HasBivariateVariants() const override { return bivariate[0] && bivariate[1] && bivariate[2]; }
    std::array<std::unique_ptr<Arch_column>, 3> TakeBivariateVariants() override {
        // With any slot empty nothing moves, so the variants that were set stay with this owner.
        if (!HasBivariateVariants()) return {};
        return std::move(bivariate);
    }
    const ParamRow* Rows() const override { return rows.data(); }
    std::vector<float> ResultBlock() const override { return block; }
    std::string ParameterText() override { return parameterText; }
    std::vector<float> DesignedPhenotype() const override { return phenotype; }
};

}  // namespace orv::archtest
