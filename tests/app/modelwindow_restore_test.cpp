// The model windows that the launch moves to their dialog's size + 35 before it maximises
// them: TDT, variance components, principal phenotype, quasi variance components and the
// triangle matrix, each opened through its Analysis menu command on the bundled example.
// Restored (as the window's restore button does), each takes that size at the top left.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/tablereruns.h"
#include "models/ui/marsegchild.h"
#include "models/ui/segrmodeldlg.h"
#include "models/ui/varcompmodeldlg.h"
#include "results/archtables.h"
#include "results/ui/childtable.h"
#include "segr_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
namespace res = orv::res;

class ModelWindowRestore : public SegrTest {};

struct RestoreCase {
    uint32_t command;
    int kind;
    int dialogWidth;   // the hosted dialog's client size when it is made
    int dialogHeight;
    const char* name;
};

TEST_F(ModelWindowRestore, FiveWindowsRestoreToTheirDialogPlus35) {
    // The segregation-family dialog (TDT) and the variance-component dialog (the other four)
    // are made at their design sizes.
    const RestoreCase cases[] = {
        {res::ID_TDT, 1, orv::CSegrModelDlg::kDesignWidth, orv::CSegrModelDlg::kDesignHeight, "TDT"},
        {res::ID_VC_UNIVARIATE, 3, orv::CVarCompModelDlg::kDesignWidth, orv::CVarCompModelDlg::kDesignHeight,
         "VC Univariate"},
        {res::ID_PRINCIPAL_PHENOTYPE, 5, orv::CVarCompModelDlg::kDesignWidth, orv::CVarCompModelDlg::kDesignHeight,
         "Principal Phenotype"},
        {res::ID_QUASI_UNIVARIATE, 6, orv::CVarCompModelDlg::kDesignWidth, orv::CVarCompModelDlg::kDesignHeight,
         "Quasi Univariate"},
        {res::ID_TRIANGLE_MATRIX, 7, orv::CVarCompModelDlg::kDesignWidth, orv::CVarCompModelDlg::kDesignHeight,
         "Triangle"},
    };
    // A main window large enough that no restored window is clipped by its client.
    Frame()->showNormal();
    Frame()->resize(1400, 1000);
    Pump();
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMDIChildWnd* sampleFrame = ViewOf(doc)->GetParentFrame();
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        sampleFrame->MDIActivate();
        Pump();
        // The command as the menu runs it: enabled on the example, then routed to the view.
        ASSERT_TRUE(Frame()->QueryCommandUI(c.command).m_bEnabled);
        const size_t before = doc->childWindows.size();
        ASSERT_TRUE(Frame()->OnCommand(c.command));
        Pump();
        ASSERT_EQ(doc->childWindows.size(), before + 1);
        auto* w = dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->m_nKind, c.kind);
        EXPECT_TRUE(w->isMaximized());
        EXPECT_EQ(w->DialogRect().Width(), c.dialogWidth);
        EXPECT_EQ(w->DialogRect().Height(), c.dialogHeight);
        w->showNormal();
        Pump();
        EXPECT_EQ(w->geometry(), QRect(0, 0, c.dialogWidth + 35, c.dialogHeight + 35));
        if (c.kind == 3) {
            const QImage shot = Frame()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(orv_test::NotBlank(shot));
            EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/vc_window_restored.png"));
        }
        w->OnClose();
        Pump();
    }
}

TEST_F(ModelWindowRestore, VarianceComponentRerunFromATableRestoresToItsDialogPlus35) {
    Frame()->showNormal();
    Frame()->resize(1400, 1000);
    Pump();
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    // A variance-component table of Height without covariate, one saved variant.
    auto t = std::make_unique<orv::Arch_tables>();
    t->SetDocument(doc);
    t->SetName("VC");
    t->SetTraitName("Height");
    t->SetCovariateText("none");
    t->m_nType = 9;
    orv::Arch_tables* table = orv::AppendTable(*doc, std::move(t));
    table->m_variants.push_back(std::make_unique<orv::Arch_column>());
    table->m_variants.back()->SetName("Heights");
    table->m_variants.back()->m_rows[50].position = 0;
    table->m_variants.back()->m_fLogLikelihood = -100.0f;
    orv::CChildTable* tw = orv::OpenTableWindow(*doc, table, orv::CRect{0, 0, 700, 500});
    ASSERT_NE(tw, nullptr);
    Pump();
    tw->SelectColumn(0);
    // Analysis/Variance Component/Univariate as the menu runs it while the table is active.
    ASSERT_EQ(Frame()->MDIGetActive(), tw);
    ASSERT_TRUE(Frame()->QueryCommandUI(res::ID_VC_UNIVARIATE).m_bEnabled);
    const size_t before = doc->childWindows.size();
    ASSERT_TRUE(Frame()->OnCommand(res::ID_VC_UNIVARIATE));
    Pump();
    auto* w = dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(doc->childWindows.size(), before);  // the table closed, the model window came
    EXPECT_EQ(w->m_nKind, 3);
    EXPECT_TRUE(w->isMaximized());
    w->showNormal();
    Pump();
    EXPECT_EQ(w->geometry(), QRect(0, 0, orv::CVarCompModelDlg::kDesignWidth + 35,
                                   orv::CVarCompModelDlg::kDesignHeight + 35));
}

}  // namespace
