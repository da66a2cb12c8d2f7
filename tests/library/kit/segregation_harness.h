// A run state for the segregation routines' tests: registers a sample's arrays
// and a 60-slot parameter set the way the setters do, prepares the run vectors,
// and selects pedigrees for the peeling routines.
#pragma once

#include <vector>

#include "library/interface/runstate.h"
#include "library/segregation/segr_model.h"
#include "tests/library/kit/setter_run.h"
#include "tests/library/kit/simulate_sample.h"

namespace segharness {

struct Harness : kit::ParameterArrays {
    segsim::WorkArrays w;

    explicit Harness(const std::vector<segsim::Pedigree>& peds) : w(segsim::BuildWorkArrays(peds)) {
        vesku::rs = vesku::RunState{};
        vesku::segr = vesku::SegrModelState{};
        for (int k = 0; k < 60; ++k) {
            upper[k] = 1e9;
            lower[k] = -1e9;
            fixed[k] = ' ';
            links[k] = -1;
            steps[k] = 0.01;
        }
        // A Hardy-Weinberg model with p = 0.4, means 0, 1, 2 and unit variances.
        values[0] = 0.4;
        values[2] = 0.0;
        values[3] = 1.0;
        values[4] = 2.0;
        values[5] = 0.0;
        values[6] = 1.0;
        values[7] = 2.0;
        values[8] = values[9] = values[10] = 1.0;
        values[27] = 1.0;
        values[28] = 0.5;
        values[29] = 0.0;
        kit::RegisterArrays(w, nullptr, nullptr);
        kit::RegisterParameters(Set());
        vesku::rs.probandCodes = w.iProbStat.data() + w.N;
        vesku::PrepareRun(w.P, w.N);
    }
    ~Harness() { vesku::FreeRunVectors(); }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Selects pedigree k, fills its genotype weights and runs a convolution.
    double Run(int k, double (*convolution)()) {
        vesku::SelectPedigree(k);
        vesku::FillGenotypeWeights();
        return convolution();
    }
    double Peel(int k) {
        vesku::SelectPedigree(k);
        return vesku::PeelPedigree();
    }
};

}  // namespace segharness
