/*
 * Creates model-analysis windows in the main frame's MDI area from factories registered by window
 * class, and a class must be registered before it can be launched. A launch checks the document
 * and the factory, refuses a second window when the spec's one-window flag is 1, and builds the
 * window at nine tenths of the MDI client. It then stamps the window's class and kind, adds it to
 * the document's windows and count, and shows it as the LaunchSpec asks. OpenArchivedModel first
 * stages a stored variant in m_staging, then picks the class and kind from the analysis type.
 */
#include "app/launchers.h"

#include <QMdiArea>
#include <map>

#include "app/mainfrm.h"
#include "framework/core/msgbox.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/winapp.h"
#include "models/ui/bivarframe.h"
#include "models/ui/linkchild.h"
#include "results/tablecommands.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

std::map<ModelWindowClass, ModelWindowFactory>& Factories() {
    // Built on the first call and shared by registration and launch.
    static std::map<ModelWindowClass, ModelWindowFactory> f;
    return f;
}

CMDIFrameWnd* MainFrame() { return AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr; }

CRect MainClientNineTenths() {
    CMDIFrameWnd* main = MainFrame();
    // Without a main frame or an MDI area, the rect is empty.
    if (main == nullptr || main->MdiArea() == nullptr) return {};
    return NineTenths(main->MdiArea()->width(), main->MdiArea()->height());
}

// Creates the window in rect; false (and the object freed) when it is not made.
bool CreateModelWindow(IModelWindow* w, const std::string& title, const CRect& rect) {
    CMDIFrameWnd* main = MainFrame();
    CMDIChildWnd* frame = w != nullptr ? w->Frame() : nullptr;
    if (main == nullptr || frame == nullptr || !frame->LoadFrame(main, nullptr)) {
        if (frame != nullptr) frame->deleteLater();
        return false;
    }
    // The class is applied only after LoadFrame succeeds, and OnCreated runs last, once the title
    // and geometry are set.
    ApplyModelWindowClass(frame);
    frame->setWindowTitle(QString::fromStdString(title));
    frame->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    w->OnCreated(rect);
    return true;
}

// The list and the counter change together, and both launch paths append through here.
void AppendAndCount(CVesku1Doc& doc, IModelWindow* w) {
    doc.childWindows.push_back(w);
    ++doc.m_nModelWindows;
}

// Enlarges r by grow on its right and bottom edges before moving the frame: 0,0,900,630 with grow
// 35 becomes 0,0,935,665.
void MoveTo(IModelWindow* w, CRect r, int grow) {
    r.right += grow;
    r.bottom += grow;
    w->Frame()->setGeometry(r.left, r.top, r.Width(), r.Height());
}

// A made window shown as its launch options ask: maximised, or restored at its dialog's size.
void ShowLaunched(IModelWindow* w, const LaunchSpec& spec) {
    // The move comes first; without restoreAtDialog the window is then maximised, so the grown
    // dialog rect is where it restores to.
    if (spec.moveToDialog) MoveTo(w, w->DialogRect(), 35);
    if (spec.restoreAtDialog) {
        // Activated while another window is maximised, the window would open maximised too:
        // it is shown restored, activated, and restored again at its place if need be.
        w->Frame()->showNormal();
        if (CMDIFrameWnd* main = MainFrame()) main->MdiArea()->setActiveSubWindow(w->Frame());
        if (w->Frame()->isMaximized()) w->Frame()->showNormal();
        MoveTo(w, w->DialogRect(), 50);
        return;
    }
    w->Frame()->showMaximized();
}

}  // namespace

void RegisterModelWindow(ModelWindowClass cls, ModelWindowFactory factory) { Factories()[cls] = std::move(factory); }
// A class registered with an empty factory counts as absent.
bool HasModelWindow(ModelWindowClass cls) { return Factories().count(cls) != 0 && Factories()[cls]; }

CRect NineTenths(int clientWidth, int clientHeight) {
    // The origin stays at 0,0 and sizes are truncated: a 1000 by 705 client gives 900 by 634.
    return {0, 0, static_cast<int>(clientWidth * 0.9), static_cast<int>(clientHeight * 0.9)};
}

LaunchSpec IntervalLinkageLaunch() {
    LaunchSpec spec;
    spec.restoreAtDialog = true;
    return spec;
}

IModelWindow* LaunchModelWindow(CVesku1View& view, ModelWindowClass cls, int kind, const LaunchSpec& spec,
                                void* sourceModel) {
    CVesku1Doc* doc = view.GetDocument();
    if (doc == nullptr || !HasModelWindow(cls)) return nullptr;
    // Only a flag value of 1 refuses; the message has an empty caption, and its text is empty when
    // refusal is null.
    if (spec.oneWindowFlag != nullptr && *spec.oneWindowFlag == 1) {
        MessageBox(spec.refusal != nullptr ? spec.refusal : "", std::string(), MB_OK);
        return nullptr;
    }
    const CRect rect = MainClientNineTenths();
    // A null from the factory makes CreateModelWindow return false.
    IModelWindow* w = Factories()[cls](ModelWindowArgs{&view, doc, kind, sourceModel});
    if (!CreateModelWindow(w, spec.title, rect)) return nullptr;
    w->launchedClass = static_cast<int>(cls);
    w->launchedKind = kind;
    AppendAndCount(*doc, w);
    // The window joins the document before it is shown, and the splitter is shown after that first
    // show.
    ShowLaunched(w, spec);
    if (spec.splitter) {
        w->ShowSplitter();
        w->Frame()->update();
    }
    return w;
}

// ---------------------------------------------------------------------------------------
// The view's launchers

void CVesku1View::OnSegregationConventional() {
    // Cleared so that the new window does not take over a variant staged by OpenArchivedModel.
    m_staging.variantLoaded = 0;
    LaunchModelWindow(*this, ModelWindowClass::ChildButton, 0, LaunchSpec{});
}

void CVesku1View::OnMarkerSegregation() {
    // A fresh model: nothing staged is taken over.
    m_staging.variantLoaded = 0;
    LaunchModelWindow(*this, ModelWindowClass::MarSegChild, 0, LaunchSpec{});
}

// The window moves to the dialog rect grown by 35, then is maximised.
LaunchSpec AtDialogLaunch() {
    LaunchSpec spec;
    spec.moveToDialog = true;
    return spec;
}

void CVesku1View::OnTdt() {
    m_staging.variantLoaded = 0;
    LaunchModelWindow(*this, ModelWindowClass::MarSegChild, 1, AtDialogLaunch());
}

void CVesku1View::OnVarCompUnivariate() { LaunchModelWindow(*this, ModelWindowClass::MarSegChild, 3, AtDialogLaunch()); }

void CVesku1View::OnQuasiUnivariate() { LaunchModelWindow(*this, ModelWindowClass::MarSegChild, 6, AtDialogLaunch()); }

void CVesku1View::OnPrincipalPhenotype() { LaunchModelWindow(*this, ModelWindowClass::MarSegChild, 5, AtDialogLaunch()); }

void CVesku1View::OnTriangleMatrix() { LaunchModelWindow(*this, ModelWindowClass::MarSegChild, 7, AtDialogLaunch()); }

void CVesku1View::OnBivariate() {
    LaunchSpec spec;
    spec.title = CBivarFrame::kTitle;
    // While g_bBivarWindowOpen is 1, a second bivariate window is refused with kMsgOneBivariate.
    spec.oneWindowFlag = &g_bBivarWindowOpen;
    spec.refusal = kMsgOneBivariate;
    spec.splitter = true;
    LaunchModelWindow(*this, ModelWindowClass::BivarFrame, 0, spec);
}

void CVesku1View::OnLinkageMarkers() {
    LaunchModelWindow(*this, ModelWindowClass::LinkChild, CLinkChild::kMarkers, LaunchSpec{});
}

IModelWindow* LaunchLinkageModel(CVesku1View& view) {
    return LaunchModelWindow(view, ModelWindowClass::LinkChild, CLinkChild::kModelBased, LaunchSpec{});
}

// Variance Component/Bivariate and Quasi-VCA/Bivariate: one window of each sort; kind 1
// is the quasi form.
namespace {
void LaunchVCBivariate(CVesku1View& view, int kind) {
    LaunchSpec spec;
    spec.title = VCBivarFrame::kTitle;
    // Each kind has its own flag and message, so an open quasi window does not block the plain
    // one.
    spec.oneWindowFlag = kind == 1 ? &g_bQVCBivarWindowOpen : &g_bVCBivarWindowOpen;
    spec.refusal = kind == 1 ? kMsgOneQVCBivariate : kMsgOneVCBivariate;
    spec.splitter = true;
    LaunchModelWindow(view, ModelWindowClass::VCBivarFrame, kind, spec);
}
}  // namespace

void CVesku1View::OnVCBivariate() { LaunchVCBivariate(*this, 0); }

void CVesku1View::OnQuasiBivariate() { LaunchVCBivariate(*this, 1); }

void CVesku1View::OnBiCrossSectional() { LaunchModelWindow(*this, ModelWindowClass::MarSegChild, 2, LaunchSpec{}); }

QWidget* CVesku1View::OpenArchivedModel(const Arch_column& variant, const std::string& traitTitle,
                                        const std::string& secondTitle, int32_t analysisType, void* sourceModel) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return nullptr;
    // The staging area: flag, titles, settings and the stored words of rows 0 to 48, then
    // the variant's pedigree selection.
    m_staging.variantLoaded = 1;
    m_staging.traitName = traitTitle;
    m_staging.covariateName = secondTitle;
    variant.GetSettings(m_staging.settings);
    StageVariantRows(variant, m_staging);
    RestorePedigreeSelection(*doc, variant);
    const CRect rect = MainClientNineTenths();
    // Like LaunchModelWindow, but with no one-window check and the fixed title I; each branch
    // below does its own appending and showing.
    auto make = [&](ModelWindowClass cls, int kind) -> IModelWindow* {
        if (!HasModelWindow(cls)) return nullptr;
        IModelWindow* w = Factories()[cls](ModelWindowArgs{this, doc, kind, sourceModel});
        if (!CreateModelWindow(w, "I", rect)) return nullptr;
        w->launchedClass = static_cast<int>(cls);
        w->launchedKind = kind;
        return w;
    };
    IModelWindow* w = nullptr;
    // Type 0 or below opens ChildButton; types 2 and 3 open MarSegChild kinds 0 and 1; 12 opens
    // kind 4 and 9 opens kind 3. Any other value opens nothing, yet the staging and pedigree
    // selection have already changed.
    if (analysisType <= 0) {
        if ((w = make(ModelWindowClass::ChildButton, 0)) != nullptr) {
            AppendAndCount(*doc, w);
            w->Frame()->showMaximized();
        }
    } else if (analysisType == 2 || analysisType == 3) {
        if ((w = make(ModelWindowClass::MarSegChild, analysisType == 2 ? 0 : 1)) != nullptr) {
            std::array<int32_t, 100> pairs{};
            // Pairs are laid out flat in order: pair 1 holding 7 and 9 lands in slots 2 and 3, and
            // unused slots stay zero.
            for (size_t k = 0; k < variant.m_pairs.size(); ++k) {
                pairs[2 * k] = variant.m_pairs[k][0];
                pairs[2 * k + 1] = variant.m_pairs[k][1];
            }
            // The marker pairs are copied in before the window joins the document.
            w->CopyMarkerPairs(pairs);
            AppendAndCount(*doc, w);
            w->Frame()->showMaximized();
        }
    } else if (analysisType == 12) {
        if ((w = make(ModelWindowClass::MarSegChild, 4)) != nullptr) {
            AppendAndCount(*doc, w);
            ShowLaunched(w, IntervalLinkageLaunch());
        }
    } else if (analysisType == 9) {
        if ((w = make(ModelWindowClass::MarSegChild, 3)) != nullptr) {
            AppendAndCount(*doc, w);
            w->Frame()->showMaximized();
            // The variant is loaded only after the window is maximised.
            w->LoadVariant(variant);
        }
    }
    // The caller gets the frame widget, or null when no window was made.
    return w != nullptr ? w->Frame() : nullptr;
}

}  // namespace orv
