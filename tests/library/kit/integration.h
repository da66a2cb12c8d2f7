// Test kit: the integration corrections AMF_Int and AMF_Net of a pedigree,
// written as a direct sum over the points of the members integrated over (the
// members without a value and with a proband code below 2, at most three).
// For every combination of points, with the points put in as those members'
// values,
//   v = log L(full data) - log L(proband-masked data)
//       + log of the interval shares (AMF_Int) or log L(the points alone) (AMF_Net),
// and the pedigree's term is the log of the mean of exp(v) over the
// combinations. Each likelihood is a callback on the first trait's values, so
// the one-trait and the two-trait brute force serve alike; each is the density
// of its own measured set (its own residual correlation matrix).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "kit/sample.h"

namespace kit {

// The points of a correction: AMF_Int the three intervals' means and shares
// over the sample's measured relatives (proband code 1); AMF_Net the grid of
// 10 points on [-3, 3] per member (5 when three members are integrated over).
struct IntegrationPoints {
    bool intervals = false;  // AMF_Int
    double mean[3] = {};
    double share[3] = {};
};
IntegrationPoints AmfIntPoints(const std::vector<Pedigree>& sample);
IntegrationPoints AmfNetPoints();

// The members integrated over.
std::vector<size_t> IntegratedMembers(const Pedigree& p);

// Log-likelihood of the pedigree with these first-trait values.
using TraitLogLikelihood = std::function<double(const std::vector<float>& values)>;

// The pedigree's term; `alone` is called with only the integrated members'
// values (AMF_Net).
double IntegratedLogLikelihood(const Pedigree& p, const IntegrationPoints& points, const TraitLogLikelihood& joint,
                               const TraitLogLikelihood& alone);

}  // namespace kit
