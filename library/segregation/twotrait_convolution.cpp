// The two-trait forms of the pedigree convolution (bivariate and bi-cross-
// sectional segregation, model codes 5 and 8) are not built yet: until they
// are, such a pedigree cannot be computed and fails like any other.
#include "library/segregation/segr_model.h"

namespace vesku {

double TwoTraitConvolution(const SegrRun&, PedigreeCursor&) { return kConvolutionFailure; }

}  // namespace vesku
