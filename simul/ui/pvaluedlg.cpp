/*
 * Shows a CPValueForm and runs the build of its distribution's rows on a CJointBuild worker. Each
 * button calls the form's handler between UpdateData(true) and ApplyLook. ApplyLook enables
 * controls from the form's flags, turns them all off while a build runs, and refills the header,
 * report and P-value list. OnInitialise compiles a copy of the distribution's formulas and starts
 * the build on that copy. EndBuild, queued back to this dialog's thread, moves the built rows into
 * the form's distribution. The destructor and OnCancel stop a running build before the form and
 * the work copy go.
 */
#include "simul/ui/pvaluedlg.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "framework/ui/help.h"
#include "serial/jointdistrib.h"
#include "simul/jointbuild.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "traits/mathform.h"

namespace orv {

namespace {
// Registers the dialog's help context with its topic name during static initialisation.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CPValueDlg::kHelpContext, "P-value dialog");

// The report's lines as the edit shows them.
QString Shown(const std::string& text) {
    QString t = QString::fromStdString(text);
    // CR-LF pairs become single newlines for the plain-text edits.
    t.replace("\r\n", "\n");
    return t;
}
}  // namespace

BEGIN_COMMAND_MAP(CPValueDlg, CDialog)
    ON_BN_CLICKED(CPValueDlg::IDC_INITIALISE, OnInitialise)
    ON_BN_CLICKED(CPValueDlg::IDC_FDR, OnFdr)
    ON_BN_CLICKED(CPValueDlg::IDC_ADD, OnAdd)
    ON_BN_CLICKED(CPValueDlg::IDC_CLEAR_LIST, OnClearList)
    ON_BN_CLICKED(CPValueDlg::IDC_COMPUTE, OnCompute)
    ON_BN_CLICKED(CPValueDlg::IDC_LIST_FROM_FILE, OnListFromFile)
END_COMMAND_MAP()

CPValueDlg::CPValueDlg(CSimulDoc& doc, CJointDistrib& joint, CPValueContext& ctx, QWidget* parent)
    : CDialog(IDD, parent), form(doc, joint), context(ctx) {}

CPValueDlg::~CPValueDlg() {
    // A build still working stops here, before the form and the rows it fills go.
    if (m_build) m_build->Stop();
}

void CPValueDlg::BuildDialog() {
    SetWindowText("Compute P-Value");
    auto* header = new QPlainTextEdit;
    header->setReadOnly(true);
    AddControl(IDC_HEADER, header, MapDialogRect({7, 7, 313, 40}));
    AddButton(IDC_INITIALISE, "Initialise Distribution", MapDialogRect({7, 45, 100, 59}));
    AddStatic("", MapDialogRect({106, 48, 313, 57}), IDC_STAGE);
    AddStatic("P-value to add", MapDialogRect({7, 68, 70, 76}));
    AddEdit(IDC_PVALUE, MapDialogRect({72, 66, 126, 78}));
    QPushButton* add = AddButton(IDC_ADD, "Add", MapDialogRect({132, 64, 174, 80}));
    QFont font("Arial");
    font.setPixelSize(20);
    add->setFont(font);
    AddButton(IDC_CLEAR_LIST, "Clear list", MapDialogRect({180, 65, 230, 79}));
    AddStatic("List of P-values", MapDialogRect({7, 84, 124, 92}));
    AddList(IDC_PVALUE_LIST, MapDialogRect({7, 94, 124, 150}));
    AddButton(IDC_LIST_FROM_FILE, "Take P-Value List from File", MapDialogRect({130, 94, 260, 108}));
    AddCheck(IDC_FDR, "FDR", MapDialogRect({130, 116, 180, 126}));
    AddButton(IDC_COMPUTE, "Compute", MapDialogRect({130, 134, 190, 148}));
    auto* report = new QPlainTextEdit;
    report->setReadOnly(true);
    report->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops every 40 dialog units, mapped to pixels, so tab-separated report columns line up.
    report->setTabStopDistance(MapDialogRect({0, 0, 40, 0}).right);
    AddControl(IDC_REPORT, report, MapDialogRect({7, 156, 313, 250}));
    const CRect size = MapDialogRect({0, 0, 320, 274});
    SetClientSize(size.right, size.bottom);
}

bool CPValueDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    form.Open();
    ApplyLook();
    return true;
}

void CPValueDlg::DoDataExchange(CDataExchange* pDX) {
    // The check box exchanges an int, so form.fdr passes through a local copy in both directions.
    int fdr = form.fdr;
    DDX_Check(pDX, IDC_FDR, fdr);
    form.fdr = fdr;
    DDX_Text(pDX, IDC_PVALUE, form.pValue);
}

void CPValueDlg::ApplyLook() {
    // While a build runs, every button and the FDR check are off, whatever the form's flags say.
    const bool building = m_build && m_build->Running();
    Enable(IDC_INITIALISE, form.initialiseEnabled && !building);
    Enable(IDC_ADD, form.addEnabled && !building);
    Enable(IDC_CLEAR_LIST, form.clearEnabled && !building);
    Enable(IDC_COMPUTE, form.computeEnabled && !building);
    Enable(IDC_LIST_FROM_FILE, form.importEnabled && !building);
    Enable(IDC_FDR, !building);
    if (auto* h = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_HEADER))) h->setPlainText(Shown(form.headerText));
    if (auto* r = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_REPORT))) {
        r->setPlainText(Shown(form.reportText));
        r->moveCursor(QTextCursor::End);
        r->ensureCursorVisible();
    }
    ResetContent(IDC_PVALUE_LIST);
    // The list is rebuilt from form.pValues every time, so the form's vector is the only store of
    // the entries.
    for (double p : form.pValues) AddItem(IDC_PVALUE_LIST, FormatNumber(p), 0);
    // Writing last puts the form's FDR flag and P-value back into their controls.
    UpdateData(false);
}

void CPValueDlg::OnInitialise() {
    if (m_build && m_build->Running()) return;
    // A running simulation, flagged through g_bSimulRunning, blocks the build.
    if (g_bSimulRunning.load() != 0) {
        MessageBox(kMsgSimulationInProgress, std::string(), MB_OK);
        return;
    }
    // A is the iteration count, used both as the progress range and as the build's argument.
    const int32_t A = form.Iterations();
    // When the form reports no rows to build, Initialise ends at once without a worker.
    if (!form.BuildsRows()) {
        form.AfterInitialise(false);
        ApplyLook();
        return;
    }
    // The rows are built into a copy of the distribution's tests, compiled here first so that
    // a formula's message comes from this thread; the copy's rows are taken over at the end.
    m_work = std::make_unique<CJointDistrib>();
    m_work->name = form.jointDistrib.name;
    // An empty formula slot becomes a CMathForm with empty text, so the copy keeps the formulas in
    // the same positions.
    for (const auto& f : form.jointDistrib.formulas) m_work->formulas.push_back(std::make_unique<CMathForm>(f ? f->GetText() : ""));
    // The call with 0 iterations compiles the copy on this thread; any result other than 1 ends
    // Initialise as failed.
    if (m_work->Initialize(&form.document, 0) != 1) {
        m_work.reset();
        form.AfterInitialise(false);
        ApplyLook();
        return;
    }
    // The worker is made once and reused; its invoker queues every callback to this dialog's
    // thread, so the stage and progress handlers touch widgets only there.
    if (!m_build)
        m_build = std::make_unique<CJointBuild>(
            [this](std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); });
    if (progress == nullptr) {
        progress = new QProgressBar(this);
        progress->setObjectName("JointProgress");
        progress->setTextVisible(false);
    }
    // The bar lies along the bottom of the dialog, 4 pixels in from each side and 15 pixels tall.
    progress->setGeometry(4, height() - 19, width() - 8, 15);
    progress->setRange(0, A);
    progress->setValue(0);
    progress->show();
    m_build->onStage = [this](const std::string& s) { SetControlText(IDC_STAGE, s); };
    m_build->onRange = [this](int32_t upper) {
        if (progress) progress->setRange(0, upper);
    };
    m_build->onPos = [this](int32_t p) {
        if (progress) progress->setValue(p);
    };
    CJointDistrib* work = m_work.get();
    CSimulDoc* doc = &form.document;
    // The task holds raw pointers to the copy and the document, and the destructor and OnCancel
    // call Stop before these go; the end callback counts as success only for result 1 without
    // cancellation.
    if (!m_build->Start([work, doc, A](const JointControl& c) { return work->Initialize(doc, A, c); },
                        [this](int32_t result, bool cancelled) { EndBuild(result == 1 && !cancelled); })) {
        // When Start refuses, nothing runs, so the copy is dropped and the bar hidden.
        m_work.reset();
        progress->hide();
        MessageBox(kMsgSimulationInProgress, std::string(), MB_OK);
        return;
    }
    // ApplyLook now sees the running build and disables the buttons.
    ApplyLook();
}

void CPValueDlg::EndBuild(bool built) {
    if (progress) progress->hide();
    SetControlText(IDC_STAGE, "");
    // Only a completed build replaces the distribution's rows and counts and marks it initialised;
    // a failed or cancelled build leaves the old rows.
    if (built && m_work) {
        CJointDistrib& joint = form.jointDistrib;
        joint.rows = std::move(m_work->rows);
        joint.nSeen = m_work->nSeen;
        joint.nTests = m_work->nTests;
        joint.initialised = 1;
    }
    m_work.reset();
    // The fields are read into the form before AfterInitialise, and ApplyLook then writes the
    // result back.
    UpdateData(true);
    form.AfterInitialise(built);
    ApplyLook();
}

void CPValueDlg::OnFdr() {
    if (!UpdateData(true)) return;
    form.OnFdr();
    ApplyLook();
}

void CPValueDlg::OnClearList() {
    UpdateData(true);
    form.OnClearList();
    ApplyLook();
}

void CPValueDlg::OnAdd() {
    if (!UpdateData(true)) return;
    form.OnAdd();
    ApplyLook();
}

void CPValueDlg::OnCompute() {
    if (!UpdateData(true)) return;
    // ApplyLook runs only when OnCompute returns true.
    if (form.OnCompute()) ApplyLook();
}

void CPValueDlg::OnListFromFile() {
    if (!form.CanImportList()) return;
    // The context gets the distribution and the current report before the import starts, so the
    // import takes over both.
    context.jointDistrib = &form.jointDistrib;
    context.reportText = form.reportText;
    // The dialog stays when no import started (the file dialog was cancelled): its report
    // would otherwise be lost.
    if (startImport && startImport(form.nTests)) EndDialog(IDCANCEL);
}

void CPValueDlg::OnCancel() {
    // Closing while the rows are being built stops the build first.
    if (m_build) m_build->Stop();
    // After Stop the copy is dropped; an EndBuild that still arrives finds no copy and moves no
    // rows.
    m_work.reset();
    CDialog::OnCancel();
}

}  // namespace orv
