// A run reads what its session handed it, not the sample's work arrays: while a run is in
// the library, a second segregation window on the same sample chooses another trait and the
// sample's work arrays are rebuilt, and the running optimiser still reads the first
// window's trait, covariate, proband codes and pedigree mask. (The worker reads only after
// the rebuild, so under ThreadSanitizer a run reading shared arrays would also show.)
#include <gtest/gtest.h>

#include <memory>

#include "fake_library.h"
#include "framework/core/event.h"
#include "framework/core/msgbox.h"
#include "models/segrmodel.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/workarrays.h"
#include "tests/common/queue_dispatcher.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::segr_ids;

constexpr float R = kMissingFloat;

// One window on the sample: its staged model, its controls, its panel and its logic.
struct Window {
    explicit Window(CVesku1Doc& doc) : model(doc, staging, controls) {
        staging.doc = &doc;
        model.AttachPanel(&panel);
    }
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    CSegrModel model;
};

// What the library found behind the pointers it was given, read on the worker thread.
struct Seen {
    std::vector<float> trait, covariate;
    std::vector<int32_t> probands, mask;
};

TEST(RunInputsOwnership, ASecondWindowRebuildingTheWorkArraysDoesNotChangeARunningModel) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {R, R, 8, 12, 9, 11, 10, R, 7, 13, 10, 14, 6}, R);
    smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "Width", {R, R, 1, 2, 3, 4, 5, 6, 7, 8, R, R, R}, R);
    fakelib::FakeLibrary fake;
    orvtest::QueueDispatcher ui;
    SetUiDispatcher(&ui);
    MessageBoxRecorder boxes;

    auto first = std::make_unique<Window>(doc);
    auto second = std::make_unique<Window>(doc);
    ASSERT_TRUE(first->model.InitModel());
    ASSERT_TRUE(second->model.InitModel());
    const CWorkArrays& mine = *first->model.m_trait.m_pWork;
    const size_t twoN = 2 * static_cast<size_t>(doc.m_nIndividuals);
    const size_t P = static_cast<size_t>(mine.m_nPedigrees);
    const Seen expected{mine.dat, mine.tdat, mine.iProbStat, mine.luk};
    ASSERT_EQ(expected.trait.size(), twoN);

    Event rebuilt(true, false);
    Seen seen;
    fake.SetBody([&](const fakelib::ExportContext&) {
        rebuilt.Wait();
        const fakelib::Registered r = fake.Reg();
        seen.trait.assign(r.dat, r.dat + twoN);
        seen.covariate.assign(r.tdat, r.tdat + twoN);
        seen.probands.assign(r.probStat, r.probStat + twoN);
        seen.mask.assign(r.luk, r.luk + P);
        return int32_t{0};
    });
    first->model.OnRun();
    ASSERT_TRUE(first->panel.IsRunning());
    ASSERT_TRUE(ui.PumpUntil([&] { return fake.Count("tamsel") == 1; }));

    // Meanwhile: the second window analyses Width, and the sample's work arrays are built
    // anew (fresh storage, other values).
    second->controls.SetCurSel(kTrait, 1);
    second->model.OnTraitChanged();
    ASSERT_EQ(second->model.m_trait.m_strTrait, "Width");
    CWorkArrays& sample = *doc.Work_Array;
    std::vector<float>(twoN, 99.0f).swap(sample.dat);
    std::vector<float>(twoN, 98.0f).swap(sample.tdat);
    std::vector<int32_t>(twoN, 7).swap(sample.iProbStat);
    std::vector<int32_t>(P, 1).swap(sample.luk);
    rebuilt.Set();

    ASSERT_TRUE(ui.PumpUntil([&] { return !first->panel.IsRunning(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CModelSession::kMsgFinished});
    EXPECT_EQ(seen.trait, expected.trait);
    EXPECT_EQ(seen.covariate, expected.covariate);
    EXPECT_EQ(seen.probands, expected.probands);
    EXPECT_EQ(seen.mask, expected.mask);

    ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
    ui.RunPending();
    first.reset();
    second.reset();
    SetUiDispatcher(nullptr);
    g_bMaximizing.store(0);
}

}  // namespace
