// The TDT window on the bundled example: opened by Analysis/Linkage/TDT as host kind 1,
// titled and laid out, its FBAT and QTDT switches (check marks in every kind, a fake FBAT
// that fills the first level's row 65 only), Edit/Add Trait/Transmission Status (kind 1
// only), and a screenshot.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "framework/core/profile.h"
#include "framework/ui/filedialogs.h"
#include "models/tdtbridges.h"
#include "models/ui/marsegchild.h"
#include "models/ui/tdtmodeldlg.h"
#include "optim/ui/paramtabledlg.h"
#include "direct_sample.h"
#include "sample/import_fields.h"
#include "segr_fixture.h"
#include "stats/kernel.h"
#include "stats/markerstats.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;

class TdtWindow : public SegrTest {
protected:
    void TearDown() override {
        orv::g_bFbatEnabled = 0;
        orv::g_bQtdtEnabled = 0;
        orv::g_pPendingTdtDlg = nullptr;
        SegrTest::TearDown();
    }
    orv::CMarSegChild* Open(orv::CCmdTarget& target, orv::CVesku1Doc* doc, uint32_t id) {
        target.OnCmdMsg(id, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc == nullptr || doc->childWindows.empty()) return nullptr;
        return dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    }
    static orv::CTdtModelDlg* Dlg(orv::CMarSegChild* w) {
        return w != nullptr ? dynamic_cast<orv::CTdtModelDlg*>(w->Dialog()) : nullptr;
    }
    static std::pair<bool, int> State(orv::CCmdTarget& t, uint32_t id) {
        orv::CCmdUI ui(id);
        t.OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return {ui.m_bEnabled, ui.m_nCheck};
    }
    // An executable fake program in the test's temporary folder.
    static std::string FakeProgram(const std::string& name, const std::string& body) {
        const std::string path = orv_test::TmpPath(name);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
};

TEST_F(TdtWindow, OpensAsKindOneWithTheResultsOfFourLevels) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVesku1View* view = ViewOf(doc);
    EXPECT_TRUE(State(*view, orv::res::ID_TDT).first);
    orv::CMarSegChild* w = Open(*view, doc, orv::res::ID_TDT);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_nKind, 1);
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - TDT Model 1");
    orv::CTdtModelDlg* dlg = Dlg(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetDlgItemText(orv::segr_ids::kRun), "Auto");
    EXPECT_EQ(dlg->GetDlgItemText(orv::segr_ids::kDefaults), "Compute for Levels");
    EXPECT_EQ(dlg->m_settings.Code(), orv::kCodeTdt);
    // The first level's thresholds and counts are there; FBAT is off: row 65 empty.
    EXPECT_FALSE(orv::IsMissing(dlg->m_rows[50].value));
    EXPECT_FALSE(orv::IsMissing(dlg->m_rows[56].value));
    EXPECT_TRUE(orv::IsMissing(dlg->m_rows[65].value));

    w->resize(1000, 700);
    Pump();
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(orv_test::NotBlank(shot));
    EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/tdt_window.png"));
}

TEST_F(TdtWindow, FbatAndQtdtSwitchesWithCheckMarksAndAFakeFbat) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVesku1View* view = ViewOf(doc);
    orv::CMarSegChild* tdt = Open(*view, doc, orv::res::ID_TDT);
    orv::CMarSegChild* marker = Open(*view, doc, orv::res::ID_MARKER_SEGREGATION);
    ASSERT_NE(tdt, nullptr);
    ASSERT_NE(marker, nullptr);
    orv::CTdtModelDlg* dlg = Dlg(tdt);
    ASSERT_NE(dlg, nullptr);

    // No program found: the file dialog; Cancel leaves it off and says nothing.
    orv::GetProfile().WriteProfileString("Additional", "FBAT path", "");
    {
        orv::ScriptedFileDialogs files;
        tdt->OnCmdMsg(orv::res::ID_EXTERNAL_FBAT, orv::CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(files.Requests().size(), 1u);
    }
    EXPECT_EQ(orv::g_bFbatEnabled.load(), 0);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(orv::g_pPendingTdtDlg, nullptr);

    // A kept path that no longer exists asks again.
    orv::GetProfile().WriteProfileString("Additional", "FBAT path", orv_test::TmpPath("gone/fbat"));
    {
        orv::ScriptedFileDialogs files;
        tdt->OnCmdMsg(orv::res::ID_EXTERNAL_FBAT, orv::CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(files.Requests().size(), 1u);
    }
    EXPECT_EQ(orv::g_bFbatEnabled.load(), 0);

    // OK: the chosen program is kept and switched on; the TDT window is refreshed with it.
    const std::string fbat = FakeProgram("fake fbat", "cat > /dev/null; echo Marker; echo 'Gene1  2.50000 0.01234'");
    {
        orv::ScriptedFileDialogs files;
        files.Answer(fbat);
        tdt->OnCmdMsg(orv::res::ID_EXTERNAL_FBAT, orv::CN_COMMAND, nullptr, nullptr);
    }
    EXPECT_EQ(orv::g_bFbatEnabled.load(), 1);
    EXPECT_EQ(orv::GetProfile().GetProfileString("Additional", "FBAT path", ""), fbat);
    EXPECT_NEAR(dlg->m_rows[65].value, 0.01234, 1e-7);
    for (double other : {dlg->m_rows[65].step, dlg->m_rows[65].upper, dlg->m_rows[65].lower})
        EXPECT_TRUE(orv::IsMissing(other));
    EXPECT_EQ(dlg->m_settings.Tdt().fbat, 1);
    // Check marks in every kind.
    for (orv::CMarSegChild* w : {tdt, marker}) {
        EXPECT_EQ(State(*w, orv::res::ID_EXTERNAL_FBAT), std::make_pair(true, 1));
        EXPECT_EQ(State(*w, orv::res::ID_EXTERNAL_QTDT), std::make_pair(true, 0));
    }
    // Off again from the TDT window: refreshed without FBAT.
    tdt->OnCmdMsg(orv::res::ID_EXTERNAL_FBAT, orv::CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(orv::g_bFbatEnabled.load(), 0);
    EXPECT_TRUE(orv::IsMissing(dlg->m_rows[65].value));
    EXPECT_EQ(State(*marker, orv::res::ID_EXTERNAL_FBAT).second, 0);

    // QTDT from the profile: rows 60 ("-cp") and 61 (plain).
    const std::string qtdt = FakeProgram("fake qtdt", "case \"$3\" in -cp) echo '  p-value: 0.002';; *) echo '  p-value: 0.3';; esac");
    orv::GetProfile().WriteProfileString("Additional", "QTDT path", qtdt);
    tdt->OnCmdMsg(orv::res::ID_EXTERNAL_QTDT, orv::CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(orv::g_bQtdtEnabled.load(), 1);
    EXPECT_NEAR(dlg->m_rows[60].value, 0.002, 1e-7);
    EXPECT_NEAR(dlg->m_rows[61].value, 0.3, 1e-7);
    EXPECT_EQ(State(*marker, orv::res::ID_EXTERNAL_QTDT).second, 1);
}

TEST_F(TdtWindow, TransmissionStatusIsTheTdtKindsAndAddsATrait) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVesku1View* view = ViewOf(doc);
    orv::CMarSegChild* tdt = Open(*view, doc, orv::res::ID_TDT);
    orv::CMarSegChild* marker = Open(*view, doc, orv::res::ID_MARKER_SEGREGATION);
    ASSERT_NE(tdt, nullptr);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(State(*tdt, orv::res::ID_ADD_TRAIT_TRANSMISSION_STATUS).first);
    EXPECT_FALSE(State(*marker, orv::res::ID_ADD_TRAIT_TRANSMISSION_STATUS).first);
    const size_t traits = doc->traitList.size();
    const int32_t key = doc->m_nNextTraitKey;
    marker->OnCmdMsg(orv::res::ID_ADD_TRAIT_TRANSMISSION_STATUS, orv::CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->traitList.size(), traits);
    tdt->OnCmdMsg(orv::res::ID_ADD_TRAIT_TRANSMISSION_STATUS, orv::CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(doc->traitList.size(), traits + 1);
    EXPECT_EQ(doc->traitList.back()->m_strName, "Status" + std::to_string(key));
    const int32_t* codes = doc->pmas[static_cast<size_t>(doc->traitList.back()->m_nSlot)].get();
    int sampled = 0;
    for (int32_t i = 0; i < doc->m_nIndividuals; ++i) {
        EXPECT_TRUE(codes[i] == 1 || codes[i] == 2 || codes[i] == orv::kMissingInt) << i;
        sampled += codes[i] == 1 || codes[i] == 2;
    }
    EXPECT_GT(sampled, 0);
}

class TdtEndToEnd : public TdtWindow {};

// Height with D1M1 as the window opens: its first column against AssociationTests called
// directly on the sample's own arrays, with the marker's codes factorised here from the
// genotype names (the first allele of the locus alone in group "A") and the median of every
// Height value as both thresholds.
TEST_F(TdtEndToEnd, FirstColumnEqualsADirectAssociationTestsCall) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* w = Open(*ViewOf(doc), doc, orv::res::ID_TDT);
    orv::CTdtModelDlg* dlg = Dlg(w);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->m_trait.m_strTrait, "Height");
    ASSERT_NE(dlg->markerTrait, nullptr);
    ASSERT_EQ(dlg->markerTrait->m_strName, "D1M1");
    const orv::TraitChar& height = *doc->GetTrait(doc->FindTraitKey("Height"));
    const orv::TraitChar& marker = *dlg->markerTrait;
    const DirectSample sample = BuildSample(*doc, height);

    // The factor codes: 1 A/A, 2 A/a, 3 a/A, 4 a/a.
    const std::string first = marker.Loci->GetLocus(0)->m_alleles.m_codes.front()->m_strName;
    std::vector<int32_t> codes(static_cast<size_t>(sample.N) + 1, 0);
    int typed = 0;
    for (int32_t i = 0; i < sample.N; ++i) {
        const int32_t c = doc->ptextmas[static_cast<size_t>(marker.m_nSlot)][i];
        const orv::CCharCode* g = c > 0 ? marker.Phenotypes->FindByCode(c) : nullptr;
        if (g == nullptr) continue;
        const size_t slash = g->m_strName.find('/');
        const std::string x = orv::TrimImportField(std::string_view(g->m_strName).substr(0, slash));
        const std::string y = orv::TrimImportField(std::string_view(g->m_strName).substr(slash + 1));
        codes[static_cast<size_t>(i) + 1] = 1 + 2 * (x != first) + (y != first);
        ++typed;
    }
    ASSERT_GT(typed, 0);

    std::vector<float> sorted;
    for (int32_t i = 0; i < sample.N; ++i)
        if (sample.dat[static_cast<size_t>(i)] < 1e8f) sorted.push_back(sample.dat[static_cast<size_t>(i)]);
    std::sort(sorted.begin(), sorted.end());
    const float median = sorted[sorted.size() / 2 - 1];

    // The kernel still holds the window's pedigree structure; the codes are the test's.
    ASSERT_GE(orv::g_nMembers, sample.N);
    std::copy(codes.begin(), codes.end(), orv::g_pMarkerGenotypes);
    float result[30];
    std::fill(std::begin(result), std::end(result), orv::kMissingFloat);
    result[0] = result[1] = median;
    ASSERT_EQ(orv::AssociationTests(sample.dat.data(), result, orv::kSamplingRandom, sample.luk.data(),
                                    static_cast<int32_t>(sorted.size()), sorted.data(), nullptr),
              1);
    for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 16, 17, 18, 19, 20}) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(static_cast<float>(dlg->m_rows[static_cast<size_t>(50 + k)].value), result[k]);
    }
    EXPECT_GT(result[6] + result[7] + result[8] + result[9], 0.0f);
}

}  // namespace
