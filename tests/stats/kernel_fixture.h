// Small pedigree structures written out by hand for the statistics kernel's tests, and an
// independent numbering of genotypes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/msgbox.h"
#include "stats/kernel.h"

namespace orv::kerneltest {

// Index of the unordered genotype (a, b) of n alleles (0-based), by walking the order
// (0,0), (0,1) .. (0,n-1), (1,1) .. rather than by a formula.
inline int32_t Genotype(int32_t a, int32_t b, int32_t n) {
    if (a > b) std::swap(a, b);
    int32_t g = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i; j < n; ++j, ++g)
            if (i == a && j == b) return g;
    return -1;
}

inline std::pair<int32_t, int32_t> Alleles(int32_t g, int32_t n) {
    for (int32_t i = 0, k = 0; i < n; ++i)
        for (int32_t j = i; j < n; ++j, ++k)
            if (k == g) return {i, j};
    return {-1, -1};
}

// A count-first list as a vector of its entries.
inline std::vector<int32_t> Entries(const int32_t* list) {
    if (list == nullptr) return {};
    return std::vector<int32_t>(list + 1, list + 1 + list[0]);
}

inline std::vector<int32_t> Sorted(std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// One pedigree's members (father, mother: 1-based member numbers, 0 = founder) and its
// nuclear-family records in peeling order (father, mother, children; the pivot is not read
// by the kernel and is written as the father).
struct Family {
    int32_t father, mother;
    std::vector<int32_t> children;
};

// A sample of single individuals followed by pedigrees, kept alive for the kernel.
struct HandSample {
    int32_t singles = 0;
    std::vector<std::pair<int32_t, std::vector<Family>>> pedigrees;  // members, families

    std::vector<int32_t> ins, icvl, ncv;
    int32_t N = 0;

    void Make() {
        const int32_t P = static_cast<int32_t>(pedigrees.size());
        ins.assign(static_cast<size_t>(P) + 2, 0);
        icvl.assign(static_cast<size_t>(P) + 2, 0);
        ncv.clear();
        ins[0] = icvl[0] = P;
        int32_t row = singles;
        for (int32_t p = 0; p < P; ++p) {
            ins[static_cast<size_t>(p) + 1] = row;
            icvl[static_cast<size_t>(p) + 1] = static_cast<int32_t>(ncv.size());
            for (size_t f = 0; f < pedigrees[static_cast<size_t>(p)].second.size(); ++f) {
                const Family& fam = pedigrees[static_cast<size_t>(p)].second[f];
                const bool last = f + 1 == pedigrees[static_cast<size_t>(p)].second.size();
                ncv.push_back(static_cast<int32_t>(fam.children.size()) + 2);
                ncv.push_back(last ? -fam.father : fam.father);
                ncv.push_back(fam.father);
                ncv.push_back(fam.mother);
                ncv.insert(ncv.end(), fam.children.begin(), fam.children.end());
            }
            row += pedigrees[static_cast<size_t>(p)].first;
        }
        ins[static_cast<size_t>(P) + 1] = row;
        icvl[static_cast<size_t>(P) + 1] = static_cast<int32_t>(ncv.size());
        N = row;
        ncv.resize(ncv.size() + 2, 0);  // the work arrays' ncv is longer than its records
    }

    void Publish() {
        PublishPedigreeStructure(this, ins.data(), icvl.data(), ncv.data(), static_cast<int32_t>(ncv.size()), N);
    }
};

// One marker of n alleles whose code k (1..G) is genotype k - 1; codes[i] per individual
// number (codes[0] = 0).
inline bool PublishCodes(const void* owner, int32_t n, std::vector<int32_t> codes, bool withTable) {
    const int32_t G = n * (n + 1) / 2;
    std::vector<std::vector<int32_t>> lists(static_cast<size_t>(G) + 1);
    for (int32_t g = 0; g < G; ++g) {
        lists[0].push_back(g);
        lists[static_cast<size_t>(g) + 1].push_back(g);
    }
    return PublishMarker(owner, lists, std::move(codes), n,
                         withTable ? BuildTransmissionTable(n) : TransmissionTable{});
}

// Releases the whole kernel around every test and records the message boxes.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override { ReleaseKernel(); }
    void TearDown() override { ReleaseKernel(); }
    MessageBoxRecorder boxes;
};

}  // namespace orv::kerneltest
