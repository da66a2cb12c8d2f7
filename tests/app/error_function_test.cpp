// Tools/Error Function of a results-table window: the selected variant's model window opens
// and runs at once with standard errors, whatever the table's type. The variance-component
// variant of Height (the additive and residual components) then saves a variant whose cells
// read value ± standard error, the errors of the observed information at the estimate, and
// Errors Corelation is offered for it.
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <string>

#include "archive/formatnumber.h"
#include "models/modelcontrolids.h"
#include "models/modelsession.h"
#include "models/varcompmodel.h"
#include "models/ui/childbutton.h"
#include "models/ui/marsegchild.h"
#include "models/ui/markersegrdlg.h"
#include "models/ui/segrmodeldlg.h"
#include "models/ui/varcompmodeldlg.h"
#include "optim/optim.h"
#include "optim/ui/paramtabledlg.h"
#include "results/archtables.h"
#include "results/tablecommands.h"
#include "results/tablegrid.h"
#include "results/ui/childtable.h"
#include "segr_panel_fixture.h"
#include "sample/traitchar.h"
#include "vc_direct.h"

namespace {

using namespace orv_apptest;
namespace ids = orv::model_ids;

struct ErrorCase {
    const char* name;
    uint32_t command;   // the menu command that opens the model window from the sample
    int32_t tableType;  // the type of the table its Save makes
    int32_t errorRun;   // the run type of the standard errors
    bool hidesRun;      // the variance-component windows hide their Run button
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorFunctionOnEveryTable : public SegrPanelTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    // The newest model window of the document, its dialog and its panel.
    struct Window {
        orv::CModelHostWindow* host = nullptr;
        orv::CDialog* dlg = nullptr;
        orv::CParamTableDlg* panel = nullptr;
    };
    static Window Newest(orv::CVesku1Doc* doc) {
        Window w;
        if (doc->childWindows.empty()) return w;
        w.host = dynamic_cast<orv::CModelHostWindow*>(doc->childWindows.back());
        if (w.host == nullptr) return w;
        w.dlg = w.host->HostedDialog();
        if (auto* s = dynamic_cast<orv::CSegrModelDlg*>(w.dlg)) w.panel = s->Panel();
        if (auto* v = dynamic_cast<orv::CVarCompModelDlg*>(w.dlg)) w.panel = v->Panel();
        return w;
    }
    static void Choose(orv::CDialog* dlg, int id, const std::string& item) {
        const int index = dlg->FindExact(id, item);
        ASSERT_GE(index, 0) << item;
        if (auto* s = dynamic_cast<orv::CSegrModelDlg*>(dlg)) s->Choose(id, index);
        if (auto* v = dynamic_cast<orv::CVarCompModelDlg*>(dlg)) v->Choose(id, index);
    }
    // The last box is a run's good end ("Process of Optimisation is finished", with a point
    // in the variance-component windows).
    bool FinishedWell() const {
        const std::vector<std::string> texts = m_boxes->Texts();
        return !texts.empty() && (texts.back() == orv::CModelSession::kMsgFinished ||
                                  texts.back() == orv::CVarCompModel::kMsgFinished);
    }
    static bool WaitForEnd(const Window& w) {
        return orv_test::PumpUntil([&w] { return !w.panel->IsRunning(); }, 240000);
    }
    // Opens the case's window on Height (over marker D1M1 for the marker segregation),
    // runs it to its end and saves the run into a new table; the table's window.
    orv::CChildTable* FitAndSave(orv::CVesku1Doc* doc, const ErrorCase& c) {
        ViewOf(doc)->OnCmdMsg(c.command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        const Window w = Newest(doc);
        if (w.panel == nullptr) return nullptr;
        Choose(w.dlg, ids::kTrait, "Height");
        if (c.tableType == 2) Choose(w.dlg, orv::major_gene_ids::kMarker, "D1M1");
        m_boxes->Clear();
        w.dlg->SendCommand(ids::kRun);
        if (!WaitForEnd(w)) return nullptr;
        Pump();
        if (!FinishedWell()) {
            ADD_FAILURE() << "the first run did not finish: "
                          << (m_boxes->Texts().empty() ? std::string() : m_boxes->Texts().back());
            return nullptr;
        }
        PlaySaveDialog();
        w.dlg->SendCommand(ids::kSave);
        Pump();
        if (orv::TableCount(*doc) != 1 || orv::TableAt(*doc, 0)->m_nType != c.tableType) {
            ADD_FAILURE() << "no table of type " << c.tableType;
            return nullptr;
        }
        w.host->close();
        Pump();
        return OpenTable(doc);
    }
    static bool Enabled(orv::CChildTable* tw, uint32_t id) {
        orv::CCmdUI ui(id);
        tw->OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
    // Tools/Error Function on the table's first variant; the window it opened, its run
    // started (or ended) already.
    Window ErrorFunction(orv::CVesku1Doc* doc, orv::CChildTable* tw) {
        tw->SelectColumn(0);
        EXPECT_TRUE(Enabled(tw, orv::res::ID_ERROR_FUNCTION));
        m_boxes->Clear();
        const size_t before = doc->childWindows.size();
        tw->OnCmdMsg(orv::res::ID_ERROR_FUNCTION, orv::CN_COMMAND, nullptr, nullptr);
        if (doc->childWindows.size() < before) return {};
        return Newest(doc);
    }
};

// Every table type the command serves: the model window's run carries the standard-error
// request, the table window closes, and the run's variant, saved, holds standard errors.
TEST_P(ErrorFunctionOnEveryTable, TheStandardErrorRequestReachesTheRun) {
    const ErrorCase c = GetParam();
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildTable* tw = FitAndSave(doc, c);
    ASSERT_NE(tw, nullptr);
    // (A marker-segregation run estimates them always.)
    if (c.errorRun != orv::kRunMarkerSegrErr) {
        ASSERT_FALSE(orv::HasStandardErrors(*orv::TableAt(*doc, 0)->m_variants[0]));
    }
    const Window w = ErrorFunction(doc, tw);
    ASSERT_NE(w.panel, nullptr);
    // The run that started is the one with standard errors.
    ASSERT_NE(w.panel->m_pOptim, nullptr);
    EXPECT_EQ(w.panel->m_pOptim->m_nRunType, c.errorRun);
    Pump();
    for (orv::CSampleChildWindow* child : doc->childWindows)
        EXPECT_EQ(dynamic_cast<orv::CChildTable*>(child), nullptr) << "the table window stays open";
    auto* run = w.dlg->findChild<QPushButton*>(QString::number(ids::kRun));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->isHidden(), c.hidesRun);
    ASSERT_TRUE(WaitForEnd(w));
    Pump();
    ASSERT_TRUE(FinishedWell()) << (m_boxes->Texts().empty() ? std::string() : m_boxes->Texts().back());
    PlaySaveDialog();
    w.dlg->SendCommand(ids::kSave);
    Pump();
    ASSERT_EQ(orv::TableAt(*doc, 0)->m_variants.size(), 2u);
    EXPECT_TRUE(orv::HasStandardErrors(*orv::TableAt(*doc, 0)->m_variants[1]));
}

INSTANTIATE_TEST_SUITE_P(Tables, ErrorFunctionOnEveryTable,
                         ::testing::Values(ErrorCase{"Segregation", orv::res::ID_SEGREGATION_CONVENTIONAL, 0, 4, false},
                                           ErrorCase{"MarkerSegregation", orv::res::ID_MARKER_SEGREGATION, 2, 16, false},
                                           ErrorCase{"VarianceComponents", orv::res::ID_VC_UNIVARIATE, 9, 10, true},
                                           ErrorCase{"QuasiVarianceComponents", orv::res::ID_QUASI_UNIVARIATE, 15, 10,
                                                     true}),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// Height A+E: the standard errors of the mean, the additive and the residual variance at the
// maximum are those of the observed information of an own maximum-likelihood fit
// (0.7726, 21.575 and 15.628); the table shows each as value ± error, and Errors Corelation
// is offered for the variant.
TEST_F(ErrorFunctionOnEveryTable, VarianceComponentVariantShowsTheObservedInformationErrors) {
    const ErrorCase c{"VarianceComponents", orv::res::ID_VC_UNIVARIATE, 9, 10, true};
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildTable* tw = FitAndSave(doc, c);
    ASSERT_NE(tw, nullptr);
    const Window w = ErrorFunction(doc, tw);
    ASSERT_NE(w.panel, nullptr);
    ASSERT_TRUE(WaitForEnd(w));
    Pump();
    EXPECT_EQ(CountBox(orv::CVarCompModel::kMsgFinished), 1);
    PlaySaveDialog();
    w.dlg->SendCommand(ids::kSave);
    Pump();
    orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    ASSERT_EQ(table.m_variants.size(), 2u);
    const orv::Arch_column& v = *table.m_variants[1];
    // Slots of the mean, the additive and the residual variance.
    struct Expected {
        int slot;
        double se;
    };
    for (const Expected& e : {Expected{0, 0.7726}, Expected{3, 21.575}, Expected{7, 15.628}}) {
        SCOPED_TRACE(e.slot);
        EXPECT_NEAR(v.GetEstimate(e.slot), e.se, 0.01 * e.se);
    }
    // The other components were not estimated: no error.
    EXPECT_LE(v.GetEstimate(5), 0.0);

    // The same errors from the test's own density: the log-likelihood of Height under the mean
    // and the additive and residual variances, from the kit's pair classifier and Cholesky
    // density, and the inverse of its numerical Hessian at the variant's estimate.
    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    ASSERT_NE(height, nullptr);
    const DirectSample sample = BuildSample(*doc, *height);
    const kit::VcSample vc = KitSample(*doc, sample);
    const kit::VcOracle oracle(vc);
    const std::vector<float> traits(sample.dat.begin(), sample.dat.begin() + sample.N);
    auto lnL = [&](const std::vector<double>& x) {
        kit::VcModel m;
        m.c[0] = x[1];
        m.c[4] = x[2];
        const auto L = oracle.LogLikelihood(m, traits, [&](int) { return x[0]; });
        return L ? *L : -1e18;
    };
    const std::vector<double> estimate{v.m_rows[50].value, v.m_rows[53].value, v.m_rows[57].value};
    EXPECT_NEAR(lnL(estimate), v.GetLogLikelihood(), 1e-2);
    const std::vector<double> own = kit::HessianStandardErrors(lnL, estimate, 1e-2);
    ASSERT_EQ(own.size(), 3u);
    const int errorSlots[3] = {0, 3, 7};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(errorSlots[k]);
        ASSERT_GT(own[k], 0.0);
        EXPECT_NEAR(v.GetEstimate(errorSlots[k]), own[k], 0.01 * own[k]);
    }

    orv::CChildTable* again = OpenTable(doc);
    ASSERT_NE(again, nullptr);
    const orv::CTableGrid& grid = again->Grid();
    ASSERT_EQ(grid.columns.size(), 2u);
    int withError = 0;
    for (const orv::GridCell& cell : grid.columns[1].cells) {
        const size_t pm = cell.text.find('\xB1');
        if (pm == std::string::npos) continue;
        ++withError;
        EXPECT_GT(std::atof(cell.text.c_str() + pm + 1), 0.0) << cell.text;
    }
    EXPECT_EQ(withError, 3);
    for (const orv::GridCell& cell : grid.columns[0].cells)
        EXPECT_EQ(cell.text.find('\xB1'), std::string::npos) << "the plain run has no errors: " << cell.text;
    for (const Expected& e : {Expected{0, 0.7726}, Expected{3, 21.575}, Expected{7, 15.628}}) {
        bool shown = false;
        for (const orv::GridCell& cell : grid.columns[1].cells)
            shown = shown || cell.text.find(std::string("\xB1") + orv::FormatNumber(v.GetEstimate(e.slot))) != std::string::npos;
        EXPECT_TRUE(shown) << "slot " << e.slot;
    }
    again->SelectColumn(0);
    EXPECT_FALSE(Enabled(again, orv::res::ID_ERRORS_CORELATION));
    again->SelectColumn(1);
    EXPECT_TRUE(Enabled(again, orv::res::ID_ERRORS_CORELATION));
}

}  // namespace
