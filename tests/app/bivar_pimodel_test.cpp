// Pi - Model in the bivariate window when a member with proband code 1 has no value of the
// first trait: the library can give such a member's factor only while the correlation of a
// member's two values is 0. With that correlation estimated (the default) or held away from
// 0, Run refuses before any run starts (before, the run kept it at 0 and said "finished");
// held at 0, or without such a member, the run starts. Runs go through the window's Run
// button on a copy of the bundled example, whose probands include members without Height.
// The runs start from Pi - Model's own values (the default ascertainment probability 0 has
// no likelihood: such a run ends at once with its error), so a run that starts is a real
// one: it is running when Run returns, and Cancel ends it quietly.
#include <QFile>
#include <filesystem>
#include <stdlib.h>

#include "framework/core/missing.h"
#include "app/simulview.h"
#include "bivar_panes.h"
#include "framework/core/archive.h"
#include "models/bivarmodel.h"
#include "models/ui/bivarframe.h"
#include "models/ui/bivarpanedlgs.h"
#include "res/resource.h"
#include "sample/traitchar.h"
#include "serial/records.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "simul/ui/simulrundlg.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;

// The correlation of a member's two values (row 16 of the two-locus pane) as a case sets it,
// and whether the model with the members of proband code 1 without Height is refused.
struct CorrelationCase {
    const char* what;
    int32_t estimate;
    double value;
    bool refused;
};
constexpr CorrelationCase kCorrelationCases[] = {
    {"estimated from 0", 1, 0.0, true},
    {"held at 0.3", 0, 0.3, true},
    {"held at 0", 0, 0.0, false},
};

class BivarPiModelRefusal : public SegrTest {
protected:
    void TearDown() override {
        SegrTest::TearDown();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    // A copy of the example.
    orv::CVesku1Doc* OpenCopy() {
        char templ[] = "/tmp/orv-pimodel-XXXXXX";
        if (mkdtemp(templ) == nullptr) return nullptr;
        dir = templ;
        const std::filesystem::path copy = dir / "example.smp";
        std::filesystem::copy_file(ExamplePath(), copy);
        return dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(copy.string()));
    }
    // The rows of the members with proband code 1 and no Height.
    static std::vector<int32_t> UnmeasuredProbands(const orv::CVesku1Doc& doc) {
        std::vector<int32_t> rows;
        const orv::TraitChar* height = doc.GetTrait(doc.FindTraitKey("Height"));
        if (height == nullptr) return rows;
        const float* h = doc.pxmas[static_cast<size_t>(height->m_nSlot)].get();
        for (int32_t i = 0; i < doc.m_nIndividuals; ++i)
            if (doc.indList[static_cast<size_t>(i)]->GetProband() == 1 && orv::IsMissing(h[i])) rows.push_back(i);
        return rows;
    }
    // The bivariate window on Height and Cholesterol under Pi - Model.
    orv::CBivarFrame* LaunchPiModel(orv::CVesku1Doc* doc) {
        ViewOf(doc)->OnCmdMsg(orv::res::ID_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        auto* w = dynamic_cast<orv::CBivarFrame*>(doc->childWindows.back());
        if (w == nullptr) return nullptr;
        ChooseTrait(TraitPane(0), "Height");
        ChooseTrait(TraitPane(1), "Cholesterol");
        LDPane()->Choose(orv::segr_ids::kAscertainment, 2);
        Pump();
        PiModelStart();
        return w;
    }
    // Run, then Cancel: the run is going when Run returns (its end reaches this thread only
    // through the event queue), and a stopped run ends without a message.
    void RunAndCancel() {
        m_boxes->Clear();
        RunPane()->SendCommand(orv::segr_ids::kRun);
        EXPECT_TRUE(m_boxes->Texts().empty());
        ASSERT_TRUE(RunPane()->IsRunning());
        RunPane()->SendCommand(orv::segr_ids::kCancel);
        ASSERT_TRUE(orv_test::PumpUntil([] { return !RunPane()->IsRunning(); }, 60000));
        Pump();
        EXPECT_TRUE(m_boxes->Texts().empty());
    }
    void Close(QWidget* w) {
        w->close();
        Pump();
    }
    // A study (.sim) made from the example's sample, opened in its window.
    orv::CSimulDoc* OpenStudyOfExample() {
        QFile sample(QString::fromStdString(ExamplePath()));
        if (!sample.open(QIODevice::ReadOnly)) return nullptr;
        const QByteArray bytes = sample.readAll();
        const std::string path = m_dir.filePath("study.sim").toStdString();
        {
            orv::CSimulDoc study;
            orv::CArchive ar(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
            study.CVesku1Doc::Serialize(ar);
            if (!study.OnSaveDocument(path)) return nullptr;
        }
        auto* doc = dynamic_cast<orv::CSimulDoc*>(m_app->OpenDocumentFile(path));
        Pump();
        return doc;
    }
    std::filesystem::path dir;
};

TEST_F(BivarPiModelRefusal, BivariateWindowRefusesAFreeCorrelationBeforeTheRun) {
    orv::CVesku1Doc* doc = OpenCopy();
    ASSERT_NE(doc, nullptr);
    const std::vector<int32_t> rows = UnmeasuredProbands(*doc);
    ASSERT_FALSE(rows.empty());
    orv::CBivarFrame* w = LaunchPiModel(doc);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(LDPane()->m_settings.Segr().ascertainment, 2);
    // The correlation of a member's two values (row 16 of the two-locus pane) starts at 0,
    // estimated.
    orv::ParamRow& r = LDPane()->Panel()->m_rows[16];
    ASSERT_NE(r.estimate, 0);
    ASSERT_EQ(r.value, 0.0);

    for (const CorrelationCase& c : kCorrelationCases) {
        SCOPED_TRACE(c.what);
        r.estimate = c.estimate;
        r.value = c.value;
        if (!c.refused) {
            RunAndCancel();
            continue;
        }
        m_boxes->Clear();
        RunPane()->SendCommand(orv::segr_ids::kRun);
        Pump();
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgPiModelCorrelation});
        EXPECT_FALSE(RunPane()->IsRunning());
        EXPECT_EQ(orv::g_bMaximizing.load(), 0);
    }
    // Those members make the refusal: as non-probands the estimated correlation runs.
    Close(w);
    for (int32_t row : rows) doc->indList[static_cast<size_t>(row)]->SetProband(0);
    ASSERT_TRUE(UnmeasuredProbands(*doc).empty());
    w = LaunchPiModel(doc);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(LDPane()->Panel()->m_rows[16].estimate, 0);
    RunAndCancel();
    Close(w);
}

// Serial/Add analysis of the same model to a study: every replicate would run with the
// correlation pinned at 0 and store that as a fit, so Add refuses it with the window's
// message and adds nothing (the window stays for a change); held at 0 it is added.
TEST_F(BivarPiModelRefusal, SerialAddRefusesAFreeCorrelation) {
    orv::CSimulDoc* doc = OpenStudyOfExample();
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(UnmeasuredProbands(*doc).empty());
    orv::CBivarFrame* w = LaunchPiModel(doc);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(RunPane()->IsShown(orv::bivar_ids::kRun));  // a study's window adds, it does not run
    orv::ParamRow& r = LDPane()->Panel()->m_rows[16];
    for (const CorrelationCase& c : kCorrelationCases) {
        SCOPED_TRACE(c.what);
        r.estimate = c.estimate;
        r.value = c.value;
        m_boxes->Clear();
        w->OnCmdMsg(orv::res::ID_SERIAL_ADD_ANALYSIS, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (c.refused) {
            EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgPiModelCorrelation});
            EXPECT_TRUE(doc->computeModels.empty());
            ASSERT_FALSE(doc->childWindows.empty());
            EXPECT_EQ(doc->childWindows.back(), w);  // the window stays open
            continue;
        }
        EXPECT_TRUE(m_boxes->Texts().empty());
        ASSERT_EQ(doc->computeModels.size(), 1u);
        EXPECT_EQ(doc->computeModels[0]->kind, 5);
    }
    doc->SetModifiedFlag(false);
}

// A study that already holds such a model (a file made before Serial/Add refused it):
// Serial/Run refuses it before the run starts, with the same message, and runs nothing;
// with the correlation held at 0 the run starts.
TEST_F(BivarPiModelRefusal, SerialRunRefusesAStoredFreeCorrelation) {
    orv::CSimulDoc* doc = OpenStudyOfExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchPiModel(doc);
    ASSERT_NE(w, nullptr);
    orv::ParamRow& r = LDPane()->Panel()->m_rows[16];
    r.estimate = 0;
    r.value = 0.0;
    w->OnCmdMsg(orv::res::ID_SERIAL_ADD_ANALYSIS, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    ASSERT_EQ(doc->computeModels.size(), 1u);
    // The stored correlation of a member's two values: the second trait's row of the first
    // trait's allele-frequency row (row 0, slot 0), which the run places in slot 30; held at
    // 0 as added.
    orv::ParamDef* correlation = &doc->computeModels[0]->variant.m_rows[50];
    ASSERT_GE(correlation->position, 0);
    ASSERT_EQ(doc->computeModels[0]->variant.m_rows[0].slot, 0);
    ASSERT_EQ(correlation->estimate, 0);
    ASSERT_EQ(correlation->value, 0.0);
    auto* view = dynamic_cast<orv::CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->runPanel, nullptr);

    struct Case {
        const char* what;
        int32_t estimate;
        double value;
        bool refused;
    } cases[] = {{"estimated", 1, 0.0, true}, {"held at 0.2", 0, 0.2, true}, {"held at 0", 0, 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        correlation->estimate = c.estimate;
        correlation->value = c.value;
        view->runPanel->SetControlText(orv::CSimulRunDlg::IDC_ITERS_ADDED, "1");
        m_boxes->Clear();
        view->OnCmdMsg(orv::res::ID_SERIAL_RUN, orv::CN_COMMAND, nullptr, nullptr);
        if (c.refused) {
            Pump();
            EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgPiModelCorrelation});
            EXPECT_EQ(orv::g_bSimulRunning.load(), 0);
            EXPECT_EQ(doc->runningMark.load(), 0);
            EXPECT_EQ(doc->seance.nIterations, 0);
            continue;
        }
        EXPECT_EQ(orv::g_bSimulRunning.load(), 1);
        EXPECT_TRUE(m_boxes->Texts().empty());
        view->OnCmdMsg(orv::res::ID_SERIAL_CANCEL, orv::CN_COMMAND, nullptr, nullptr);
        ASSERT_TRUE(orv_test::PumpUntil([] { return orv::g_bSimulRunning.load() == 0; }, 120000));
    }
    doc->SetModifiedFlag(false);
}

}  // namespace
