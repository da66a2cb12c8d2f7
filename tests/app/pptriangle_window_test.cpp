// The principal-phenotype and triangle-matrix windows opened from the menu on the bundled
// example: titles, help, the refused close, pictures; a run of each against the library's
// own PrincipalPhenotype and TriangleModels called here on arrays the test builds itself
// (the traits standardised here, the relative pairs of the test kit); and the diagram window
// of a ten-trait table with its Edit/Copy.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cmath>
#include <cstdio>

#include "app/tablereruns.h"
#include "direct_sample.h"
#include "framework/ui/modalrunner.h"
#include "results/archtables.h"
#include "results/ui/childtable.h"
#include "results/ui/savetabledlg.h"
#include "framework/ui/clipboard.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/help.h"
#include "framework/ui/mdiframe.h"
#include "library/interface/vesku_dll.h"
#include "models/ui/marsegchild.h"
#include "models/ui/multitraitvcdlgs.h"
#include "models/ui/tabdiagram.h"
#include "optim/optim.h"
#include "optim/ui/paramtabledlg.h"
#include "results/tablecommands.h"
#include "sample/traitchar.h"
#include "segr_fixture.h"
#include "vc_direct.h"

namespace {

using namespace orv_apptest;
using namespace orv::vc_ids;

// Opens principal-phenotype and triangle windows through the sample view's menu commands and
// drives their dialogs by command ids.
class PpTriangleWindow : public SegrTest {
protected:
    // Installed modal runners are cleared first, so a runner set by one test, such as the
    // save-table one, cannot answer a dialog in the next.
    void TearDown() override {
        orv::ClearModalRunners();
        SegrTest::TearDown();
    }
    // Returns the newest entry of childWindows, which is the window this command opened only if
    // the command added one; null when there is no view, no child window, or the newest is not a
    // CMarSegChild.
    orv::CMarSegChild* OpenFromMenu(orv::CVesku1Doc* doc, uint32_t command) {
        orv::CVesku1View* view = ViewOf(doc);
        if (view == nullptr) return nullptr;
        view->OnCmdMsg(command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        return doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    }
    // Selects the trait by exact name in the covariate list and then adds it, as a user would.
    static void Add(orv::CPrincipalPhenotypeDlg* d, const char* trait) {
        d->SetCurSel(kCovariate, d->FindExact(kCovariate, trait));
        d->SendCommand(kAddCovariate);
    }
    // Boxes are cleared first so only the run's own messages are seen; returns false if the panel
    // still runs when PumpUntil gives up at 300000.
    bool RunToEnd(orv::CVarCompModelDlg* d) {
        m_boxes->Clear();
        d->SendCommand(kRun);
        return orv_test::PumpUntil([d] { return !d->Panel()->IsRunning(); }, 300000);
    }
    // A fixed size of 1000 by 720 makes the saved pictures comparable between runs.
    static void Shoot(QWidget* w, const char* name) {
        w->showNormal();
        w->resize(1000, 720);
        Pump();
        EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath(name)));
    }
};

using PpTriangleEndToEnd = PpTriangleWindow;

TEST_F(PpTriangleWindow, TitlesHelpAndTheRefusedClose) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* pp = OpenFromMenu(doc, orv::res::ID_PRINCIPAL_PHENOTYPE);
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ(pp->windowTitle().toStdString(), doc->GetTitle() + " - Principal Phenotype Model 1");
    auto* ppDlg = dynamic_cast<orv::CPrincipalPhenotypeDlg*>(pp->Dialog());
    ASSERT_NE(ppDlg, nullptr);
    EXPECT_EQ(ppDlg->Model().m_settings.Code(), orv::kCodePrincipal);
    ASSERT_NE(ppDlg->Panel(), nullptr);
    EXPECT_FALSE(ppDlg->Panel()->isVisible());  // no trait listed yet
    orv::CMarSegChild* tri = OpenFromMenu(doc, orv::res::ID_TRIANGLE_MATRIX);
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->windowTitle().toStdString(), doc->GetTitle() + " - Triangle Matrix 2");
    auto* triDlg = dynamic_cast<orv::CTriangleVCDlg*>(tri->Dialog());
    ASSERT_NE(triDlg, nullptr);
    // The window presets 17; the dialog runs with its own 18.
    EXPECT_EQ(triDlg->Model().m_settings.Code(), orv::kCodeTriangle);
    // Both windows ask for vesku1.chm, the principal-phenotype one at context 33 and the triangle
    // one at 47.
    for (auto [w, context] : {std::pair{pp, 33u}, std::pair{tri, 47u}}) {
        orv::ClearHelpRequests();
        w->OnHelpInfo();
        ASSERT_EQ(orv::HelpRequests().size(), 1u);
        EXPECT_EQ(orv::HelpRequests()[0].file, "vesku1.chm");
        EXPECT_EQ(orv::HelpRequests()[0].context, context);
    }
    orv::ClearHelpRequests();
    ppDlg->OnHelpInfo();  // F1 inside the dialog asks the window
    ASSERT_EQ(orv::HelpRequests().size(), 1u);
    EXPECT_EQ(orv::HelpRequests()[0].context, 33u);

    Add(ppDlg, "Height");
    Add(ppDlg, "Cholesterol");
    EXPECT_TRUE(ppDlg->Panel()->isVisible());
    Shoot(pp, "principal_phenotype_window.png");
    Shoot(tri, "triangle_window.png");

    // While the triangle model maximises, close is refused with the ORV box; the run is then
    // cancelled and awaited so the second close succeeds.
    m_boxes->Clear();
    triDlg->SendCommand(kRun);
    ASSERT_TRUE(triDlg->Panel()->IsRunning());
    tri->close();
    Pump();
    ASSERT_FALSE(m_boxes->Boxes().empty());
    EXPECT_EQ(m_boxes->Boxes().front().text, "Maximization is in progress !!");
    EXPECT_EQ(m_boxes->Boxes().front().caption, "ORV");
    triDlg->SendCommand(kCancel);
    ASSERT_TRUE(orv_test::PumpUntil([triDlg] { return !triDlg->Panel()->IsRunning(); }, 120000));
    tri->close();
    pp->close();
    Pump();
}

// The traits' values standardised here: mean and n - 1 variance over every measured value.
std::vector<float> StandardisedColumn(const orv::CVesku1Doc& doc, const orv::TraitChar& t) {
    const size_t n = static_cast<size_t>(doc.m_nIndividuals);
    // 1e8 marks a missing value, both in this working column and in the returned one.
    std::vector<double> x(n, 1e8);
    for (size_t i = 0; i < n; ++i) {
        // A real trait is read from pxmas, an integer trait from pmas; values at or above 1e8 or
        // 99999999 count as missing.
        if (t.m_nType == orv::TraitChar::kReal && doc.pxmas[t.m_nSlot][i] < 1e8f) x[i] = doc.pxmas[t.m_nSlot][i];
        if (t.m_nType == orv::TraitChar::kInteger && doc.pmas[t.m_nSlot][i] < 99999999) x[i] = doc.pmas[t.m_nSlot][i];
    }
    double s = 0, ss = 0, m = 0;
    for (double v : x)
        if (v < 1e8) s += v, ss += v * v, m += 1;
    // With measured 1, 2 and 3: s = 6, ss = 14, m = 3, so the mean is 2 and sd = sqrt((14 − 12) /
    // 2) = 1. At least two measured values are needed for a finite sd.
    const double mean = s / m, sd = std::sqrt((ss - s * s / m) / (m - 1));
    std::vector<float> out(n, 1e8f);
    for (size_t i = 0; i < n; ++i)
        if (x[i] < 1e8) out[i] = static_cast<float>((x[i] - mean) / sd);
    return out;
}

// What one direct library call leaves: its return code (−1 until called), status, log-likelihood
// and the parameters it wrote back.
struct DirectMulti {
    int32_t result = -1, status = 0;
    double lnL = 0.0;
    VcParameters p;
};

// The setters in the optimiser's order on the test's arrays, then the model export.
template <class Export>
DirectMulti CallMulti(DirectSample& s, const VcParameters& start, const orv::ModelSettings& words,
                      kit::RelativePairTables& pairs, std::vector<float>& matrix, std::vector<float>& output,
                      int32_t n, Export call) {
    // run.p starts as a copy of start, and getOptpar below is handed run.p's arrays, so the
    // library's final estimates end up in run.p rather than in the caller's start.
    DirectMulti run;
    run.p = start;
    ::VarianceDecomposition decomposition{};
    // The sample arrays, the missing mark 1e8f and the standardised matrix are passed in, and the
    // library fills decomposition.
    getBuf16(s.ins.data(), s.dat.data(), s.ips.data(), s.icvl.data(), s.ncv.data(), s.mmm.data(), s.tdat.data(),
             s.probStat.data(), s.luk.data(), 1e8f, matrix.data(), &decomposition);
    getOptpar(run.p.values.data(), run.p.steps.data(), run.p.upper.data(), run.p.lower.data(), run.p.estimate.data(),
              run.p.marks.data(), run.p.links.data(), 1e-6f, 0.5f, 1e-21f);
    const ::ModelSettings m = LibrarySettings(words);
    getModel(&m);
    // Centring values are all zero, and only the first frequency is set, to 1.
    float centring[6] = {};
    float freq[100] = {1.0f};
    getCovpar(0, 0, 0, 0, centring, freq);
    // One zero per individual of the sample.
    std::vector<int32_t> twins(static_cast<size_t>(s.N), 0);
    // n is the caller's: 10 for the principal phenotype and 15 for the triangle models; the return
    // code goes to run.result, the status and lnL through pointers.
    run.result = call(n, 400, 0, nullptr, nullptr, &run.status, &run.lnL, pairs.counts.data(), pairs.pointers.data(),
                      twins.data(), output.data());
    return run;
}

TEST_F(PpTriangleEndToEnd, PrincipalPhenotypeOfHeightAndCholesterol) {
    // The backup Save writes goes beside the copy of the example.
    const QString path = QString::fromStdString(ExamplePath());
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(path.toStdString()));
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* w = OpenFromMenu(doc, orv::res::ID_PRINCIPAL_PHENOTYPE);
    ASSERT_NE(w, nullptr);
    auto* d = dynamic_cast<orv::CPrincipalPhenotypeDlg*>(w->Dialog());
    ASSERT_NE(d, nullptr);
    Add(d, "Height");
    Add(d, "Cholesterol");
    // Settings word 10 reads 2 once both traits are added.
    ASSERT_EQ(d->Model().m_settings.W(10), 2);
    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    const orv::TraitChar* chol = doc->GetTrait(doc->FindTraitKey("Cholesterol"));
    ASSERT_NE(height, nullptr);
    ASSERT_NE(chol, nullptr);

    // The test's arrays: Height missing wherever Cholesterol is, for the mask; the matrix of
    // both traits standardised here.
    const int32_t N = doc->m_nIndividuals;
    // The matrix is the standardised Height column followed by the Cholesterol column, 2 × N
    // values in all.
    std::vector<float> matrix = StandardisedColumn(*doc, *height);
    const std::vector<float> c = StandardisedColumn(*doc, *chol);
    matrix.insert(matrix.end(), c.begin(), c.end());
    // Height is saved, blanked wherever Cholesterol is missing so the built sample's mask leaves
    // those people out, and restored right after BuildSample, so the document ends unchanged.
    std::vector<float> column(doc->pxmas[height->m_nSlot].get(), doc->pxmas[height->m_nSlot].get() + N);
    for (int32_t i = 0; i < N; ++i)
        if (!(c[static_cast<size_t>(i)] < 1e8f)) doc->pxmas[height->m_nSlot][i] = 1e8f;
    DirectSample sample = BuildSample(*doc, *height);
    std::copy(column.begin(), column.end(), doc->pxmas[height->m_nSlot].get());
    kit::RelativePairTables pairs = KitPairs(*doc, sample);
    // The dialog's own check must pass and must have produced the same matrix and mask as the
    // test's arrays, or the direct call below would be run on different data.
    ASSERT_EQ(d->Model().CheckRunData(), 0);
    EXPECT_EQ(d->Model().m_covMatrix, matrix);
    EXPECT_EQ(d->Model().m_trait.m_pWork->luk, sample.luk);
    VcParameters start = FromPanel(*d->Panel(), 14);
    // Slots 10 to 19 get the '*' mark in the direct start.
    for (int s = 10; s <= 19; ++s) start.marks[static_cast<size_t>(s)] = '*';
    // A copy of the settings taken before the run, so the direct call uses the words the dialog
    // ran with.
    const orv::ModelSettings words = d->Model().m_settings;

    ASSERT_TRUE(RunToEnd(d));
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CVarCompModel::kMsgFinished});
    const orv::CParamTableDlg* panel = d->Panel();
    ASSERT_TRUE(panel->m_pOptim);

    // Two rows of 11 values; the size has to equal the dialog's ResultBlock for the element-wise
    // comparison below.
    std::vector<float> output(2 * 11, 0.0f);
    const DirectMulti direct = CallMulti(sample, start, words, pairs, matrix, output, 10, &PrincipalPhenotype);
    // The library may leave pedigrees out as it goes: both masks end alike.
    EXPECT_EQ(panel->m_pOptim->m_inputs.mask, sample.luk);
    ASSERT_EQ(direct.result, 0);
    ASSERT_TRUE(std::isfinite(direct.lnL));
    EXPECT_NEAR(panel->m_pOptim->m_lnL, direct.lnL, 1e-10);
    // The estimates: the components estimated and the two trait scores.
    int compared = 0;
    // Slots 10 and 11 are always compared and slots 0 to 9 only when estimated; at least 4
    // compared thus means at least two estimated components.
    for (int s = 0; s < 12; ++s) {
        if (start.estimate[static_cast<size_t>(s)] == 0 && s < 10) continue;
        ++compared;
        EXPECT_NEAR(panel->m_pOptim->m_values60[static_cast<size_t>(s)], direct.p.values[static_cast<size_t>(s)], 1e-10)
            << "slot " << s;
    }
    EXPECT_GE(compared, 4);
    const std::vector<float>& block = d->Principal().ResultBlock();
    ASSERT_EQ(block.size(), output.size());
    for (size_t k = 0; k < output.size(); ++k) EXPECT_NEAR(block[k], output[k], 1e-10) << k;
    // The combined phenotype the library wrote is the dialog's now.
    const std::vector<float> combined = d->Principal().CombinedPhenotype();
    ASSERT_EQ(combined.size(), static_cast<size_t>(N));
    int measured = 0;
    // The library wrote the combined phenotype into sample.dat; values below 1e8f count as
    // measured.
    for (int32_t i = 0; i < N; ++i) {
        EXPECT_EQ(combined[static_cast<size_t>(i)], sample.dat[static_cast<size_t>(i)]) << i;
        measured += combined[static_cast<size_t>(i)] < 1e8f;
    }
    EXPECT_GT(measured, 0);
    EXPECT_TRUE(d->IsEnabled(kSave));
    Shoot(w, "principal_phenotype_run.png");

    // Save: a variant a trait and the joint one, and (asked) the combined phenotype as a
    // new trait of the sample.
    orv::SetModalRunner<orv::CSaveTableDlg>([&](orv::CSaveTableDlg& dlg) {
        orv::CSaveTable& logic = dlg.Logic();
        logic.OnInitDialog();
        logic.OnSave();
        logic.m_strVariantBox = "Both";
        logic.OnSave();
        return logic.m_bClosed ? orv::IDOK : orv::IDCANCEL;
    });
    // The key is read before Save because the new trait is named "Principal" followed by it.
    const int32_t next = doc->m_nNextTraitKey;
    m_boxes->Clear();
    // Yes answers the question whether to store the combined phenotype as a trait.
    m_boxes->Answer(orv::IDYES);
    d->SendCommand(kSave);
    Pump();
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    orv::Arch_tables* table = orv::TableAt(*doc, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_nType, 14);
    // The three variants are the two traits and the joint one, in that order.
    ASSERT_EQ(table->m_variants.size(), 3u);
    EXPECT_EQ(table->m_variants[0]->GetName(), "Height");
    EXPECT_EQ(table->m_variants[1]->GetName(), "Cholesterol");
    EXPECT_EQ(table->m_variants[2]->GetName(), "Principal");
    const orv::TraitChar* designed = doc->GetTrait(doc->FindTraitKey("Principal" + std::to_string(next)));
    ASSERT_NE(designed, nullptr);
    for (int32_t i = 0; i < N; ++i) EXPECT_EQ(doc->pxmas[designed->m_nSlot][i], combined[static_cast<size_t>(i)]) << i;

    // Tools/Diagram of the table's window draws it.
    orv::CChildTable* tw = orv::OpenTableWindow(*doc, table, orv::CRect{0, 0, 700, 500});
    ASSERT_NE(tw, nullptr);
    tw->MDIActivate();
    Pump();
    // The diagram command must be enabled for the active table window before it is sent.
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_TABLE_DIAGRAM).m_bEnabled);
    const size_t before = doc->childWindows.size();
    tw->OnCmdMsg(orv::res::ID_TABLE_DIAGRAM, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    ASSERT_EQ(doc->childWindows.size(), before + 1);
    auto* diagram = dynamic_cast<orv::CTabDiagram*>(doc->childWindows.back());
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(diagram->m_layout.m_nTraits, 2);
    EXPECT_EQ(diagram->m_layout.m_strCaption[0], "Height");
    EXPECT_EQ(diagram->m_layout.m_strCaption[1], "Cholesterol");
    EXPECT_EQ(diagram->m_layout.m_nComponent, 3);
    // The diagram's first coefficient comes from the joint variant's slot 10.
    EXPECT_DOUBLE_EQ(diagram->m_layout.m_dCoefficient[0], table->m_variants[2]->m_values60[10]);
    diagram->showNormal();
    diagram->resize(700, 600);
    Pump();
    EXPECT_TRUE(diagram->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("pp_diagram_run.png")));
    diagram->close();
    Pump();

    // Without the joint variant the table has too few columns for its two traits.
    orv::DeleteVariant(*doc, *table, table->m_variants[2].get());
    ASSERT_EQ(table->m_variants.size(), 2u);
    m_boxes->Clear();
    const size_t windows = doc->childWindows.size();
    tw->OnCmdMsg(orv::res::ID_TABLE_DIAGRAM, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    // Only the insufficient-columns box appears and no window is added.
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgInsufficientColumns});
    EXPECT_EQ(doc->childWindows.size(), windows);
}

TEST_F(PpTriangleEndToEnd, TriangleOfHeightAndCholesterolAndARefusedSecondRun) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* w = OpenFromMenu(doc, orv::res::ID_TRIANGLE_MATRIX);
    ASSERT_NE(w, nullptr);
    auto* d = dynamic_cast<orv::CTriangleVCDlg*>(w->Dialog());
    ASSERT_NE(d, nullptr);
    // The triangle dialog takes Height as its trait and Cholesterol from the covariate list.
    d->Choose(kTrait, d->FindExact(kTrait, "Height"));
    d->Choose(kCovariate, d->FindExact(kCovariate, "Cholesterol"));
    ASSERT_EQ(d->Model().m_settings.W(10), 2);
    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    const orv::TraitChar* chol = doc->GetTrait(doc->FindTraitKey("Cholesterol"));
    ASSERT_NE(height, nullptr);
    ASSERT_NE(chol, nullptr);

    std::vector<float> matrix = StandardisedColumn(*doc, *height);
    const std::vector<float> c = StandardisedColumn(*doc, *chol);
    matrix.insert(matrix.end(), c.begin(), c.end());
    // The run's sample: every pedigree with anyone measured in either trait.
    DirectSample sample = BuildSample(*doc, *height);
    // Pedigree k's members run from ins[k + 1] up to ins[k + 2]; it is kept (0) if any of them has
    // Height (the first N entries of matrix) or Cholesterol, otherwise masked (1).
    for (int32_t k = 0; k < sample.P; ++k) {
        bool any = false;
        for (int32_t i = sample.ins[static_cast<size_t>(k) + 1]; i < sample.ins[static_cast<size_t>(k) + 2]; ++i)
            any = any || matrix[static_cast<size_t>(i)] < 1e8f || c[static_cast<size_t>(i)] < 1e8f;
        sample.luk[static_cast<size_t>(k)] = any ? 0 : 1;
    }
    kit::RelativePairTables pairs = KitPairs(*doc, sample);
    ASSERT_EQ(d->Model().CheckRunData(), 0);
    EXPECT_EQ(d->Model().m_covMatrix, matrix);
    EXPECT_EQ(d->Model().m_trait.m_pWork->luk, sample.luk);
    // Links default to −1 and marks to a blank for every slot not filled below.
    VcParameters start;
    start.links.fill(-1);
    start.marks.fill(' ');
    // Slot s takes panel row 60 + s for slots 0 to 46; links above 0 drop by 50 (row link 53
    // becomes 3), others stay as they are, and a slot not estimated is marked '*'.
    for (int s = 0; s <= 46; ++s) {
        const orv::ParamRow& r = d->Panel()->m_rows[static_cast<size_t>(60 + s)];
        start.values[static_cast<size_t>(s)] = r.value;
        start.steps[static_cast<size_t>(s)] = r.step;
        start.upper[static_cast<size_t>(s)] = r.upper;
        start.lower[static_cast<size_t>(s)] = r.lower;
        start.estimate[static_cast<size_t>(s)] = r.estimate;
        start.links[static_cast<size_t>(s)] = r.link > 0 ? r.link - 50 : r.link;
        if (r.estimate == 0) start.marks[static_cast<size_t>(s)] = '*';
    }
    const orv::ModelSettings words = d->Model().m_settings;

    // A principal-phenotype window of the same sample may not run meanwhile.
    orv::CMarSegChild* other = OpenFromMenu(doc, orv::res::ID_PRINCIPAL_PHENOTYPE);
    ASSERT_NE(other, nullptr);
    auto* ppDlg = dynamic_cast<orv::CPrincipalPhenotypeDlg*>(other->Dialog());
    ASSERT_NE(ppDlg, nullptr);
    Add(ppDlg, "Height");
    Add(ppDlg, "Cholesterol");
    m_boxes->Clear();
    d->SendCommand(kRun);
    ASSERT_TRUE(d->Panel()->IsRunning());
    ppDlg->SendCommand(kRun);
    // The refusal shows exactly one box and leaves the second panel idle.
    EXPECT_EQ(CountBox(orv::kMsgMaximizationRunning), 1);
    EXPECT_FALSE(ppDlg->Panel()->IsRunning());
    ASSERT_TRUE(orv_test::PumpUntil([d] { return !d->Panel()->IsRunning(); }, 300000));
    Pump();
    const orv::CParamTableDlg* panel = d->Panel();
    ASSERT_TRUE(panel->m_pOptim);

    // One float per row and column of the two-trait triangle output.
    std::vector<float> output(static_cast<size_t>(VESKU_TRIANGLE_ROWS_TWO_TRAITS) * VESKU_TRIANGLE_COLUMNS, 0.0f);
    const DirectMulti direct = CallMulti(sample, start, words, pairs, matrix, output, 15, &TriangleModels);
    EXPECT_EQ(panel->m_pOptim->m_inputs.mask, sample.luk);
    // On the example the series stops at Cholesterol, which shows no familial component
    // (result 4): the rows it fitted up to there are compared.
    ASSERT_TRUE(std::isfinite(direct.lnL));
    EXPECT_GT(direct.lnL, -1e17);
    // The series ends as the library says; a plain end is the usual message.
    if (direct.result == 0) {
        EXPECT_EQ(CountBox(orv::CVarCompModel::kMsgFinished), 1);
    }
    EXPECT_NEAR(panel->m_pOptim->m_lnL, direct.lnL, 1e-10);
    // Slots 0 to 14 are compared, matching the 15 passed as n.
    for (int s = 0; s < 15; ++s)
        EXPECT_NEAR(panel->m_pOptim->m_values60[static_cast<size_t>(s)], direct.p.values[static_cast<size_t>(s)], 1e-10)
            << "slot " << s;
    const std::vector<float>& rows = d->Triangle().ResultBlock();
    ASSERT_EQ(rows.size(), output.size());
    int nonZero = 0;
    for (size_t k = 0; k < output.size(); ++k) {
        // Failure messages number rows and columns at 16 values per row.
        EXPECT_NEAR(rows[k], output[k], 1e-10) << "row " << k / 16 << " column " << k % 16;
        nonZero += output[k] != 0.0f;
    }
    EXPECT_GT(nonZero, 0);
}

// A table of ten component traits and the joint variant, drawn.
orv::DiagramFields TenTraits() {
    orv::DiagramFields f;
    f.title = "Table.1";
    f.component = 3;
    f.traits = 10;
    for (int i = 0; i < 10; ++i) {
        f.names.push_back("Trait" + std::to_string(i + 1));
        // Shares rise 0.03, 0.11, … 0.75; "%4.1f%%" prints " 3.0%" for the first, and the leading
        // blank is cut to "3.0%".
        const double share = 0.08 * (i + 1) - 0.05;
        f.shares.push_back(share);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%4.1f%%", share * 100.0);
        f.shareLabels.push_back(std::string(buf).substr(std::string(buf).find_first_not_of(' ')));
        // Coefficients fall from 0.9 by 0.17 to −0.63; " %6.3f " gives "  0.900 " and " -0.630 ".
        const double coefficient = 0.9 - 0.17 * i;
        f.coefficients.push_back(coefficient);
        std::snprintf(buf, sizeof buf, " %6.3f ", coefficient);
        f.coefficientTexts.push_back(buf);
    }
    // The total and its label are fixed values, not derived from the shares.
    f.total = 0.634;
    f.totalLabel = "63.4%";
    return f;
}

TEST_F(PpTriangleWindow, TabDiagramOfTenTraitsAndItsCopy) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    const size_t before = doc->childWindows.size();
    const int32_t counted = doc->m_nModelWindows;
    orv::CTabDiagram* w = orv::OpenTabDiagram(*doc, TenTraits(), Frame());
    ASSERT_NE(w, nullptr);
    Pump();
    EXPECT_EQ(doc->childWindows.size(), before + 1);
    EXPECT_EQ(doc->m_nModelWindows, counted);  // not counted among the model windows
    EXPECT_EQ(w->windowTitle().toStdString(), "Table.1");
    w->showNormal();
    w->resize(900, 700);
    Pump();
    // Ten circles need more than the window's width: the drawing is wider.
    const orv::CTabDiagramLayout& l = w->m_layout;
    EXPECT_GT(l.m_nWidth, w->Canvas()->width());
    // Ten circles of diameter 2r with nine gaps between them and a margin on each side; with r 40,
    // gap 10 and margin 20 that is 10 × 90 − 10 + 40 = 930.
    EXPECT_EQ(l.m_nWidth, 10 * (2 * l.m_nRadius + l.m_nGap) - l.m_nGap + 2 * l.m_nMargin);
    EXPECT_GT(l.m_nTextWidth, l.m_nTextHeight);
    EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("pp_diagram.png")));

    orv::ClearHelpRequests();
    w->OnHelpInfo();
    ASSERT_EQ(orv::HelpRequests().size(), 1u);
    // The diagram asks for help context 35.
    EXPECT_EQ(orv::HelpRequests()[0].context, 35u);

    // Edit/Copy: the frame from the window context's pixels per millimetre.
    orv::CQtDC reference(w->Canvas(), nullptr);
    // Pixels per millimetre of the canvas's context, from its resolution over its size in
    // millimetres.
    const float perX = static_cast<float>(reference.GetDeviceCaps(orv::HORZRES)) /
                       static_cast<float>(reference.GetDeviceCaps(orv::HORZSIZE));
    const float perY = static_cast<float>(reference.GetDeviceCaps(orv::VERTRES)) /
                       static_cast<float>(reference.GetDeviceCaps(orv::VERTSIZE));
    const orv::CEnhMetaFile mf = w->RecordDiagram();
    EXPECT_EQ(mf.description, "Diagram");
    // The frame is the drawing's size in hundredths of a millimetre: a width of 930 at 4 pixels
    // per millimetre gives 23250.
    EXPECT_EQ(mf.frame, (orv::CRect{0, 0, static_cast<int>(static_cast<float>(l.m_nWidth) / perX * 100.0f),
                                    static_cast<int>(static_cast<float>(l.m_nHeight) / perY * 100.0f)}));
    // Text is placed first so that the missing text afterwards shows the copy replaced the
    // clipboard's contents.
    QGuiApplication::clipboard()->setText("before");
    w->OnCmdMsg(orv::res::ID_EDIT_COPY_PICTURE, orv::CN_COMMAND, nullptr, nullptr);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The picture is offered as PNG, SVG and EMF at once.
    for (const char* type : {orv::kMimePng, orv::kMimeSvg, orv::kMimeEmf}) EXPECT_TRUE(data->hasFormat(type)) << type;
    EXPECT_FALSE(data->hasText());
    QImage pasted;
    ASSERT_TRUE(pasted.loadFromData(data->data(orv::kMimePng), "PNG"));
    EXPECT_TRUE(pasted.save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("pp_diagram_copy.png")));

    // Closing is never refused, also while a model maximises elsewhere.
    orv::g_bMaximizing.store(1);
    w->close();
    Pump();
    orv::g_bMaximizing.store(0);
    EXPECT_EQ(doc->childWindows.size(), before);
}

}  // namespace
