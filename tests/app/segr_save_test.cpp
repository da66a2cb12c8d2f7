// The segregation window's Save end to end: a run on the bundled example, Save in Table
// making Table.1 with Variant1, the navigator listing it, and the variant read back from
// the saved file; the backup beside the file.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "app/strviev.h"
#include "optim/optim.h"
#include "results/archtables.h"
#include "results/savetable.h"
#include "segr_fixture.h"
#include "tests/common/modal_steps.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
using orv::segr_ids::kRun;
using orv::segr_ids::kSave;

TEST_F(SegrEndToEnd, SaveInTableKeepsTheRunAsAVariantOfTableOne) {
    // The backup goes beside the copy of the example.
    const std::string path = orv_test::ExampleCopy("example.smp");
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->m_tables.empty());
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    dlg->SendCommand(kRun);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    ASSERT_NE(dlg->Panel()->m_pOptim, nullptr);
    const orv::COptim& run = *dlg->Panel()->m_pOptim;
    const std::vector<double> estimates(run.m_values.begin(), run.m_values.begin() + 30);
    const float lnL = static_cast<float>(run.m_lnL);
    m_boxes->Clear();

    // Save: the empty box proposes Table.1 and waits; Save again stores Variant1.
    std::string proposed, label;
    auto steps = std::make_unique<orv_test::ModalSteps>(std::vector<orv_test::ModalStep>{
        {"142", [&](QWidget* box) {
             auto* save = box->findChild<QPushButton*>(QString::number(orv::savetable_ids::kSave));
             ASSERT_NE(save, nullptr);
             save->click();
             proposed = box->findChild<QLineEdit*>(QString::number(orv::savetable_ids::kTableBox))->text().toStdString();
             save->click();
         }}});
    dlg->SendCommand(kSave);
    Pump();
    EXPECT_EQ(proposed, "Table.1");
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    EXPECT_EQ(table.GetName(), "Table.1");
    EXPECT_EQ(table.GetTypeName(), "SEGREGATION");
    ASSERT_EQ(table.m_variants.size(), 1u);
    EXPECT_EQ(table.m_variants[0]->GetName(), "Variant1");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(dlg->Panel()->m_pOptim, nullptr);
    EXPECT_TRUE(dlg->IsEnabled(kRun));
    EXPECT_EQ(orv::g_pCurrentOptim.load(), nullptr);
    // The selection went to the view for the next window.
    EXPECT_EQ(ViewOf(doc)->m_staging.traitName, dlg->m_trait.m_strTrait);
    EXPECT_EQ(ViewOf(doc)->m_staging.covariateName, "none");
    // The backup lies beside the file; the document keeps its path.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path).replace_extension(".tmp")));
    EXPECT_EQ(doc->GetPathName(), orv::FullPath(path));

    // The navigator lists the table.
    orv::CSTrViev* tree = nullptr;
    for (orv::CView* v : ViewOf(doc)->GetParentFrame()->GetViews())
        if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) tree = t;
    ASSERT_NE(tree, nullptr);
    tree->BuildTree();
    const orv::NavNode* node =
        tree->m_model.root.Find([](const orv::NavNode& n) { return n.kind == orv::NavKind::Table; });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text, "Table.1");

    // File/Save, then the file read again holds the run's estimates and log-likelihood.
    ASSERT_TRUE(doc->DoFileSave());
    orv::CVesku1Doc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(path));
    ASSERT_EQ(orv::TableCount(loaded), 1u);
    const orv::Arch_column& v = *orv::TableAt(loaded, 0)->m_variants[0];
    EXPECT_EQ(v.GetName(), "Variant1");
    EXPECT_EQ(v.GetLogLikelihood(), lnL);
    EXPECT_LT(lnL, 0.0f);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(v.GetValue(i), estimates[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(v.GetAnalysisCode(), 0);
}

}  // namespace
