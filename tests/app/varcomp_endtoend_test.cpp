// The variance-component windows on the bundled example with the computing library: opened
// from the tree, a run on Height to its end, the quasi model likewise, and Add
// Trait/Adjusted with Cholesterol as a multiple covariate filling its new column.
#include <cmath>

#include "models/ui/marsegchild.h"
#include "models/ui/varcompmodeldlg.h"
#include "optim/optim.h"
#include "optim/ui/paramtabledlg.h"
#include "app/strviev.h"
#include "sample/traitchar.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv::vc_ids;

class VarCompEndToEnd : public SegrTest {
protected:
    orv::CMarSegChild* OpenFromTree(orv::CVesku1Doc* doc, uint32_t command) {
        orv::CVesku1View* view = ViewOf(doc);
        if (view == nullptr) return nullptr;
        orv::CSTrViev* tree = nullptr;
        for (orv::CView* v : view->GetParentFrame()->GetViews())
            if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) tree = t;
        if (tree == nullptr) return nullptr;
        tree->OnCmdMsg(command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        return doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    }
    bool RunToEnd(orv::CVarCompModelDlg* d) {
        m_boxes->Clear();
        d->SendCommand(kRun);
        return orv_test::PumpUntil(
            [this] {
                for (const std::string& t : m_boxes->Texts())
                    if (t == orv::CVarCompModel::kMsgFinished || t == orv::CVarCompModel::kMsgFinishedWithError)
                        return true;
                return false;
            },
            120000);
    }
};

TEST_F(VarCompEndToEnd, HeightFromTheTreeAndTheQuasiModel) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    for (uint32_t command : {orv::res::ID_VC_UNIVARIATE, orv::res::ID_QUASI_UNIVARIATE}) {
        SCOPED_TRACE(command);
        orv::CMarSegChild* w = OpenFromTree(doc, command);
        ASSERT_NE(w, nullptr);
        auto* d = dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog());
        ASSERT_NE(d, nullptr);
        const int height = d->FindExact(kTrait, "Height");
        ASSERT_GE(height, 0);
        d->Choose(kTrait, height);
        ASSERT_TRUE(RunToEnd(d));
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CVarCompModel::kMsgFinished});
        const orv::CParamTableDlg* panel = d->Panel();
        ASSERT_TRUE(panel->m_pOptim);
        const double lnL = panel->m_pOptim->m_lnL;
        EXPECT_TRUE(std::isfinite(lnL));
        EXPECT_GT(lnL, -1e17);
        // The estimates stay within their limits.
        for (int r : panel->m_shown) {
            const orv::ParamRow& p = panel->m_rows[r];
            EXPECT_TRUE(std::isfinite(p.value)) << r;
            if (p.estimate != 0) {
                EXPECT_LE(p.value, p.upper + 1e-9) << r;
                EXPECT_GE(p.value, p.lower - 1e-9) << r;
            }
        }
        EXPECT_TRUE(d->IsEnabled(kSave));
    }
}

TEST_F(VarCompEndToEnd, AdjustedTraitWithCholesterol) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* w = OpenFromTree(doc, orv::res::ID_VC_UNIVARIATE);
    ASSERT_NE(w, nullptr);
    auto* d = dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog());
    ASSERT_NE(d, nullptr);
    d->Choose(kTrait, d->FindExact(kTrait, "Height"));
    d->Choose(kCovariateMode, 1);
    const int chol = d->FindExact(kCovariate, "Cholesterol");
    ASSERT_GE(chol, 0);
    d->SetCurSel(kCovariate, chol);
    d->SendCommand(kAddCovariate);
    ASSERT_EQ(d->Model().m_settings.W(14), 1);
    const int32_t next = doc->m_nNextTraitKey;
    m_boxes->Clear();
    w->OnCmdMsg(orv::res::ID_ADD_TRAIT_ADJUSTED, orv::CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !d->Panel()->IsRunning(); }, 120000));
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CVarCompModel::kMsgFinished});
    const int32_t key = doc->FindTraitKey("Adjustment" + std::to_string(next));
    ASSERT_GT(key, 0);
    const orv::TraitChar* t = doc->GetTrait(key);
    ASSERT_NE(t, nullptr);
    int written = 0;
    for (int32_t i = 0; i < doc->m_nIndividuals; ++i) {
        const float v = doc->pxmas[t->m_nSlot][i];
        if (v < orv::kMissingFloat) {
            ++written;
            EXPECT_TRUE(std::isfinite(v)) << i;
        }
    }
    EXPECT_GT(written, 0);
}

}  // namespace
