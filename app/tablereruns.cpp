// The results-table windows' part that needs the model windows: the ten re-runs of a saved
// variant through the launch sequence, whether each one's window class exists, and the
// opening of a table from the navigator. Every check of a re-run comes before anything is
// staged, so a refused re-run leaves the sample view's staged model as it was.
#include "app/tablereruns.h"

#include <QMdiArea>

#include "app/launchers.h"
#include "app/sampletables.h"
#include "framework/core/msgbox.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/winapp.h"
#include "models/ui/marsegchild.h"
#include "models/ui/tabdiagram.h"
#include "results/ui/childtable.h"

namespace orv {

namespace {

// The caption of every refusal box that Refused shows.
constexpr const char* kCaption = "ORV";

// The first model window of the document of that class (and kind, when kind is not -1).
IModelWindow* FindModelWindow(CVesku1Doc& doc, ModelWindowClass cls, int kind) {
    // The document's child windows are searched in order, and the first model window whose
    // launched class (and kind, when asked for) matches is returned.
    for (CSampleChildWindow* c : doc.childWindows)
        if (auto* w = dynamic_cast<IModelWindow*>(c))
            if (w->launchedClass == static_cast<int>(cls) && (kind < 0 || w->launchedKind == kind)) return w;
    return nullptr;
}

// An empty text means the re-run may go on. Any other text is shown in a box and counts as a
// refusal, so each caller returns false on true.
bool Refused(const std::string& text) {
    if (text.empty()) return false;
    MessageBox(text, kCaption, MB_OK);
    return true;
}

// The pane of an open bivariate window: 1 upper, 0 lower, -1 stop. A window of the kind
// open for another sample refuses with the launch sequence's one-window message.
int ChoosePane(CVesku1Doc& doc, ModelWindowClass cls, int kind, const int32_t& flag, const char* oneWindow,
               IModelWindow*& open) {
    // open is cleared first, so it is null on every path that finds no window.
    open = nullptr;
    // A flag other than 1 means no window of this kind is open: the caller launches a new one and
    // loads it as the upper pane.
    if (flag != 1) return 1;
    open = FindModelWindow(doc, cls, kind);
    // The flag is set but this document has no such window, so the open one belongs to another
    // sample and the re-run stops.
    if (open == nullptr) {
        MessageBox(oneWindow, std::string(), MB_OK);
        return -1;
    }
    // Yes gives the upper pane (1), No the lower (0), Cancel stops (-1).
    const int answer = MessageBox(kMsgLoadTraitModel, kCaptionLoadTraitModel, MB_YESNOCANCEL);
    if (answer == IDCANCEL) return -1;
    return answer == IDYES ? 1 : 0;
}

void ShowOpen(IModelWindow* w) {
    // The frame is made the main MDI area's active window when it has a main frame, and is
    // maximised either way.
    CMDIChildWnd* f = w->Frame();
    if (CMDIFrameWnd* main = f->GetMDIFrame()) main->MdiArea()->setActiveSubWindow(f);
    f->showMaximized();
}

}  // namespace

// Any command not listed returns false. Commands served by the MarSegChild window also need their
// own dialog kind: 0, 3 or 6.
bool RerunWindowAvailable(TableCommand c) {
    switch (c) {
        case TableCommand::Segregation: return HasModelWindow(ModelWindowClass::ChildButton);
        case TableCommand::MarkerSegregation:
            return HasModelWindow(ModelWindowClass::MarSegChild) && HasMarSegDialog(0);
        case TableCommand::ModelBased:
        case TableCommand::Jsl:
        case TableCommand::Jsld: return HasModelWindow(ModelWindowClass::LinkChild);
        case TableCommand::Bivariate: return HasModelWindow(ModelWindowClass::BivarFrame);
        case TableCommand::VcUnivariate:
            return HasModelWindow(ModelWindowClass::MarSegChild) && HasMarSegDialog(3);
        case TableCommand::QuasiUnivariate:
            return HasModelWindow(ModelWindowClass::MarSegChild) && HasMarSegDialog(6);
        case TableCommand::VcBivariate:
        case TableCommand::QuasiBivariate: return HasModelWindow(ModelWindowClass::VCBivarFrame);
        default: return false;
    }
}

bool RerunFromTable(CChildTable& window, TableCommand c) {
    CVesku1Doc* doc = window.m_pDoc;
    Arch_tables* table = window.m_pTable;
    const Arch_column* v = window.SelectedVariant();
    auto* view = doc != nullptr ? dynamic_cast<CVesku1View*>(doc->m_pView) : nullptr;
    // A missing document, table, selected variant or sample view, or an absent window class,
    // returns false before anything is staged or shown.
    if (doc == nullptr || table == nullptr || v == nullptr || view == nullptr || !RerunWindowAvailable(c)) return false;
    const int32_t type = table->m_nType;
    switch (c) {
        case TableCommand::Segregation:
        case TableCommand::MarkerSegregation: {
            if (Refused(RerunRefusal(*doc, *table))) return false;
            // Types other than 0 and 2 return false without a box.
            if (type != 0 && type != 2) return false;  // a type-7 table opens nothing
            QWidget* opened = view->OpenArchivedModel(*v, table->GetTraitName(), table->GetCovariateName(), type, nullptr);
            if (opened == nullptr) return false;
            // With an error request, the opened window is run with errors only if it is a model
            // window; a plain widget is left as opened.
            if (window.m_bErrorRequest)
                if (auto* w = dynamic_cast<IModelWindow*>(opened)) w->RunWithErrors(ErrorRunType(type), false);
            return true;
        }
        case TableCommand::ModelBased:
        case TableCommand::Jsl:
        case TableCommand::Jsld: {
            if (Refused(RerunRefusal(*doc, *table))) return false;
            // ModelBased gives 0, Jsl 1 and Jsld 2.
            const int variant = c == TableCommand::Jsl ? 1 : c == TableCommand::Jsld ? 2 : 0;
            // Staging happens only after the table refusal passes; StageLinkage can still refuse,
            // and the launch follows only when it does not.
            if (Refused(StageLinkage(*doc, *table, *v, variant, view->m_staging))) return false;
            return LaunchLinkageModel(*view) != nullptr;
        }
        case TableCommand::Bivariate: {
            IModelWindow* open = nullptr;
            // The pane is chosen before the table refusal, for a window of any kind (-1). A Cancel
            // or a refusal returns before StageVariant, so the staged model is untouched.
            const int pane = ChoosePane(*doc, ModelWindowClass::BivarFrame, -1, g_bBivarWindowOpen, kMsgOneBivariate, open);
            if (pane < 0) return false;
            if (Refused(RerunRefusal(*doc, *table))) return false;
            StageVariant(*doc, *table, *v, view->m_staging);
            if (open == nullptr)
                return LaunchModelWindow(*view, ModelWindowClass::BivarFrame, 0,
                                         LaunchSpec{"I", &g_bBivarWindowOpen, kMsgOneBivariate, false, true}) != nullptr;
            // An open window gets the staged variant in the chosen pane, upper when pane is 1; no
            // variant is passed directly here.
            open->LoadTraitPane(pane == 1, nullptr);
            ShowOpen(open);
            return true;
        }
        case TableCommand::VcUnivariate:
        case TableCommand::QuasiUnivariate: {
            // The covariate-list check runs only when the table check passed, so the user sees at
            // most one box.
            if (Refused(RerunRefusal(*doc, *table)) || Refused(CovariateListRefusal(*doc, *table, *v))) return false;
            // Kinds 3 and 6 are the same dialog kinds that RerunWindowAvailable requires for these
            // commands.
            const int kind = c == TableCommand::VcUnivariate ? 3 : 6;
            IModelWindow* w = LaunchModelWindow(*view, ModelWindowClass::MarSegChild, kind, AtDialogLaunch());
            if (w == nullptr) return false;
            w->LoadVariant(*v);
            // Unlike the segregation re-run, RunWithErrors gets true as its second argument here.
            if (window.m_bErrorRequest) w->RunWithErrors(ErrorRunType(type), true);
            return true;
        }
        case TableCommand::VcBivariate:
        case TableCommand::QuasiBivariate: {
            // quasi picks the flag, the one-window message and the window kind together, so the
            // ordinary and quasi windows are tracked apart.
            const int quasi = c == TableCommand::QuasiBivariate ? 1 : 0;
            int32_t& flag = quasi != 0 ? g_bQVCBivarWindowOpen : g_bVCBivarWindowOpen;
            const char* oneWindow = quasi != 0 ? kMsgOneQVCBivariate : kMsgOneVCBivariate;
            IModelWindow* open = nullptr;
            const int pane = ChoosePane(*doc, ModelWindowClass::VCBivarFrame, quasi, flag, oneWindow, open);
            if (pane < 0) return false;
            if (Refused(RerunRefusal(*doc, *table)) || Refused(CovariateListRefusal(*doc, *table, *v))) return false;
            // An open window is reused; otherwise a new one is launched. Either way the pane is
            // loaded with the selected variant v.
            IModelWindow* w = open;
            if (w == nullptr) {
                w = LaunchModelWindow(*view, ModelWindowClass::VCBivarFrame, quasi,
                                      LaunchSpec{"Bivariate Variance Component", &flag, oneWindow, false, true});
                if (w == nullptr) return false;
            }
            w->LoadTraitPane(pane == 1, v);
            ShowOpen(w);
            return true;
        }
        default: return false;
    }
}

CChildTable* OpenTableWindow(CVesku1Doc& doc, Arch_tables* table, const CRect& rect) {
    CMDIFrameWnd* main = AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr;
    // With no main window, or a table not listed by the document, nothing opens.
    if (main == nullptr || !HasTable(doc, table)) return nullptr;
    // A table already shown comes forward instead of opening a second time.
    for (CSampleChildWindow* c : doc.childWindows) {
        auto* open = dynamic_cast<CChildTable*>(c);
        // Error-correlation windows, windows of other tables and windows being destroyed are
        // skipped, so only a live plain table window of this table is reused.
        if (open == nullptr || dynamic_cast<CErrCorel*>(open) != nullptr || open->m_pTable != table ||
            open->IsDestroying())
            continue;
        if (open->isMinimized()) open->showNormal();
        open->MDIActivate();
        return open;
    }
    auto* w = new CChildTable();
    w->m_pDoc = &doc;
    w->m_pSampleView = dynamic_cast<QWidget*>(doc.m_pView);
    w->m_pTable = table;
    // A failed Create releases the window through deleteLater and leaves the model-window count as
    // it was.
    if (!w->Create(main, rect)) {
        w->deleteLater();
        return nullptr;
    }
    // The count rises only for a window that was actually created.
    ++doc.m_nModelWindows;
    return w;
}

void RegisterTableCommands() {
    CChildTable::s_rerun = &RerunFromTable;
    CChildTable::s_rerunAvailable = &RerunWindowAvailable;
    // Tools/Diagram of a principal-phenotype table opens the diagram of its fields.
    CChildTable::s_openDiagram = [](CChildTable& table, const DiagramFields& fields) {
        // True only when the table window has a document and OpenTabDiagram returned a window.
        return table.m_pDoc != nullptr && OpenTabDiagram(*table.m_pDoc, fields, table.GetMDIFrame()) != nullptr;
    };
}

}  // namespace orv
