// The model-based linkage dialog run with the computing library: on the example sample, a
// segregation model of Height staged and linked with D1M1 runs to its end and shows its
// log-likelihood, and a cancel at the first progress ends silently; on a small sample of
// nuclear families, the run's log-likelihood at its estimates equals a brute-force sum over
// every member's two-locus haplotypes made here, and no nearby recombination fraction does
// better.
#include <QWidget>
#include <array>
#include <cmath>

#include "archive/formatnumber.h"
#include "linkage_fixture.h"
#include "optim/optim.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv::link_ids;

int ItemOf(orv::CLinkageModelDlg& dlg, int id, const std::string& text) { return dlg.FindExact(id, text); }

TEST_F(LinkageEndToEnd, TheExampleLinksHeightWithD1M1AndACancelAtTheFirstProgressIsSilent) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    StageSegregation(*doc, "Height");
    TestLinkageHost* w = Open(doc);
    ASSERT_NE(w, nullptr);
    orv::CLinkageModelDlg& dlg = *w->Dialog();
    const int d1m1 = ItemOf(dlg, kMarker, "D1M1");
    ASSERT_GE(d1m1, 0);
    dlg.Choose(kMarker, d1m1);
    dlg.SendCommand(kRun);
    EXPECT_FALSE(dlg.IsEnabled(kRun));
    ASSERT_TRUE(WaitForRunEnd(dlg));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Process of Optimisation is finished"});
    const orv::COptim* optim = dlg.Panel()->m_pOptim.get();
    ASSERT_NE(optim, nullptr);
    EXPECT_TRUE(std::isfinite(optim->m_lnL));
    EXPECT_LT(optim->m_lnL, 0.0);
    EXPECT_EQ(dlg.GetControlText(kLnL), orv::FormatNumber(optim->m_lnL));
    EXPECT_TRUE(dlg.IsEnabled(kSave));
    EXPECT_TRUE(dlg.IsEnabled(kRun));
    // The estimates stay inside their bounds.
    EXPECT_GE(optim->m_values60[0], 0.0);
    EXPECT_LE(optim->m_values60[0], 0.5);
    EXPECT_EQ(orv::Spouses, nullptr);  // the marker's kernel lists went with the run

    // Again, cancelled at the first progress: no message, Run back.
    m_boxes->Clear();
    dlg.SendCommand(kRun);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !dlg.GetControlText(kLnL).empty() || !dlg.Panel()->IsRunning(); },
                                    60000));
    dlg.SendCommand(kCancel);
    ASSERT_TRUE(WaitForRunEnd(dlg));
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_TRUE(dlg.IsEnabled(kRun));
    EXPECT_TRUE(dlg.IsEnabled(kCancel));
    EXPECT_EQ(dlg.Panel()->Status(), 0);
}

// ---------------------------------------------------------------------------------------
// Three nuclear families of five, everybody measured and typed for a two-allele marker.

struct Person {
    const char* father;
    const char* mother;
    int sex;
    float value;
    int a, b;  // marker alleles 1, 2
};
constexpr int kFamilies = 3;
constexpr std::array<std::array<Person, 5>, kFamilies> kData = {{
    {{{"", "", 1, 17.0f, 1, 2}, {"", "", 2, 10.0f, 1, 1}, {"1", "2", 1, 16.5f, 1, 2}, {"1", "2", 2, 10.5f, 1, 1},
      {"1", "2", 2, 17.5f, 1, 2}}},
    {{{"", "", 1, 11.0f, 1, 1}, {"", "", 2, 15.0f, 1, 2}, {"1", "2", 1, 15.5f, 1, 2}, {"1", "2", 1, 9.5f, 1, 1},
      {"1", "2", 2, 10.0f, 1, 1}}},
    {{{"", "", 1, 14.0f, 2, 2}, {"", "", 2, 12.0f, 1, 2}, {"1", "2", 2, 16.0f, 2, 2}, {"1", "2", 1, 11.0f, 1, 2},
      {"1", "2", 1, 12.5f, 1, 2}}},
}};

void MakeSmallSample(orv::CVesku1Doc& doc) {
    using namespace orv::smptest;
    for (int f = 0; f < kFamilies; ++f) {
        const std::string ped = "F" + std::to_string(f + 1);
        for (int i = 0; i < 5; ++i) {
            const Person& p = kData[static_cast<size_t>(f)][static_cast<size_t>(i)];
            const bool child = p.father[0] != '\0';
            AddPerson(doc, ped, std::to_string(i + 1), p.father, p.mother, p.sex, 1, f + 1, i + 1, child ? 1 : 0,
                      child ? 2 : 0);
        }
        AddPedigree(doc, ped, 5);
    }
    BuildStructure(doc);
    std::vector<float> values;
    for (const auto& fam : kData)
        for (const Person& p : fam) values.push_back(p.value);
    AddTrait<float>(doc, 1, orv::TraitChar::kReal, "Y", values, orv::kMissingFloat);
    orv::TraitChar* m = doc.MakeMarkerTrait(2, "M");
    ASSERT_NE(m, nullptr);
    int32_t* column = doc.ptextmas[static_cast<size_t>(m->m_nSlot)].get();
    int row = 0;
    for (const auto& fam : kData)
        for (const Person& p : fam)
            column[row++] = m->Phenotypes->GetCode(std::to_string(p.a) + "/" + std::to_string(p.b));
}

// The model at which the brute force is taken: trait allele A1 of frequency p, genotype
// means and variances by the number of A2 alleles, marker allele 1 of frequency q, the
// recombination fraction theta; no residual correlation, Mendelian transmission, linkage
// equilibrium in the founders.
struct JointModel {
    double p = 0.5, mean[3] = {}, var[3] = {}, q = 0.5, theta = 0.5;
};

// Log-likelihood by enumeration: for each family, every ordered pair of two-locus
// haplotypes (trait allele, marker allele) of the father and of the mother, and for each
// child every pair of gametes the parents can pass (with or without a recombination).
double BruteForce(const JointModel& m) {
    // The normal density with the likelihoods' constant for 1/sqrt(2 pi): 0.3989423, to
    // seven places, as the system has always written it.
    constexpr double kDensityConstant = 0.3989423;
    auto allele = [&](int t) { return t == 0 ? m.p : 1.0 - m.p; };
    auto marker = [&](int k) { return k == 0 ? m.q : 1.0 - m.q; };
    auto density = [&](double y, int g) {
        return kDensityConstant * std::exp(-0.5 * (y - m.mean[g]) * (y - m.mean[g]) / m.var[g]) / std::sqrt(m.var[g]);
    };
    // What a member's phenotypes say of haplotypes (t1, k1), (t2, k2).
    auto fits = [&](const Person& p, int t1, int k1, int t2, int k2) {
        const bool typed = (std::min(k1, k2) == std::min(p.a, p.b) - 1) && (std::max(k1, k2) == std::max(p.a, p.b) - 1);
        return typed ? density(p.value, t1 + t2) : 0.0;
    };
    // Probability that a parent of haplotypes (t1, k1), (t2, k2) passes (t, k).
    auto gamete = [&](int t1, int k1, int t2, int k2, int t, int k) {
        double g = 0;
        g += 0.5 * (1 - m.theta) * ((t1 == t && k1 == k) + (t2 == t && k2 == k));
        g += 0.5 * m.theta * ((t1 == t && k2 == k) + (t2 == t && k1 == k));
        return g;
    };
    double lnL = 0;
    for (const auto& fam : kData) {
        double L = 0;
        for (int f = 0; f < 16; ++f) {
            const int ft1 = f & 1, fk1 = (f >> 1) & 1, ft2 = (f >> 2) & 1, fk2 = (f >> 3) & 1;
            const double pf = allele(ft1) * marker(fk1) * allele(ft2) * marker(fk2) * fits(fam[0], ft1, fk1, ft2, fk2);
            if (pf == 0) continue;
            for (int mo = 0; mo < 16; ++mo) {
                const int mt1 = mo & 1, mk1 = (mo >> 1) & 1, mt2 = (mo >> 2) & 1, mk2 = (mo >> 3) & 1;
                double w = pf * allele(mt1) * marker(mk1) * allele(mt2) * marker(mk2) * fits(fam[1], mt1, mk1, mt2, mk2);
                for (int c = 2; c < 5 && w != 0; ++c) {
                    double sum = 0;
                    for (int from = 0; from < 4; ++from)
                        for (int to = 0; to < 4; ++to) {
                            const int t = from & 1, k = from >> 1, u = to & 1, l = to >> 1;
                            sum += gamete(ft1, fk1, ft2, fk2, t, k) * gamete(mt1, mk1, mt2, mk2, u, l) *
                                   fits(fam[static_cast<size_t>(c)], t, k, u, l);
                        }
                    w *= sum;
                }
                L += w;
            }
        }
        lnL += std::log(L);
    }
    return lnL;
}

TEST_F(LinkageEndToEnd, ASmallSamplesLogLikelihoodEqualsTheBruteForceAtItsEstimates) {
    orv::CVesku1Doc doc;
    MakeSmallSample(doc);
    orv::CModelStaging staging;
    staging.doc = &doc;
    StageSegregation(doc, staging, "Y");
    QWidget frame;
    auto* dlg = new orv::CLinkageModelDlg(doc, staging);
    ASSERT_TRUE(dlg->CreateModeless(&frame));
    EXPECT_EQ(dlg->GetControlText(kMarker), "M");
    EXPECT_EQ(dlg->GetControlText(kIncludedPedigrees), "   3");
    dlg->SendCommand(kRun);
    ASSERT_TRUE(WaitForRunEnd(*dlg));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Process of Optimisation is finished"});
    const orv::COptim* o = dlg->Panel()->m_pOptim.get();
    ASSERT_NE(o, nullptr);
    // The model at the run's estimates (the segregation part held, the linkage part
    // estimated): slots of rows 0 (p), 3-5 (means) and 12-14 (variances); rows 16-18, the
    // residual correlations, are 0 in the staged model.
    JointModel m;
    m.p = o->m_values[static_cast<size_t>(orv::SlotOfRow(0))];
    for (int g = 0; g < 3; ++g) {
        m.mean[g] = o->m_values[static_cast<size_t>(orv::SlotOfRow(3 + g))];
        m.var[g] = o->m_values[static_cast<size_t>(orv::SlotOfRow(12 + g))];
    }
    for (int r : {16, 17, 18}) EXPECT_EQ(o->m_values[static_cast<size_t>(orv::SlotOfRow(r))], 0.0) << r;
    m.theta = o->m_values60[0];
    m.q = o->m_values60[3];
    const double estimated = o->m_lnL;
    EXPECT_EQ(dlg->GetControlText(kLnL), orv::FormatNumber(estimated));
    // The run found the maximum over theta and q: the brute force maximised over q by a
    // golden-section search at the run's theta, and at nearby fractions.
    auto bestOverQ = [&](double theta) {
        JointModel x = m;
        x.theta = theta;
        double lo = 0.05, hi = 0.95;
        const double r = (std::sqrt(5.0) - 1) / 2;
        for (int i = 0; i < 200; ++i) {
            const double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
            x.q = a;
            const double fa = BruteForce(x);
            x.q = b;
            const double fb = BruteForce(x);
            (fa < fb ? lo : hi) = fa < fb ? a : b;
        }
        x.q = (lo + hi) / 2;
        return BruteForce(x);
    };
    EXPECT_NEAR(estimated, bestOverQ(m.theta), 1e-7 * std::fabs(estimated));
    for (double d : {-0.05, -0.01, 0.01, 0.05}) {
        if (m.theta + d < 0 || m.theta + d > 0.5) continue;
        EXPECT_LE(bestOverQ(m.theta + d), estimated + 1e-7) << d;
    }

    // Held at a fraction of 0.1 and the estimated frequency, a second run gives the
    // log-likelihood of that point, which the brute force gives to 1e-9.
    m_boxes->Clear();
    orv::CParamTableDlg& panel = *dlg->Panel();
    panel.m_rows[50].value = 0.1;
    panel.m_rows[50].step = 0;
    panel.m_rows[53].step = 0;
    dlg->SendCommand(kRun);
    ASSERT_TRUE(WaitForRunEnd(*dlg));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Process of Optimisation is finished"});
    o = dlg->Panel()->m_pOptim.get();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_values60[0], 0.1);
    EXPECT_EQ(o->m_values60[3], m.q);
    m.theta = 0.1;
    const double expected = BruteForce(m);
    EXPECT_NEAR(o->m_lnL, expected, 1e-9 * std::fabs(expected));
    EXPECT_LT(o->m_lnL, estimated);
    delete dlg;
}

}  // namespace
