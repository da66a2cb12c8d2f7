// The transmission disequilibrium test's logic over a control map: the results of every
// level against tallies made by hand over ten trios, the thresholds, the typed thresholds,
// Auto, the transmission-status trait, Mendelian errors, another window's maximisation and
// the outside programs' P-values.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "models/tdtmodel.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "sample/import_traits.h"
#include "stats/distributions.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::segr_ids;

// Drives CTdtModel through a control map, a parameter panel and a staging object, over ten father,
// mother and child trios whose child values and transmissions are listed in kTrios. The Tdt helper
// builds the document and attaches the panel, and Init runs InitModel, InitMarker and InitTdt in
// that order. Sampling changes the genotype selector and then calls its handler. Results are read
// from model.m_rows by row and level. Tally recomputes the expected counts, means and variances by
// hand, so the chi-square, z and t P-values can be checked against the library's distribution
// functions.
constexpr float R = kMissingFloat;

// Ten trios, pedigree t: father (member 1), mother (2), child (3). Marker genotypes as
// "father x mother -> child", with the allele the heterozygous parent transmitted (T: 1 for
// allele "2", the group "a" of the default factorisation) and the child's value:
struct Trio {
    const char* father;
    const char* mother;
    const char* child;
    float x;
    int t;
};
// The child values are 1 to 10, each used once, so the sorted offspring values are 1..10. The
// value at 0-based position 10 / 2 = 5 is 6, the child that Extreme sampling leaves out.
const Trio kTrios[10] = {
    {"1/2", "1/1", "1/2", 5, 1},  {"1/2", "1/1", "1/1", 1, 0}, {"1/1", "1/2", "1/2", 7, 1},
    {"1/2", "2/2", "2/2", 6, 1},  {"1/2", "2/2", "1/2", 2, 0}, {"2/2", "1/2", "1/2", 3, 0},
    {"1/2", "1/1", "1/2", 8, 1},  {"1/1", "1/2", "1/1", 4, 0}, {"1/2", "1/1", "1/1", 9, 0},
    {"1/2", "2/2", "2/2", 10, 1},
};

// Codes 1, 2 and 3 follow the order in which MakeTrios adds the phenotypes 1/1, 1/2 and 2/2.
// Anything else maps to 0, the marker's missing code.
int32_t GenotypeCode(const std::string& g) { return g == "1/1" ? 1 : g == "1/2" ? 2 : g == "2/2" ? 3 : 0; }

// The trios, trait "Q" (children only unless parentsToo) and marker "D" of alleles 1 and 2
// (a third allele "3" when asked, for Auto).
void MakeTrios(CVesku1Doc& doc, bool parentsToo = false, bool threeAlleles = false, const Trio* trios = kTrios,
               int count = 10) {
    std::vector<float> q;
    std::vector<int32_t> d;
    for (int t = 0; t < count; ++t) {
        const std::string code = "T" + std::to_string(t + 1);
        smptest::AddPerson(doc, code, "1", "", "", 1, 1, t + 1, 1, 0, 0);
        smptest::AddPerson(doc, code, "2", "", "", 2, 1, t + 1, 2, 0, 0);
        smptest::AddPerson(doc, code, "3", "1", "2", 1, 1, t + 1, 3, 1, 2);
        smptest::AddPedigree(doc, code, 3);
        // Parents get values 100 + t and 200 + t only when parentsToo is set; otherwise only the
        // children are measured.
        q.insert(q.end(), {parentsToo ? 100.0f + t : R, parentsToo ? 200.0f + t : R, trios[t].x});
        d.insert(d.end(), {GenotypeCode(trios[t].father), GenotypeCode(trios[t].mother), GenotypeCode(trios[t].child)});
    }
    smptest::BuildStructure(doc);
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Q", q, R);
    // Trait Q has key 1 and marker D has key 2. The next free key is then set to 3, which the
    // transmission-status test reads as the new trait's key.
    TraitChar& m = smptest::AddTrait<int32_t>(doc, 2, TraitChar::kMarker, "D", d, 0);
    for (const char* g : {"1/1", "1/2", "2/2"}) m.Phenotypes->AddMember(g);
    // The extra 1/3 phenotype brings in a third allele, which Auto needs.
    if (threeAlleles) m.Phenotypes->AddMember("1/3");
    BuildMarkerLocus(&m);
    doc.m_nNextTraitKey = 3;
}

struct Tdt {
    // Both constructors build the trios, point the staging at the document and attach the panel
    // before any Init call.
    explicit Tdt(bool parentsToo = false, bool threeAlleles = false) : model(doc, staging, controls) {
        MakeTrios(doc, parentsToo, threeAlleles);
        staging.doc = &doc;
        model.AttachPanel(&panel);
    }
    Tdt(const Trio* trios, int count) : model(doc, staging, controls) {
        MakeTrios(doc, false, false, trios, count);
        staging.doc = &doc;
        model.AttachPanel(&panel);
    }
    bool Init() {
        // When InitModel fails, the marker and TDT set-up are skipped and false is returned.
        if (!model.InitModel()) return false;
        model.InitMarker();
        model.InitTdt();
        return true;
    }
    void Sampling(int s) {
        // Selection 0 is Random and 1 is Extreme. The handler is called explicitly after the
        // control is set.
        controls.SetCurSel(kGenotypes, s);
        model.OnGenotypeDistributionChanged();
    }
    // The row's number at a level (the panel's columns: value, step, upper, lower).
    double At(int row, int level) const {
        const ParamRow& r = model.m_rows[static_cast<size_t>(row)];
        return level == 0 ? r.value : level == 1 ? r.step : level == 2 ? r.upper : r.lower;
    }

    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    CTdtModel model;
    MessageBoxRecorder boxes;
};

// What a level gives, from the hand tallies: offspring chosen at thresholds L <= U (every
// one whose value is at least U or below L; "Extreme" drops the one at the median's rank,
// the value at 0-based position n/2 of the sorted values), upper group when above L.
struct Expected {
    // U and L count the upper and lower groups, and S and SS sum the values and their squares;
    // each is indexed by the transmission t.
    double U[2] = {0, 0}, L[2] = {0, 0}, S[2] = {0, 0}, SS[2] = {0, 0};
};
// For level 1 (lower 3, upper 7) the chosen values are 1, 2, 7, 8, 9 and 10. This gives L[0] = 2
// from 1 and 2, U[1] = 3 from 7, 8 and 10, and U[0] = 1 from 9.
Expected Tally(float lower, float upper, bool extreme, float medianRankValue) {
    Expected e;
    for (const Trio& t : kTrios) {
        // With lower equal to upper, as at level 0, every child is chosen. A value equal to lower
        // goes to the lower group, since only values above lower count as upper.
        if (!(t.x >= upper || t.x < lower)) continue;
        if (extreme && t.x == medianRankValue) continue;
        (t.x > lower ? e.U : e.L)[t.t] += 1;
        e.S[t.t] += t.x;
        e.SS[t.t] += double{t.x} * t.x;
    }
    return e;
}

TEST(TdtModel, EveryLevelAgainstHandTalliesForRandomAndExtreme) {
    Tdt d;
    ASSERT_TRUE(d.Init());
    // Sorted values 1..10: level 0 the value at position 5, then positions 3/7, 2/8, 1/9.
    const float lower[4] = {5, 3, 2, 1}, upper[4] = {5, 7, 8, 9};
    for (int sampling : {0, 1}) {
        SCOPED_TRACE(sampling == 0 ? "Random" : "Extreme");
        d.Sampling(sampling);
        ASSERT_TRUE(d.model.m_bPanelShown);
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE(level);
            // Rows 50 and 51 hold the upper and lower thresholds, and rows 56 to 59 hold the
            // counts U[0], U[1], L[0] and L[1].
            EXPECT_FLOAT_EQ(d.At(50, level), upper[level]);
            EXPECT_FLOAT_EQ(d.At(51, level), lower[level]);
            const Expected e = Tally(lower[level], upper[level], sampling == 1, 6.0f);
            EXPECT_EQ(d.At(56, level), e.U[0]);
            EXPECT_EQ(d.At(57, level), e.U[1]);
            EXPECT_EQ(d.At(58, level), e.L[0]);
            EXPECT_EQ(d.At(59, level), e.L[1]);
            // Rows 52 and 53 hold the group means, and rows 54 and 55 the sample variances, which
            // are missing when a group has at most one child.
            double mean[2], var[2], n[2];
            for (int a = 0; a < 2; ++a) {
                n[a] = e.U[a] + e.L[a];
                mean[a] = e.S[a] / n[a];
                var[a] = n[a] > 1 ? (e.SS[a] - e.S[a] * e.S[a] / n[a]) / (n[a] - 1) : kMissingDouble;
                EXPECT_NEAR(d.At(52 + a, level), mean[a], 1e-5);
                if (n[a] > 1)
                    EXPECT_NEAR(d.At(54 + a, level), var[a], 1e-4);
                else
                    EXPECT_TRUE(IsMissing(d.At(54 + a, level)));
            }
            // Q is the product of the four margins of the 2 x 2 table. With integer counts it is
            // either 0 or at least 1, so Q > 0.5 means no margin is empty.
            const double Q = (e.U[0] + e.U[1]) * (e.L[0] + e.L[1]) * n[0] * n[1];
            if (Q > 0.5) {
                const double N = n[0] + n[1], dd = e.L[0] * e.U[1] - e.L[1] * e.U[0];
                // Row 63 holds the chi-square P-value on one degree of freedom of N d^2 / Q, where
                // d is the cross difference L0 U1 - L1 U0.
                EXPECT_FLOAT_EQ(d.At(63, level), ChiSquarePValue(1, static_cast<float>(N * dd * dd / Q)));
                // Row 64 combines the transmission proportions of the upper and lower groups,
                // weighted by their binomial variances. It is missing when the combined variance v
                // is not above 1e-18.
                const double pU = e.U[1] / (e.U[0] + e.U[1]), vU = pU * (1 - pU) / (e.U[0] + e.U[1]);
                const double pL = e.L[1] / (e.L[0] + e.L[1]), vL = pL * (1 - pL) / (e.L[0] + e.L[1]);
                const double v = vU * vL / (vU + vL);
                if (v > 1e-18)
                    EXPECT_NEAR(d.At(64, level), ((pU * vL + (1 - pL) * vU) / (vU + vL) - 0.5) / std::sqrt(v), 1e-4);
                else
                    EXPECT_TRUE(IsMissing(d.At(64, level)));
            } else {
                EXPECT_TRUE(IsMissing(d.At(63, level)));
                EXPECT_TRUE(IsMissing(d.At(64, level)));
            }
            // Row 62 holds the Student t P-value for the difference of the two means. Its standard
            // error uses each group's variance over its size, with n0 + n1 - 2 degrees of freedom,
            // and it is missing unless both groups have at least two children.
            if (n[0] > 1 && n[1] > 1) {
                const double A = var[0] / n[0] + var[1] / n[1];
                const int df = static_cast<int>(n[0] + n[1]) - 2;
                EXPECT_FLOAT_EQ(d.At(62, level),
                                StudentTPValue(df, static_cast<float>(std::fabs((mean[1] - mean[0]) / std::sqrt(A)))));
            } else {
                EXPECT_TRUE(IsMissing(d.At(62, level)));
            }
            // The outside programs are off: their rows stay empty.
            for (int row : {60, 61, 65}) EXPECT_TRUE(IsMissing(d.At(row, level)));
        }
    }
    // The whole sweep leaves Save enabled and raises no message.
    EXPECT_TRUE(d.controls.IsEnabled(kSave));
    EXPECT_TRUE(d.boxes.Texts().empty());
}

// Level 0 uses a single position for both thresholds, and each further level moves lower and upper
// apart. Positions outside 1..n are clamped, as the cases for n = 4 and n = 1 show.
TEST(TdtModel, ThresholdPositionsClampForFewValues) {
    struct Case {
        std::vector<float> sorted;
        std::array<float, 4> lower, upper;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {5, 3, 2, 1}, {5, 7, 8, 9}},
        // n = 4: positions 2; 1/3; 0 -> 1 and 4; 0 -> 1 and 4.
        {{10, 20, 30, 40}, {20, 10, 10, 10}, {20, 30, 40, 40}},
        // n = 1: position 0 -> 1 everywhere; n - 0 = 1.
        {{7}, {7, 7, 7, 7}, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sorted.size());
        float lower[4] = {-1, -1, -1, -1}, upper[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(TdtThresholds(static_cast<int32_t>(c.sorted.size()), c.sorted.data(), lower, upper));
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(lower[j], c.lower[static_cast<size_t>(j)]) << j;
            EXPECT_EQ(upper[j], c.upper[static_cast<size_t>(j)]) << j;
        }
    }
    float lower[4] = {-1, -1, -1, -1}, upper[4] = {-1, -1, -1, -1};
    // With no values TdtThresholds returns false and leaves both arrays untouched.
    EXPECT_FALSE(TdtThresholds(0, nullptr, lower, upper));
    EXPECT_EQ(lower[0], -1);
    EXPECT_EQ(upper[3], -1);
}

TEST(TdtModel, OpeningTakesEverybodyATraitChangeOnlyTheOffspring) {
    Tdt d(true);
    ASSERT_TRUE(d.Init());
    // Opening the model takes all 30 people as trait values, parents included.
    EXPECT_EQ(d.model.m_nValues, 30);
    // Reselecting the current trait and calling the handler keeps only the 10 offspring, so the
    // thresholds return to those of the values 1..10.
    d.controls.SetCurSel(kTrait, d.controls.GetCurSel(kTrait));
    d.model.OnTraitChanged();
    EXPECT_EQ(d.model.m_nValues, 10);
    EXPECT_FLOAT_EQ(d.At(50, 0), 5);
    EXPECT_FLOAT_EQ(d.At(51, 3), 1);
}

TEST(TdtModel, TypedThresholdsLastOneUpdate) {
    Tdt d;
    ASSERT_TRUE(d.Init());
    // Thresholds typed into the panel's value column are used by the next OnDefaultParameters.
    d.panel.m_rows[50].value = 7;
    d.panel.m_rows[51].value = 3;
    d.model.OnDefaultParameters();
    EXPECT_FLOAT_EQ(d.At(50, 0), 7);
    EXPECT_FLOAT_EQ(d.At(51, 0), 3);
    // The same counts as level 1, which has these thresholds.
    for (int row = 56; row <= 59; ++row) EXPECT_EQ(d.At(row, 0), d.At(row, 1)) << row;
    // The flag is cleared after one use, so the next sampling change recomputes 5 and 5.
    EXPECT_EQ(d.model.m_bTypedThresholds, 0);
    d.Sampling(0);
    EXPECT_FLOAT_EQ(d.At(50, 0), 5);
    EXPECT_FLOAT_EQ(d.At(51, 0), 5);
}

TEST(TdtModel, AutoIsForMoreThanTwoAllelesAndSavesOneVariantEach) {
    {
        Tdt two;
        ASSERT_TRUE(two.Init());
        // With two alleles the Run control for Auto stays disabled.
        EXPECT_FALSE(two.controls.IsEnabled(kRun));
    }
    Tdt d(false, true);
    ASSERT_TRUE(d.Init());
    EXPECT_TRUE(d.controls.IsEnabled(kRun));
    std::vector<std::string> saved;
    // The save hook records the two group strings of each variant Auto saves: each allele in turn
    // against the rest.
    d.panel.m_saveHook = [&] {
        saved.push_back(d.model.m_strGroupA + "|" + d.model.m_strGroupa);
        return true;
    };
    d.model.OnAuto();
    EXPECT_EQ(saved, (std::vector<std::string>{"1 |2 3 ", "2 |1 3 ", "3 |1 2 "}));
    // Back to allele 0 against the others.
    const TraitChar& m = *d.doc.GetTrait(2);
    const int32_t a1 = m.Loci->GetLocus(0)->m_alleles.GetCode("1");
    // After Auto, the first group's first entry is allele 1's code again.
    EXPECT_EQ(GroupEntry(d.model.factorGroups, 0, 0), a1);
    EXPECT_EQ(GroupEntry(d.model.factorGroups, 1, 0), 0);
    EXPECT_EQ(d.model.m_bNoPanel, 0);
}

TEST(TdtModel, TransmissionStatusTraitCodesSampledOffspringOnly) {
    Tdt d;
    ASSERT_TRUE(d.Init());
    d.Sampling(1);  // "Extreme": the child of value 6 (the median's rank) is not sampled
    const int32_t key = d.doc.m_nNextTraitKey;
    // The new trait takes the next key. Parents stay missing, and each sampled child is coded 2 -
    // t: 1 when allele 2 was transmitted, 2 otherwise.
    d.model.OnAddTransmissionStatus();
    const TraitChar* status = d.doc.GetTrait(key);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->m_strName, "Status" + std::to_string(key));
    EXPECT_EQ(status->m_strDescription, "Transmition status \r\nTrait Q\r\nSampling Extreme\r\nMarker D");
    EXPECT_EQ(status->m_nOriginKind, 8);
    const int32_t* codes = d.doc.pmas[static_cast<size_t>(status->m_nSlot)].get();
    for (int t = 0; t < 10; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(codes[3 * t], kMissingInt);
        EXPECT_EQ(codes[3 * t + 1], kMissingInt);
        const int32_t expected = kTrios[t].x == 6.0f ? kMissingInt : 2 - kTrios[t].t;
        EXPECT_EQ(codes[3 * t + 2], expected);
    }
    // The model holds no pointer to the new column afterwards.
    EXPECT_EQ(d.model.m_pStatusColumn, nullptr);
}

// Every integer column in use: the store says so, no trait is made and nothing is written.
TEST(TdtModel, TransmissionStatusWithoutAFreeIntegerColumn) {
    Tdt d;
    ASSERT_TRUE(d.Init());
    // Each empty integer column gets a buffer of m_nIndividuals + 1 entries, so no column is left
    // free.
    for (int32_t s = 0; s < kMaxTraitColumns; ++s)
        if (d.doc.pmas[static_cast<size_t>(s)] == nullptr)
            d.doc.pmas[static_cast<size_t>(s)] = std::make_unique<int32_t[]>(static_cast<size_t>(d.doc.m_nIndividuals) + 1);
    const size_t traits = d.doc.traitList.size();
    const int32_t key = d.doc.m_nNextTraitKey;
    // Messages from set-up are cleared so that only the refusal is counted.
    d.boxes.Clear();
    d.model.OnAddTransmissionStatus();
    EXPECT_EQ(d.boxes.Texts(), std::vector<std::string>{CVesku1Doc::kMsgNoIntColumn});
    // The trait list and the next key are unchanged.
    EXPECT_EQ(d.doc.traitList.size(), traits);
    EXPECT_EQ(d.doc.m_nNextTraitKey, key);
    EXPECT_EQ(d.model.m_pStatusColumn, nullptr);
}

TEST(TdtModel, MendelianErrorsHideThePanel) {
    Trio bad[10];
    std::copy(std::begin(kTrios), std::end(kTrios), bad);
    // Trio 2 becomes 1/1 x 1/1 -> 2/2, which no transmission explains.
    bad[1] = {"1/1", "1/1", "2/2", 1, 0};
    Tdt d(bad, 10);
    // IDNO is the answer given to the message box the check raises.
    d.boxes.Answer(IDNO);
    ASSERT_TRUE(d.Init());
    EXPECT_FALSE(d.model.m_bPanelShown);
    EXPECT_FALSE(d.controls.IsEnabled(kSave));
    EXPECT_EQ(d.model.checkFailed, 1);
}

TEST(TdtModel, AnotherWindowsMaximisationRefusesTheUpdate) {
    Tdt d;
    ASSERT_TRUE(d.Init());
    const double before = d.At(56, 0);
    // g_bMaximizing is global; it is set only around this one change and cleared before any check,
    // so later tests see 0.
    g_bMaximizing = 1;
    d.Sampling(1);
    g_bMaximizing = 0;
    EXPECT_EQ(d.boxes.Texts(), std::vector<std::string>{kMsgMaximizationRunning});
    // Row 56 keeps its level-0 count from before the refused update.
    EXPECT_EQ(d.At(56, 0), before);
}

TEST(TdtModel, OutsideProgramsFillTheFirstLevelOnly) {
    Tdt d;
    ASSERT_TRUE(d.Init());
    int fbatRuns = 0;
    // Both program hooks are replaced by lambdas, and fbatRuns counts how often FBAT is called.
    d.model.m_programs.fbat = [&](const int32_t*, const float*, double* s, double* p) {
        ++fbatRuns;
        *s = 3.0;
        *p = 0.0125;
    };
    d.model.m_programs.qtdt = [&](const int32_t*, const float*, double* plain, double* cp) {
        *plain = 0.5;
        *cp = 0.25;
    };
    // The enable flags are global and are set only around one sampling change.
    g_bFbatEnabled = 1;
    g_bQtdtEnabled = 1;
    d.Sampling(0);
    g_bFbatEnabled = 0;
    g_bQtdtEnabled = 0;
    // Each program runs once, for level 0 only. Row 65 takes FBAT's P, row 60 the QTDT -cp value
    // and row 61 the plain one, and the settings note that both ran.
    EXPECT_EQ(fbatRuns, 1);
    EXPECT_FLOAT_EQ(d.At(65, 0), 0.0125f);
    EXPECT_FLOAT_EQ(d.At(60, 0), 0.25f);
    EXPECT_FLOAT_EQ(d.At(61, 0), 0.5f);
    EXPECT_EQ(d.model.m_settings.Tdt().fbat, 1);
    EXPECT_EQ(d.model.m_settings.Tdt().qtdt, 1);
    for (int level = 1; level < 4; ++level)
        for (int row : {60, 61, 65}) EXPECT_TRUE(IsMissing(d.At(row, level)));
    // With the flags off again no program runs, row 65 is missing and the FBAT setting goes back
    // to 0.
    d.Sampling(0);
    EXPECT_EQ(fbatRuns, 1);
    EXPECT_TRUE(IsMissing(d.At(65, 0)));
    EXPECT_EQ(d.model.m_settings.Tdt().fbat, 0);
}

}  // namespace
