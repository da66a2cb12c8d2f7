// A segregation model with an arbitrary genotypic distribution, run on the bundled example
// and saved, re-run from its results table as Model based, JSL and JSLD (the table window's
// commands, enabled by its update handler): the linkage window's "Trait Genotypic
// Distribution" shows the trait model that each re-run fits. Model based keeps the saved
// "Arbitrary"; the joint re-runs draw the trait's genotypes from its allele frequency (the
// panel shows row 0, not the two arbitrary frequencies): "Hardy-Weinberg", never blank.
#include <QFile>
#include <QPushButton>
#include <cstdlib>

#include "app/strviev.h"
#include "linkage_fixture.h"
#include "res/resource.h"
#include "results/archtables.h"
#include "results/savetable.h"
#include "results/ui/childtable.h"
#include "tests/common/modal_steps.h"

namespace {

using namespace orv_apptest;

class LinkageRerunFromTable : public LinkageTest {
protected:
    void Save(orv::CSegrModelDlg* dlg) {
        auto steps = std::make_unique<orv_test::ModalSteps>(std::vector<orv_test::ModalStep>{
            {"142", [&](QWidget* box) {
                 auto* save = box->findChild<QPushButton*>(QString::number(orv::savetable_ids::kSave));
                 ASSERT_NE(save, nullptr);
                 save->click();
                 if (box->isVisible()) save->click();
             }}});
        dlg->SendCommand(orv::segr_ids::kSave);
        Pump();
    }
};

TEST_F(LinkageRerunFromTable, TraitGenotypicDistributionShowsTheFittedTraitModel) {
    const std::string path = ExamplePath();
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* segr = Launch(*ViewOf(doc), doc);
    ASSERT_NE(segr, nullptr);
    orv::CSegrModelDlg* dlg = segr->Dialog();
    dlg->Choose(orv::segr_ids::kTrait, dlg->FindExact(orv::segr_ids::kTrait, "Height"));
    dlg->Choose(orv::segr_ids::kGenotypes, dlg->FindExact(orv::segr_ids::kGenotypes, "Arbitrary"));
    ASSERT_EQ(dlg->m_settings.Segr().genotypes, 1);
    dlg->SendCommand(orv::segr_ids::kRun);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    Save(dlg);
    ASSERT_EQ(orv::TableCount(*doc), 1u);

    struct Case {
        uint32_t command;
        int32_t word3;
        const char* genotypes;
        const char* generalLabel;
    };
    const Case cases[] = {
        {orv::res::ID_LINKAGE_MODEL_BASED, 1, "Arbitrary", "General Genotypic Distribution"},
        {orv::res::ID_LINKAGE_JSL, 2, "Hardy-Weinberg", "General Genotypic Distribution"},
        {orv::res::ID_LINKAGE_JSLD, 3, "Hardy-Weinberg", "Gene interaction"},
    };
    for (const Case& c : cases) {
        orv::CChildTable* table = OpenTable(doc);
        ASSERT_NE(table, nullptr) << c.command;
        table->SelectColumn(0);
        orv::CCmdUI ui(c.command);
        table->OnCmdMsg(c.command, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        ASSERT_TRUE(ui.m_bEnabled) << c.command;
        table->OnCmdMsg(c.command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        auto* w = dynamic_cast<TestLinkageHost*>(doc->childWindows.back());
        ASSERT_NE(w, nullptr) << c.command;
        orv::CLinkageModelDlg& link = *w->Dialog();
        EXPECT_EQ(link.m_settings.W(3), c.word3) << c.command;
        EXPECT_EQ(link.GetDlgItemText(orv::link_ids::kGenotypes), c.genotypes) << c.command;
        EXPECT_FALSE(link.IsEnabled(orv::link_ids::kGenotypes));
        EXPECT_EQ(link.GetDlgItemText(orv::link_ids::kGeneralDistributionLabel), c.generalLabel) << c.command;
        // The panel's trait model: the allele frequency (row 0) or the two arbitrary ones.
        const orv::CParamTableDlg& panel = *link.Panel();
        EXPECT_EQ(panel.m_rows[0].position >= 0, c.word3 != 1) << c.command;
        EXPECT_EQ(panel.m_rows[1].position >= 0, c.word3 == 1) << c.command;
        if (c.word3 == 2) {
            const QImage shot = w->grab().toImage();
            EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/linkage_jsl_rerun.png"));
        }
        // Closed, and gone while its sample still is.
        w->close();
        Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
