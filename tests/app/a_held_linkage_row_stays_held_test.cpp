// A linkage row marked "Fix" by a click on its symbol is held at the value it shows when the
// model runs, in the program's linkage windows with the computing library:
// - Analysis/Linkage/Markers on five small families typed for two two-allele markers: the
//   recombination fraction held at 0.5 ends at 0.5, and the run's log-likelihood equals the
//   two-point likelihood at 0.5 with the allele frequencies estimated, computed here by brute
//   force (at 0.5 the two markers are independent: the sum of the two single-marker
//   log-likelihoods, each maximised over its allele frequency by a golden-section search
//   over a sum over every member's genotypes); that is below the free fit's, and the free
//   run, after the row is released, moves the fraction;
// - the model-based window on three families typed for a trait and a marker: the marker's
//   allele frequency held at 0.3 stays 0.3 while the recombination fraction is estimated.
// The clicks go to the main window at the point of the panel's cells, as a user's do.
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <array>
#include <cmath>
#include <functional>

#include "framework/core/cmdtarget.h"
#include "framework/core/missing.h"
#include "linkage_fixture.h"
#include "models/ui/markerslinkagedlg.h"
#include "optim/optim.h"
#include "optim/runprotocol.h"
#include "res/resource.h"
#include "sample/traitchar.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv::link_ids;
using orv::CParamTable;
using orv::CParamTableDlg;
using orv::CPoint;
using orv::CRect;

constexpr const char* kFinished = "Process of Optimisation is finished";

// ---------------------------------------------------------------------------------------
// Five families typed for two markers MA and MB of alleles 1 and 2; member 1 is the father
// and member 2 the mother of the others; 0 0 is untyped. Families 1, 2, 3 and 5 have a
// parent heterozygous at both markers, whose children show few recombinations; the father
// of family 4 is untyped.

struct Member {
    int sex;
    std::array<int, 2> ma, mb;
};
using Family = std::vector<Member>;

const std::vector<Family> kFamilies = {
    {{1, {1, 2}, {1, 2}}, {2, {1, 1}, {1, 1}}, {1, {1, 1}, {1, 1}}, {2, {1, 2}, {1, 2}}, {1, {1, 2}, {1, 2}},
     {2, {1, 1}, {1, 1}}},
    {{1, {1, 1}, {2, 2}}, {2, {1, 2}, {1, 2}}, {1, {1, 2}, {2, 2}}, {2, {1, 1}, {1, 2}}, {2, {1, 2}, {2, 2}},
     {1, {1, 1}, {2, 2}}},
    {{1, {1, 2}, {1, 2}}, {2, {1, 2}, {2, 2}}, {1, {2, 2}, {2, 2}}, {2, {1, 1}, {1, 2}}, {1, {1, 2}, {1, 2}},
     {2, {1, 1}, {2, 2}}},
    {{1, {0, 0}, {0, 0}}, {2, {1, 1}, {1, 2}}, {1, {1, 2}, {1, 2}}, {2, {1, 1}, {2, 2}}, {1, {1, 2}, {2, 2}},
     {2, {1, 1}, {1, 1}}},
    {{1, {2, 2}, {1, 1}}, {2, {1, 2}, {1, 2}}, {1, {1, 2}, {1, 1}}, {2, {2, 2}, {1, 2}}, {1, {1, 2}, {1, 1}}},
};

// The single-marker log-likelihood of the families at frequency p of allele 1: for each
// family the sum, over every member's genotype (the number of allele-2 copies) that agrees
// with the member's type, of the founders' Hardy-Weinberg probabilities times each child's
// Mendelian transmission probability.
double MarkerLogLikelihood(const std::vector<Family>& families, int marker, double p) {
    const double hw[3] = {p * p, 2.0 * p * (1.0 - p), (1.0 - p) * (1.0 - p)};
    auto passes2 = [](int g) { return g / 2.0; };  // a parent of g copies passes allele 2
    auto child = [&](int g, int father, int mother) {
        const double f2 = passes2(father), m2 = passes2(mother);
        const double to[3] = {(1 - f2) * (1 - m2), f2 * (1 - m2) + (1 - f2) * m2, f2 * m2};
        return to[g];
    };
    double lnL = 0.0;
    for (const Family& fam : families) {
        const size_t n = fam.size();
        size_t combinations = 1;
        for (size_t i = 0; i < n; ++i) combinations *= 3;
        double L = 0.0;
        for (size_t c = 0; c < combinations; ++c) {
            std::vector<int> g(n);
            size_t rest = c;
            bool fits = true;
            for (size_t i = 0; i < n; ++i) {
                g[i] = static_cast<int>(rest % 3);
                rest /= 3;
                const std::array<int, 2>& type = marker == 0 ? fam[i].ma : fam[i].mb;
                if (type[0] != 0 && g[i] != (type[0] == 2) + (type[1] == 2)) fits = false;
            }
            if (!fits) continue;
            double w = hw[g[0]] * hw[g[1]];
            for (size_t i = 2; i < n; ++i) w *= child(g[i], g[0], g[1]);
            L += w;
        }
        lnL += std::log(L);
    }
    return lnL;
}

// The largest single-marker log-likelihood over the allele frequency (golden-section search;
// the function is unimodal in p here).
double MaximisedOverFrequency(int marker) {
    const double r = (std::sqrt(5.0) - 1.0) / 2.0;
    double lo = 1e-6, hi = 1.0 - 1e-6;
    for (int i = 0; i < 200; ++i) {
        const double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
        if (MarkerLogLikelihood(kFamilies, marker, a) > MarkerLogLikelihood(kFamilies, marker, b))
            hi = b;
        else
            lo = a;
    }
    return MarkerLogLikelihood(kFamilies, marker, (lo + hi) / 2.0);
}

void FillTwoMarkerSample(orv::CVesku1Doc& doc) {
    using namespace orv::smptest;
    for (size_t f = 0; f < kFamilies.size(); ++f) {
        const std::string ped = "F" + std::to_string(f + 1);
        const int32_t n = static_cast<int32_t>(kFamilies[f].size());
        for (int32_t i = 0; i < n; ++i) {
            const bool child = i >= 2;
            AddPerson(doc, ped, std::to_string(i + 1), child ? "1" : "", child ? "2" : "",
                      kFamilies[f][static_cast<size_t>(i)].sex, 1, static_cast<int32_t>(f) + 1, i + 1, child ? 1 : 0,
                      child ? 2 : 0);
        }
        AddPedigree(doc, ped, n);
    }
    BuildStructure(doc);
    for (int marker = 0; marker < 2; ++marker) {
        orv::TraitChar* m = doc.MakeMarkerTrait(2, marker == 0 ? "MA" : "MB");
        ASSERT_NE(m, nullptr);
        int32_t* column = doc.ptextmas[static_cast<size_t>(m->m_nSlot)].get();
        int row = 0;
        for (const Family& fam : kFamilies)
            for (const Member& p : fam) {
                const std::array<int, 2>& t = marker == 0 ? p.ma : p.mb;
                column[row++] = t[0] == 0 ? 0 : m->Phenotypes->GetCode(std::to_string(t[0]) + "/" + std::to_string(t[1]));
            }
    }
}

// ---------------------------------------------------------------------------------------
// Three nuclear families of five, everybody measured for a trait Y and typed for a
// two-allele marker M.

struct TraitMember {
    int sex;
    float y;
    int a, b;
};
const std::array<std::array<TraitMember, 5>, 3> kTraitFamilies = {{
    {{{1, 17.0f, 1, 2}, {2, 10.0f, 1, 1}, {1, 16.5f, 1, 2}, {2, 10.5f, 1, 1}, {2, 17.5f, 1, 2}}},
    {{{1, 11.0f, 1, 1}, {2, 15.0f, 1, 2}, {1, 15.5f, 1, 2}, {1, 9.5f, 1, 1}, {2, 10.0f, 1, 1}}},
    {{{1, 14.0f, 2, 2}, {2, 12.0f, 1, 2}, {2, 16.0f, 2, 2}, {1, 11.0f, 1, 2}, {1, 12.5f, 1, 2}}},
}};

void FillTraitSample(orv::CVesku1Doc& doc) {
    using namespace orv::smptest;
    for (int f = 0; f < 3; ++f) {
        const std::string ped = "F" + std::to_string(f + 1);
        for (int i = 0; i < 5; ++i) {
            const bool child = i >= 2;
            AddPerson(doc, ped, std::to_string(i + 1), child ? "1" : "", child ? "2" : "",
                      kTraitFamilies[static_cast<size_t>(f)][static_cast<size_t>(i)].sex, 1, f + 1, i + 1,
                      child ? 1 : 0, child ? 2 : 0);
        }
        AddPedigree(doc, ped, 5);
    }
    BuildStructure(doc);
    std::vector<float> values;
    for (const auto& fam : kTraitFamilies)
        for (const TraitMember& p : fam) values.push_back(p.y);
    AddTrait<float>(doc, 1, orv::TraitChar::kReal, "Y", values, orv::kMissingFloat);
    orv::TraitChar* m = doc.MakeMarkerTrait(2, "M");
    ASSERT_NE(m, nullptr);
    int32_t* column = doc.ptextmas[static_cast<size_t>(m->m_nSlot)].get();
    int row = 0;
    for (const auto& fam : kTraitFamilies)
        for (const TraitMember& p : fam)
            column[row++] = m->Phenotypes->GetCode(std::to_string(p.a) + "/" + std::to_string(p.b));
}

// ---------------------------------------------------------------------------------------

class AHeldLinkageRowStaysHeld : public LinkageTest {
protected:
    void SetUp() override {
        LinkageTest::SetUp();
        Frame()->resize(1280, 960);
        Frame()->show();
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    }
    orv::CVesku1Doc* OpenFilled(const std::function<void(orv::CVesku1Doc&)>& fill) {
        orv::CVesku1View* view = OpenSample(fill);
        return view != nullptr ? view->GetDocument() : nullptr;
    }
    orv::CMarkersLinkageDlg* OpenMarkers(orv::CVesku1Doc* doc) {
        const size_t before = doc->childWindows.size();
        // The menu's command, as the main window routes it to the sample's active view and
        // refuses it where its update handler disables it.
        ViewOf(doc)->GetParentFrame()->MDIActivate();
        Pump();
        if (!orv::ExecuteCommand(Frame(), orv::res::ID_LINKAGE_MARKERS)) return nullptr;
        Pump();
        if (doc->childWindows.size() == before) return nullptr;
        auto* w = dynamic_cast<orv::CLinkChild*>(doc->childWindows.back());
        return w != nullptr ? dynamic_cast<orv::CMarkersLinkageDlg*>(w->Dialog()) : nullptr;
    }

    // A click of the mouse on the main window at a panel point: on a row's symbol half, or
    // on its constraint half.
    static void ClickAt(const CParamTableDlg& p, int row, bool symbol) {
        const CRect r = p.CellRect(p.m_rows[row].position, 1);
        const CPoint at{symbol ? CParamTable::kFirstColumnWidth / 4 : 3 * CParamTable::kFirstColumnWidth / 4,
                        r.top + r.Height() / 2};
        QTest::mouseClick(p.window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, p.mapTo(p.window(), QPoint(at.x, at.y)));
        Pump();
    }

    // Run, as the button runs it, to the end; the run's recombination fraction, one of its
    // other values and log-likelihood.
    struct Fit {
        double theta = -1.0, other = -1.0, lnL = 0.0;
        int32_t thetaFlag = -1;
    };
    Fit RunToEnd(orv::CLinkageModelDlg& dlg, size_t otherSlot) {
        Fit fit;
        m_boxes->Clear();
        // A click on the shown Run button.
        auto* run = dlg.findChild<QPushButton*>(QString::number(kRun));
        EXPECT_TRUE(run != nullptr && run->isVisible() && run->isEnabled());
        if (run == nullptr) return fit;
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_TRUE(WaitForRunEnd(dlg));
        Pump();
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kFinished});
        const orv::COptim* o = dlg.Panel()->m_pOptim.get();
        EXPECT_NE(o, nullptr);
        if (o == nullptr) return fit;
        fit.theta = o->m_values60[0];
        fit.other = o->m_values60[otherSlot];
        fit.lnL = o->m_lnL;
        fit.thetaFlag = o->m_linkFlags[0];
        return fit;
    }
};

TEST_F(AHeldLinkageRowStaysHeld, ThetaHeldAtOneHalfInTheTwoMarkerWindowHasTheIndependentLikelihood) {
    orv::CVesku1Doc* doc = OpenFilled(FillTwoMarkerSample);
    ASSERT_NE(doc, nullptr);
    orv::CMarkersLinkageDlg* dlg = OpenMarkers(doc);
    ASSERT_NE(dlg, nullptr);
    dlg->Choose(kTrait, dlg->FindExact(kTrait, "MA"));
    dlg->Choose(kMarker, dlg->FindExact(kMarker, "MB"));
    Pump();
    EXPECT_EQ(dlg->GetControlText(kIncludedPedigrees), "   5");
    CParamTableDlg& panel = *dlg->Panel();
    ASSERT_GE(panel.m_rows[50].position, 0);
    ASSERT_EQ(panel.m_rows[50].value, 0.5);

    // The click on the recombination fraction's symbol: "Fix".
    ClickAt(panel, 50, true);
    ASSERT_EQ(panel.m_rows[50].constraint.text, "Fix");
    const Fit held = RunToEnd(*dlg, 3);
    EXPECT_EQ(held.theta, 0.5);
    EXPECT_EQ(held.thetaFlag, 0);
    EXPECT_EQ(panel.m_rows[50].value, 0.5);
    EXPECT_EQ(panel.m_rows[50].constraint.text, "Fix");
    // Held at 0.5 with both allele frequencies estimated: the two markers' own maxima.
    const double expected = MaximisedOverFrequency(0) + MaximisedOverFrequency(1);
    EXPECT_NEAR(held.lnL, expected, 1e-4);
    // The frequency was estimated: it left the allele count's start.
    EXPECT_NE(held.other, 0.5);

    // Released and run again: the fraction is estimated, and fits better.
    ClickAt(panel, 50, false);
    ASSERT_EQ(panel.m_rows[50].constraint.text, "");
    const Fit free = RunToEnd(*dlg, 3);
    EXPECT_EQ(free.thetaFlag, 1);
    EXPECT_LT(free.theta, 0.4);
    EXPECT_GT(free.lnL, held.lnL + 0.5);
}

TEST_F(AHeldLinkageRowStaysHeld, AHeldAlleleFrequencyInTheModelBasedWindowStaysPut) {
    orv::CVesku1Doc* doc = OpenFilled(FillTraitSample);
    ASSERT_NE(doc, nullptr);
    StageSegregation(*doc, "Y");
    TestLinkageHost* w = Open(doc);
    ASSERT_NE(w, nullptr);
    orv::CLinkageModelDlg& dlg = *w->Dialog();
    EXPECT_EQ(dlg.GetControlText(kMarker), "M");
    CParamTableDlg& panel = *dlg.Panel();
    ASSERT_GE(panel.m_rows[53].position, 0);

    // The frequency set to 0.3, then held there by a click on its symbol.
    panel.m_rows[53].value = 0.3;
    ClickAt(panel, 53, true);
    ASSERT_EQ(panel.m_rows[53].constraint.text, "Fix");
    const Fit held = RunToEnd(dlg, 3);
    EXPECT_EQ(held.other, 0.3);
    EXPECT_EQ(panel.m_rows[53].value, 0.3);
    EXPECT_EQ(panel.m_rows[53].constraint.text, "Fix");
    EXPECT_EQ(held.thetaFlag, 1);
    EXPECT_NE(held.theta, 0.5);  // the recombination fraction is estimated

    // Released (back to its default start) and run again: estimated, at least as good a fit.
    ClickAt(panel, 53, false);
    const Fit free = RunToEnd(dlg, 3);
    EXPECT_NE(free.other, 0.3);
    EXPECT_GE(free.lnL, held.lnL - 1e-6);
}

}  // namespace
