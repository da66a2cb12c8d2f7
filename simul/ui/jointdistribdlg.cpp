#include "simul/ui/jointdistribdlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>

#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/multidoctemplate.h"
#include "framework/ui/winapp.h"
#include "simul/jointbuild.h"
#include "simul/simcommands.h"
#include "simul/simuldoc.h"
#include "simul/ui/resultexprdlg.h"

namespace orv {

namespace {
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CJointDistribDlg::kHelpContext, "joint distribution dialog");

constexpr const char* kIncludeAfterInit = "Include after initialisation";

// CR-LF pairs become LF before the report reaches the text box.
QString Shown(const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace("\r\n", "\n");
    return t;
}

// An open Simulation document of that file.
CSimulDoc* OpenSimulation(const std::string& path) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return nullptr;
    // A document matches by exact path or by SamePath, and documents with no path are skipped, so
    // an empty path never matches one of them.
    for (CDocument* d : app->GetDocManager().GetOpenDocuments())
        if (auto* sim = dynamic_cast<CSimulDoc*>(d); sim != nullptr && !sim->GetPathName().empty() &&
                                                     (sim->GetPathName() == path || SamePath(sim->GetPathName(), path)))
            return sim;
    return nullptr;
}

// The file opened through the Simulation template, without a window shown; null after a
// failure (the document reported why, if it got that far).
CSimulDoc* OpenHidden(const std::string& path) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return nullptr;
    // Only a regular file is opened: a named pipe would wait for a writer for ever.
    if (!IsRegularFile(path)) return nullptr;
    CDocument* already = nullptr;
    // The already-open document MatchTemplate may report goes unused here; the caller has tried
    // OpenSimulation first.
    CDocTemplate* tmpl = app->GetDocManager().MatchTemplate(path, &already);
    if (tmpl == nullptr) return nullptr;
    CDocument* doc = tmpl->OpenDocumentFile(path, false);
    auto* sim = dynamic_cast<CSimulDoc*>(doc);
    if (doc != nullptr && sim == nullptr) {
        // Not a Simulation document: it goes again.
        if (auto* multi = dynamic_cast<CMultiDocTemplate*>(tmpl)) multi->CloseDocument(doc);
        return nullptr;
    }
    return sim;
}
}  // namespace

BEGIN_COMMAND_MAP(CJointDistribDlg, CDialog)
    ON_BN_CLICKED(CJointDistribDlg::IDC_ADD, OnAdd)
    ON_BN_CLICKED(CJointDistribDlg::IDC_DELETE, OnDelete)
    ON_BN_CLICKED(CJointDistribDlg::IDC_EXPRESSION, OnExpression)
    ON_BN_CLICKED(CJointDistribDlg::IDC_ADD_DISTRIBUTION, OnAddDistribution)
    ON_BN_CLICKED(CJointDistribDlg::IDC_DELETE_DISTRIBUTION, OnDeleteDistribution)
    ON_BN_CLICKED(CJointDistribDlg::IDC_OK, OnInit)
    ON_BN_CLICKED(CJointDistribDlg::IDC_COMPUTE, OnCompute)
END_COMMAND_MAP()

CJointDistribDlg::CJointDistribDlg(CSimulDoc& doc, bool typeI, QWidget* parent)
    : CDialog(IDD, parent), form(doc, typeI) {}

// Stop comes first because CloseOpenedDocuments does nothing while the worker still runs.
CJointDistribDlg::~CJointDistribDlg() {
    // Exit: the worker stops and is joined before the objects it works on go.
    if (m_build) m_build->Stop();
    CloseOpenedDocuments();
}

// The worker exists only after the first Init, so before then nothing counts as running.
bool CJointDistribDlg::Running() const { return m_build && m_build->Running(); }

void CJointDistribDlg::BuildDialog() {
    SetWindowText("Joint Distribution");
    AddStatic("Name", MapDialogRect({7, 9, 42, 17}), IDC_NAME_LABEL);
    AddEdit(IDC_NAME, MapDialogRect({45, 7, 200, 19}));
    AddStatic("Tests to include", MapDialogRect({7, 25, 120, 33}));
    AddEdit(IDC_TEST, MapDialogRect({7, 35, 200, 47}));
    AddButton(IDC_EXPRESSION, "Expression", MapDialogRect({7, 51, 62, 65}));
    AddButton(IDC_ADD, "Add", MapDialogRect({68, 51, 120, 65}));
    AddButton(IDC_DELETE, "Delete", MapDialogRect({126, 51, 178, 65}));
    AddStatic("Tests included", MapDialogRect({7, 70, 120, 78}));
    AddList(IDC_TESTS, MapDialogRect({7, 80, 200, 146}));
    AddButton(IDC_OK, "OK", MapDialogRect({7, 152, 60, 166}));
    AddButton(IDCANCEL, "Cancel", MapDialogRect({66, 152, 119, 166}));
    // This empty static shows the worker's stage text during a build, and EndBuild clears it.
    AddStatic("", MapDialogRect({7, 170, 200, 178}), IDC_STAGE);
    progress = new QProgressBar;
    progress->setTextVisible(false);
    AddControl(IDC_PROGRESS, progress, MapDialogRect({7, 182, 200, 190}));
    // The bar stays hidden until a build starts.
    progress->hide();
    AddStatic("Distribution List", MapDialogRect({212, 9, 320, 17}));
    AddList(IDC_FILES, MapDialogRect({212, 19, 440, 90}));
    AddButton(IDC_ADD_DISTRIBUTION, "Add  Distribution", MapDialogRect({212, 94, 300, 108}));
    AddButton(IDC_DELETE_DISTRIBUTION, "Delete  Distribution", MapDialogRect({306, 94, 394, 108}));
    AddButton(IDC_COMPUTE, "Compute", MapDialogRect({212, 112, 270, 126}));
    Enable(IDC_COMPUTE, false);
    auto* report = new QPlainTextEdit;
    report->setReadOnly(true);
    report->setLineWrapMode(QPlainTextEdit::NoWrap);
    AddControl(IDC_REPORT, report, MapDialogRect({212, 130, 440, 190}));
    const CRect size = MapDialogRect({0, 0, 447, 196});
    SetClientSize(size.right, size.bottom);
}

bool CJointDistribDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (form.typeIMode) {
        SetWindowText("Type I Error Testing");
        SetControlText(IDC_OK, "Init");
        SetControlText(IDC_NAME_LABEL, "P Levels");
        if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(IDC_NAME))) e->setPlaceholderText(kIncludeAfterInit);
        Enable(IDC_NAME_LABEL, false);
        Enable(IDC_NAME, false);
    } else if (QWidget* tests = GetDlgItem(IDC_TESTS)) {
        // Only the tests' half: the right edge 13 pixels beyond their list.
        setFixedWidth(tests->geometry().right() + 1 + 13);
    }
    // Returning false keeps the focus just set on the test edit instead of letting the base class
    // choose it.
    FocusControl(IDC_TEST);
    return false;
}

void CJointDistribDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_NAME, form.distName);
    DDX_Text(pDX, IDC_TEST, form.testText);
}

// Both lists are rebuilt from the form each time, so their row indexes match the ones the form's
// delete methods take.
void CJointDistribDlg::ShowLists() {
    ResetContent(IDC_TESTS);
    for (const std::string& t : form.tests) AddItem(IDC_TESTS, t, 0);
    ResetContent(IDC_FILES);
    for (const std::string& f : form.files) AddItem(IDC_FILES, f, 0);
}

void CJointDistribDlg::ShowReport() {
    if (auto* r = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_REPORT))) {
        r->setPlainText(Shown(form.reportText));
        // The cursor moves to the end so the latest lines are in view.
        r->moveCursor(QTextCursor::End);
    }
}

void CJointDistribDlg::OnAdd() {
    // The typed test is read first; after a successful add, the write-back shows whatever AddTest
    // left in the form's fields.
    UpdateData(true);
    if (form.AddTest()) {
        ShowLists();
        UpdateData(false);
    }
    // The focus returns to the test edit whether or not the add succeeded.
    FocusControl(IDC_TEST);
}

void CJointDistribDlg::OnDelete() {
    if (Running()) return;
    // The selected row's index goes to the form, and both lists are redrawn from it.
    form.DeleteTest(GetCurSel(IDC_TESTS));
    ShowLists();
}

void CJointDistribDlg::OnExpression() {
    UpdateData(true);
    // The expression editor opens on the current test text and replaces it only when closed with
    // OK.
    CResultExprDlg editor(form.document);
    editor.m_strExpression = form.testText;
    if (RunModal(editor) == IDOK) {
        form.testText = editor.m_strExpression;
        UpdateData(false);
    }
}

void CJointDistribDlg::OnAddDistribution() {
    if (Running()) return;
    FileDialogRequest request;
    request.open = true;
    request.filters = {{"ORV SimulFiles(*.sim)", "*.sim"}};
    const std::string path = GetFileDialogs().GetFileName(request, this);
    // The lists are redrawn only when AddFile accepts the chosen path.
    if (form.AddFile(path)) ShowLists();
}

void CJointDistribDlg::OnDeleteDistribution() {
    if (Running()) return;
    form.DeleteFile(GetCurSel(IDC_FILES));
    ShowLists();
}

void CJointDistribDlg::OnInit() {
    if (Running()) return;
    UpdateData(true);
    // When the form is not ready, its fields are written back, and in joint mode an empty name
    // gets the focus.
    if (!form.PrepareBuild()) {
        UpdateData(false);
        if (form.distName.empty() && !form.typeIMode) FocusControl(IDC_NAME);
        return;
    }
    CSimulDoc& doc = form.document;
    // The tests are compiled here against every document the worker will read, so that their
    // messages come from this thread.
    if (!form.typeIMode && form.jointDistrib->Initialize(&doc, 0) != 1) {
        // A failed compilation drops the distribution, and the dialog stays as it is.
        form.jointDistrib.reset();
        return;
    }
    if (form.typeIMode) {
        // Documents left from an earlier run are closed first, and the source list is rebuilt in
        // the order of form.files.
        CloseOpenedDocuments();
        m_sources.documents.clear();
        for (const std::string& path : form.files) {
            CSimulDoc* sim = OpenSimulation(path);
            if (sim == nullptr) {
                sim = OpenHidden(path);
                if (sim != nullptr)
                    m_opened.push_back(sim);
                else
                    MessageBox(OpeningFailedText(path), std::string(), MB_OK);
            }
            // A file that could not be opened still gets an entry, a null one, so positions in
            // m_sources.documents match those in form.files.
            m_sources.documents.push_back(sim);
        }
        form.CheckSources(m_sources);
    }

    // The worker is made once and reused. Its dispatcher queues each callback onto this dialog's
    // thread through invokeMethod, which is why the handlers below may touch widgets.
    if (!m_build)
        m_build = std::make_unique<CJointBuild>(
            [this](std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); });
    m_build->onStage = [this](const std::string& s) { SetControlText(IDC_STAGE, s); };
    // A range the worker announces replaces the one set from the iteration count before Start.
    m_build->onRange = [this](int32_t upper) {
        progress->setRange(0, upper);
        progress->show();
    };
    m_build->onPos = [this](int32_t p) { progress->setValue(p); };
    // Status text goes into the name edit, repainted at once so it shows during the build.
    m_build->onStatus = [this](const std::string& s) {
        SetControlText(IDC_NAME, s);
        if (QWidget* w = GetDlgItem(IDC_NAME)) w->repaint();
    };

    // The worker gets raw pointers; the form keeps ownership, and the destructor stops the worker
    // before these objects go.
    CJointBuild* build = m_build.get();
    CJointDistrib* joint = form.jointDistrib.get();
    CJointDistERType1* typeI = form.typeIDistrib.get();
    const int32_t A = form.typeIMode ? form.testedIterations : form.Iterations();
    CJointBuild::Work work;
    if (form.typeIMode) {
        // The work gets its own copy of the sources, so later changes to m_sources do not reach
        // the worker.
        const TypeISources sources = m_sources;
        work = [typeI, joint, sources, A, build](const JointControl& c) {
            return CJointDistribForm::BuildTypeI(*typeI, *joint, sources, A, c,
                                                 [build](const std::string& s) { build->Status(s); });
        };
    } else {
        // Joint mode reads the dialog's own document by reference.
        work = [joint, &doc, A](const JointControl& c) { return CJointDistribForm::BuildJoint(*joint, doc, A, c); };
    }
    // Using max(1, A) keeps the range non-empty when A is 0, because a 0..0 QProgressBar turns
    // into a busy indicator.
    progress->setRange(0, std::max(1, A));
    progress->setValue(0);
    progress->show();
    // When Start refuses, everything prepared for this run is undone and the dialog stays open.
    if (!m_build->Start(std::move(work), [this](int32_t result, bool cancelled) { EndBuild(result, cancelled); })) {
        progress->hide();
        form.jointDistrib.reset();
        form.typeIDistrib.reset();
        CloseOpenedDocuments();
        MessageBox(kMsgRunInProgress, std::string(), MB_OK);
        return;
    }
    Enable(IDC_COMPUTE, false);
}

void CJointDistribDlg::EndBuild(int32_t result, bool cancelled) {
    progress->hide();
    SetControlText(IDC_STAGE, "");
    // The worker is done, so the documents opened for it are closed whatever the outcome.
    CloseOpenedDocuments();
    if (cancelled) {
        form.jointDistrib.reset();
        form.typeIDistrib.reset();
        if (form.typeIMode) SetControlText(IDC_NAME, "");
        return;
    }
    if (form.typeIMode) {
        form.jointDistrib.reset();
        form.distName.clear();
        SetControlText(IDC_NAME, "");
        Enable(IDC_NAME, true);
        Enable(IDC_NAME_LABEL, true);
        Enable(IDC_COMPUTE, result == 1 && form.typeIDistrib != nullptr);
        return;
    }
    // Joint mode accepts only result 1 with the distribution still present.
    if (result != 1 || !form.jointDistrib) {
        form.jointDistrib.reset();
        return;
    }
    // The distribution joins the document's statistics.
    CSimulDoc& doc = form.document;
    form.jointDistrib->initialised = 1;
    {
        // The id counter and statValues change together under the document's record lock.
        auto lock = LockRecords(doc);
        form.jointDistrib->id = doc.nextTestId++;
        doc.statValues.push_back(std::move(form.jointDistrib));
    }
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr);
    // A successful joint build closes the dialog with IDOK.
    EndDialog(IDOK);
}

void CJointDistribDlg::CloseOpenedDocuments() {
    // Never while the worker reads them.
    if (Running()) return;
    // A moved-from vector is valid but unspecified, hence the explicit clear().
    const std::vector<CSimulDoc*> opened = std::move(m_opened);
    m_opened.clear();
    m_sources.documents.clear();
    for (CSimulDoc* doc : opened)
        if (CMultiDocTemplate* tmpl = FindDocTemplate(doc)) tmpl->CloseDocument(doc);
}

void CJointDistribDlg::OnCompute() {
    if (Running()) return;
    UpdateData(true);
    if (form.Compute()) ShowReport();
}

void CJointDistribDlg::closeEvent(QCloseEvent* event) {
    if (Running()) {
        MessageBox(kMsgBuildRunning, std::string(), MB_OK);
        event->ignore();
        return;
    }
    CDialog::closeEvent(event);
}

void CJointDistribDlg::OnCancel() {
    // During a build, Cancel only asks the worker to stop; the dialog stays open and EndBuild does
    // the cleanup.
    if (Running()) {
        m_build->Cancel();
        return;
    }
    // With no build running, both distributions are dropped before the dialog closes.
    form.jointDistrib.reset();
    form.typeIDistrib.reset();
    CDialog::OnCancel();
}

}  // namespace orv
