// The traits of a multi-trait variance-component model (the principal phenotype, the
// triangle matrix) as the library reads them: one block of N floats a trait, trait after
// trait, each value standardised by the trait's mean and standard deviation over the
// sample's pedigrees, 1e8 where the individual is not measured.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;

struct TraitMatrix {
    std::vector<float> values;       // traits x N
    std::vector<std::string> names;  // in the order of the blocks
};

// The values of trait key as floats, one per individual (an integer 99999999, or a trait that
// is not an integer or real column, gives 1e8). Empty when the trait does not exist.
std::vector<float> TraitColumn(const CVesku1Doc& doc, int32_t key);

// Builds the matrix of the traits keys. The mean and variance of each come from the pedigree
// statistics kernel over the document's pedigrees (the document's work arrays are published
// to it first). A trait with fewer than two measured values, or without variance, cannot be
// standardised: the result is the refusal naming it ("Insufficient measured individuals for
// trait <T>!", "Zero variance for trait <T>!"), and out is left partly filled.
std::optional<std::string> BuildTraitMatrix(CVesku1Doc& doc, const std::vector<int32_t>& keys, TraitMatrix& out);

// The correlations of the traits' values over the individuals measured in both (Pearson's;
// the diagonal 1), checked as the triangle matrix needs them:
// a pair beyond 0.999 (the last such pair named), else a determinant below 1e-6. Nothing when
// the traits may be used together. k blocks of n values.
std::optional<std::string> CheckTraitCorrelations(const TraitMatrix& m, size_t n);

}  // namespace orv
