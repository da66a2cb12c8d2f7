// The sample and the computing library together: the work arrays that the sample document
// builds (from the bundled example file, and from random pedigrees through its own pedigree
// build) are handed to the library's setters as the optimiser hands them, and what the
// library computes on them is checked against a likelihood enumerated from the document's
// own lists (individuals, parent links, sexes, proband codes, trait column), which never
// go through the work arrays or the peeling.
#include <gtest/gtest.h>

#include <type_traits>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "library/interface/family_record.h"
#include "library/interface/vesku_dll.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "kit/oracle.h"
#include "kit/sample.h"
#include "kit/run.h"
#include "tests/sample/smp_fixture.h"
#include "tests/common/test_files.h"

// The document's relative-pair lists go to the library's variance-component exports as they
// are: the sample fills the library's own record, whose packed kind word holds the two
// distances, the shared count and a zero byte.
static_assert(std::is_same_v<orv::RelativePair, ::RelativePair>);
static_assert(sizeof(::RelativePair) == 16);
static_assert(offsetof(::RelativePair, kind) == 8);
static_assert(offsetof(::RelativePair, coefficient) == 12);

namespace {

// One major-gene model on the Height scale (cm): A1 frequency, genotype means of males (or
// both sexes), of females, and genotype variances.
constexpr double kFreqA1 = 0.4;
constexpr double kMaleMean[3] = {160.0, 170.0, 181.0};
constexpr double kFemaleMean[3] = {151.0, 163.0, 172.0};
constexpr double kVariance[3] = {45.0, 60.0, 80.0};

std::string ExamplePath() { return orv_test::ExampleCopy("example.smp"); }

// The analysed trait into dat and the zero covariate into tdat, as a model dialog loads them.
void LoadTraitByName(orv::CVesku1Doc& doc, const std::string& name) {
    const int32_t key = doc.FindTraitKey(name);
    ASSERT_GT(key, 0) << name;
    const orv::TraitChar* trait = doc.GetTrait(key);
    doc.Work_Array->LoadTrait(doc, trait->m_nSlot, trait->m_nType, 0);
    doc.Work_Array->LoadCovariate(doc, -1, 0);
}

int32_t RealSlot(const orv::CVesku1Doc& doc, const std::string& name) {
    return doc.GetTrait(doc.FindTraitKey(name))->m_nSlot;
}

// The work arrays copied into the library tests' sample type, for their layout check.
kit::Sample Copy(const orv::CWorkArrays& wa) {
    kit::Sample s;
    s.P = wa.m_nPedigrees;
    s.N = wa.m_nIndividuals;
    const size_t frame = static_cast<size_t>(s.P) + 2, n = static_cast<size_t>(s.N);
    s.ins.assign(wa.ins.begin(), wa.ins.begin() + frame);
    s.ips.assign(wa.ips.begin(), wa.ips.begin() + frame);
    s.icvl.assign(wa.icvl.begin(), wa.icvl.begin() + frame);
    s.ncv.assign(wa.ncv.begin(), wa.ncv.begin() + wa.icvl[s.P + 1]);
    s.mmm.assign(wa.mmm.begin(), wa.mmm.begin() + n);
    s.luk.assign(wa.luk.begin(), wa.luk.begin() + s.P);
    s.dat.assign(wa.dat.begin(), wa.dat.begin() + 2 * n);
    s.tdat.assign(wa.tdat.begin(), wa.tdat.begin() + 2 * n);
    s.iProbStat.assign(wa.iProbStat.begin(), wa.iProbStat.begin() + 2 * n);
    return s;
}

// What the library reads of the work arrays beyond the record invariants, against the
// document's lists: pedigree k's rows are its members in order; the founder marks are the
// members without parents; every child of a record has the record's parents as its
// father and mother, and every non-founder is a child of exactly one record; the first
// parent carries the male and the second the female sex code; the mask follows the
// excluded flags.
void ExpectWorkArraysFollowTheDocument(const orv::CVesku1Doc& doc) {
    const orv::CWorkArrays& wa = *doc.Work_Array;
    const int32_t n = wa.m_nIndividuals;
    for (int32_t k = 0; k < wa.m_nPedigrees; ++k) {
        SCOPED_TRACE("pedigree " + std::to_string(k));
        const int32_t first = wa.ins[k + 1], size = wa.ins[k + 2] - first;
        EXPECT_EQ(wa.luk[k], doc.sampleList[static_cast<size_t>(k)]->IsExcluded() != 0 ? 1 : 0);
        std::vector<int> asChild(static_cast<size_t>(size) + 1, 0);
        for (int32_t pos = wa.icvl[k + 1]; pos < wa.icvl[k + 2];) {
            const vesku::NuclearFamilyRecord rec{wa.ncv.data() + pos};  // read as the library reads it
            EXPECT_EQ(wa.iProbStat[first + rec.firstParent() - 1], 1) << "first parent " << rec.firstParent();
            EXPECT_EQ(wa.iProbStat[first + rec.secondParent() - 1], 2) << "second parent " << rec.secondParent();
            for (int32_t c = 0; c < rec.childCount(); ++c) {
                const orv::CObInd& child = *doc.indList[static_cast<size_t>(first + rec.child(c) - 1)];
                EXPECT_EQ(child.GetFatherNumber(), rec.firstParent()) << "child " << rec.child(c);
                EXPECT_EQ(child.GetMotherNumber(), rec.secondParent()) << "child " << rec.child(c);
                ++asChild[static_cast<size_t>(rec.child(c))];
            }
            pos += rec.length();
        }
        for (int32_t m = 1; m <= size; ++m) {
            const orv::CObInd& ind = *doc.indList[static_cast<size_t>(first + m - 1)];
            ASSERT_EQ(ind.GetPedigreeNumber(), k + 1) << "member " << m;
            ASSERT_EQ(ind.GetMemberNumber(), m);
            const bool founder = ind.GetFatherNumber() == 0 && ind.GetMotherNumber() == 0;
            EXPECT_EQ(wa.mmm[first + m - 1] > 0, founder) << "member " << m;
            EXPECT_EQ(asChild[static_cast<size_t>(m)], founder ? 0 : 1) << "member " << m;
            EXPECT_EQ(wa.iProbStat[first + m - 1], ind.GetSex()) << "member " << m;
            EXPECT_EQ(wa.iProbStat[n + first + m - 1], ind.GetProband()) << "member " << m;
        }
    }
}

// ---- Runs through the setter exports

struct ModelCase {
    const char* name;
    int32_t sexEffect;
    int32_t ascertainment;  // 0 None, 1 AMF (full data less the data without probands' values)
};

const ModelCase kModels[] = {
    {"OneMeanPerGenotype", 0, 0},
    {"SexSpecificMeans", 1, 0},
    {"AmfDropsProbandValues", 0, 1},
};

ModelSettings Settings(const ModelCase& c) {
    ModelSettings m{};
    std::snprintf(m.name, sizeof m.name, "%s", "Segregation");
    m.covariateMatrix = 0;
    m.ascertainment = c.ascertainment;
    m.genotypeDistribution = 0;  // Hardy-Weinberg
    m.assortativeMating = 0;
    m.sexEffect = c.sexEffect;
    m.covariateTypeMale = m.covariateTypeFemale = 0;
    m.transmissionCode = 0;  // Mendelian
    m.modelCode = 0;
    m.modelRows = 0;
    m.modelOption1 = m.modelOption2 = m.modelOption3 = m.modelOption4 = 0;
    return m;
}

// The model above with no residual correlation and nothing estimated.
void SetModel(kit::ParameterArrays& p, const ModelCase& c) {
    for (int k = 0; k < 60; ++k) {
        p.fixed[k] = ' ';
        p.links[k] = -1;
        p.flags[k] = 0;
    }
    for (int k = 0; k < 30; ++k) {
        p.values[k] = 0.0;
        p.steps[k] = 0.1;
        p.lower[k] = -1e6;
        p.upper[k] = 1e6;
    }
    p.values[0] = kFreqA1;
    for (int g = 0; g < 3; ++g) {
        p.values[2 + g] = kMaleMean[g];
        p.values[5 + g] = c.sexEffect != 0 ? kFemaleMean[g] : kMaleMean[g];
        p.values[8 + g] = kVariance[g];
    }
    p.values[27] = 1.0;
    p.values[28] = 0.5;
    p.values[29] = 0.0;
}

// getBuf16, getOptpar, getModel, getCovpar, getFilename_output, in the optimiser's order,
// on the sample's own arrays; mask stands in for the sample's pedigree mask.
void Register(orv::CWorkArrays& wa, int32_t* mask, kit::ParameterArrays& p, const ModelSettings& model) {
    static VarianceDecomposition decomposition{};
    getBuf16(wa.ins.data(), wa.dat.data(), wa.ips.data(), wa.icvl.data(), wa.ncv.data(), wa.mmm.data(), wa.tdat.data(),
             wa.iProbStat.data(), mask, orv::kMissingFloat,
             nullptr, &decomposition);
    kit::RegisterParameters(p.Set());
    getModel(&model);
    float centring[3][2] = {};
    float distribution[100] = {};
    distribution[0] = 1.0f;  // no covariate: every value is 0
    getCovpar(0.0f, 0.0f, 0.0f, 0.0f, &centring[0][0], distribution);
    const std::string folder = orv::GetTempFolder();
    getFilename_output(folder.c_str());
}

// The library's log-likelihood at the registered values: a tamsel run with nothing to
// estimate evaluates its start point and returns.
double LibraryLnL(orv::CWorkArrays& wa, int32_t* mask, kit::ParameterArrays& p, const ModelCase& c) {
    for (int k = 0; k < 60; ++k) p.flags[k] = 0;
    const ModelSettings model = Settings(c);
    Register(wa, mask, p, model);
    int32_t status = 0;
    double lnL = 12345.0;
    const int32_t code = tamsel(wa.m_nPedigrees, wa.m_nIndividuals, 30, 400, 0, nullptr, nullptr, 0, 0, 0, 0, 0,
                                &status, &lnL);
    EXPECT_EQ(code, 0);
    return lnL;
}

// The log-likelihood of pedigree k (0-based) summed over every genotype assignment of its
// members, from the document's individual list and trait column alone; with dropProbands
// the values of members whose proband code is 2 or more count as missing.
double EnumeratedLnL(const orv::CVesku1Doc& doc, int32_t slot, int32_t k, const ModelCase& c, bool dropProbands) {
    kit::Pedigree ped;
    std::vector<float> y;
    std::vector<int32_t> sex;
    for (size_t row = 0; row < doc.indList.size(); ++row) {
        const orv::CObInd& ind = *doc.indList[row];
        if (ind.GetPedigreeNumber() != k + 1) continue;
        kit::Member m;
        m.father = ind.GetFatherNumber();
        m.mother = ind.GetMotherNumber();
        ped.members.push_back(m);
        const float value = doc.pxmas[static_cast<size_t>(slot)][row];
        const bool missing = orv::IsMissing(value) || (dropProbands && ind.GetProband() >= 2);
        y.push_back(missing ? kit::kMissing : value);
        sex.push_back(ind.GetSex());
    }
    kit::Model gm = kit::Model::HardyWeinberg(kFreqA1, 0.0, 0.0, 0.0, 1.0);
    for (int g = 0; g < 3; ++g) gm.sd[g] = std::sqrt(kVariance[g]);
    gm.memberMean = [&](int i, int g) {
        return c.sexEffect != 0 && sex[static_cast<size_t>(i)] == 2 ? kFemaleMean[g] : kMaleMean[g];
    };
    return kit::LogLikelihood(ped, y, gm);
}

// For every model case and each listed pedigree: the library's log-likelihood of that
// pedigree alone (every other one masked) equals the enumerated one.
void ExpectLibraryMatchesEnumeration(orv::CVesku1Doc& doc, int32_t slot, const std::vector<int32_t>& pedigrees) {
    orv::CWorkArrays& wa = *doc.Work_Array;
    for (const ModelCase& c : kModels) {
        for (int32_t k : pedigrees) {
            SCOPED_TRACE(std::string(c.name) + ", pedigree " + doc.sampleList[static_cast<size_t>(k)]->GetCode());
            std::vector<int32_t> mask(static_cast<size_t>(wa.m_nPedigrees), 1);
            mask[static_cast<size_t>(k)] = 0;
            kit::ParameterArrays p;
            SetModel(p, c);
            const double lnL = LibraryLnL(wa, mask.data(), p, c);
            double expected = EnumeratedLnL(doc, slot, k, c, false);
            if (c.ascertainment == 1) expected -= EnumeratedLnL(doc, slot, k, c, true);
            EXPECT_NEAR(lnL, expected, 1e-9 * std::fabs(expected));
        }
    }
}

class SampleToLibrary : public ::testing::Test {
protected:
    orv::MessageBoxRecorder boxes;
    orv::CVesku1Doc doc;

    void OpenExample() {
        ASSERT_TRUE(doc.OnOpenDocument(ExamplePath())) << ExamplePath();
        ASSERT_TRUE(doc.Work_Array);
        ASSERT_NO_FATAL_FAILURE(LoadTraitByName(doc, "Height"));
    }
};

TEST_F(SampleToLibrary, ExampleWorkArraysHoldWhatTheLibraryReads) {
    ASSERT_NO_FATAL_FAILURE(OpenExample());
    const orv::CWorkArrays& wa = *doc.Work_Array;
    ASSERT_EQ(wa.m_nPedigrees, 40);
    ASSERT_EQ(wa.m_nIndividuals, 324);
    EXPECT_EQ(kit::CheckSample(Copy(wa)), "");
    ExpectWorkArraysFollowTheDocument(doc);
    EXPECT_TRUE(boxes.Texts().empty());
}

// Every example pedigree of at most 9 members (two and three generations, members with
// spouses from outside), and the largest one (12 members).
TEST_F(SampleToLibrary, ExamplePedigreeLikelihoodsMatchEnumeration) {
    ASSERT_NO_FATAL_FAILURE(OpenExample());
    const orv::CWorkArrays& wa = *doc.Work_Array;
    std::vector<int32_t> pedigrees;
    int32_t largest = 0;
    for (int32_t k = 0; k < wa.m_nPedigrees; ++k) {
        const int32_t size = wa.ins[k + 2] - wa.ins[k + 1];
        if (size <= 9) pedigrees.push_back(k);
        if (size > wa.ins[largest + 2] - wa.ins[largest + 1]) largest = k;
    }
    ASSERT_GE(pedigrees.size(), 5u);
    pedigrees.push_back(largest);
    ExpectLibraryMatchesEnumeration(doc, RealSlot(doc, "Height"), pedigrees);
    EXPECT_TRUE(boxes.Texts().empty());
}

// Pedigrees without loops grown at random (parents with several families, listed in random
// order), behind two single individuals, built by the sample's own pedigree build.
TEST_F(SampleToLibrary, RandomPedigreesBuiltByTheSampleMatchEnumeration) {
    std::mt19937 rng(20261213);
    orv::smptest::AddPerson(doc, "", "S1", "", "", 2, 1, 0, 1, 0, 0);
    orv::smptest::AddPerson(doc, "", "S2", "", "", 1, 1, 0, 2, 0, 0);
    const int32_t kPedigrees = 6;
    for (int32_t k = 1; k <= kPedigrees;) {
        const std::vector<orv::smptest::Member> members = orv::smptest::RandomPedigree(rng);
        if (members.size() > 9) continue;
        const std::string code = "R" + std::to_string(k);
        auto id = [](int32_t member) { return member > 0 ? std::to_string(member) : std::string(); };
        for (size_t i = 0; i < members.size(); ++i) {
            const orv::smptest::Member& m = members[i];
            const int32_t proband = static_cast<int32_t>(rng() % 3);  // 0, 1 or 2
            orv::smptest::AddPerson(doc, code, id(static_cast<int32_t>(i) + 1), id(m.father), id(m.mother), m.sex, proband,
                               k, static_cast<int32_t>(i) + 1, m.father, m.mother);
        }
        orv::smptest::AddPedigree(doc, code, static_cast<int32_t>(members.size()));
        ++k;
    }
    ASSERT_NO_FATAL_FAILURE(orv::smptest::BuildStructure(doc));
    const int32_t slot = doc.AddRealTrait("Height", 0, "", "");
    ASSERT_GE(slot, 0);
    std::normal_distribution<double> height(170.0, 9.0);
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i)
        doc.pxmas[static_cast<size_t>(slot)][i] =
            rng() % 8 == 0 ? orv::kMissingFloat : static_cast<float>(std::round(height(rng) * 10.0) / 10.0);
    ASSERT_NO_FATAL_FAILURE(LoadTraitByName(doc, "Height"));

    const orv::CWorkArrays& wa = *doc.Work_Array;
    ASSERT_EQ(wa.m_nPedigrees, kPedigrees);
    EXPECT_EQ(wa.ins[1], 2);  // the single individuals come first
    EXPECT_EQ(kit::CheckSample(Copy(wa)), "");
    ExpectWorkArraysFollowTheDocument(doc);
    ExpectLibraryMatchesEnumeration(doc, slot, {0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(boxes.Texts().empty());
}

// The whole chain once: a mixed model of Height (major gene with parent-offspring and sib
// residual correlations) fitted by tamsel on the whole example.
TEST_F(SampleToLibrary, TamselFitsHeightOnTheWholeExample) {
    ASSERT_NO_FATAL_FAILURE(OpenExample());
    orv::CWorkArrays& wa = *doc.Work_Array;
    const ModelCase c = kModels[0];
    kit::ParameterArrays start;
    SetModel(start, c);
    for (int g = 0; g < 3; ++g) start.values[8 + g] = 60.0;
    start.values[13] = 0.1;  // parent-offspring
    start.values[14] = 0.1;  // sibs
    const double startLnL = LibraryLnL(wa, wa.luk.data(), start, c);
    ASSERT_GT(startLnL, -1e17);

    kit::ParameterArrays p = start;
    for (int k : {0, 2, 3, 4, 8, 13, 14}) p.flags[k] = 1;
    p.fixed[9] = p.fixed[10] = '*';
    p.links[9] = p.links[10] = 8;
    p.lower[0] = 0.01, p.upper[0] = 0.99, p.steps[0] = 0.05;
    for (int k = 2; k <= 4; ++k) p.lower[k] = 120.0, p.upper[k] = 220.0, p.steps[k] = 2.0;
    p.lower[8] = 1.0, p.upper[8] = 400.0, p.steps[8] = 5.0;
    for (int k : {13, 14}) p.lower[k] = -0.45, p.upper[k] = 0.45, p.steps[k] = 0.05;
    const ModelSettings model = Settings(c);
    const kit::ParameterArrays settings = p;  // the fit changes the steps
    Register(wa, wa.luk.data(), p, model);
    int32_t status = 0;
    double lnL = 0.0;
    ASSERT_EQ(tamsel(wa.m_nPedigrees, wa.m_nIndividuals, 30, 400, 0, nullptr, nullptr, 0, 0, 0, 0, 0, &status, &lnL),
              0);
    EXPECT_GE(lnL, startLnL);

    kit::ParameterArrays at = p;  // the estimates, evaluated afresh
    const double atLnL = LibraryLnL(wa, wa.luk.data(), at, c);
    EXPECT_NEAR(atLnL, lnL, 1e-9 * std::fabs(lnL));

    // The estimates are a maximum: a tenth of its starting step along any estimated
    // parameter, inside its limits, raises the log-likelihood by no more than the fit's
    // tolerance. (The start point fails this.) The variance moves with the two variances
    // linked to it.
    for (int k : {0, 2, 3, 4, 8, 13, 14}) {
        for (double sign : {-1.0, 1.0}) {
            SCOPED_TRACE("parameter " + std::to_string(k) + (sign < 0 ? " down" : " up"));
            kit::ParameterArrays moved = p;
            const double to = p.values[k] + sign * settings.steps[k] / 10.0;
            if (to < p.lower[k] || to > p.upper[k]) continue;
            moved.values[k] = to;
            if (k == 8) moved.values[9] = moved.values[10] = to;
            EXPECT_LE(LibraryLnL(wa, wa.luk.data(), moved, c), lnL + 1e-3);
        }
    }
    for (int32_t k = 0; k < wa.m_nPedigrees; ++k) EXPECT_EQ(wa.luk[k], 0) << k;
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
