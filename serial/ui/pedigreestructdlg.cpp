/*
 * Runs the pedigree structure dialog and hands its result to the caller. OpenPedigreeStructDlg
 * fills the dialog with the target and the other open sample documents, runs it modally and, on
 * OK, moves the mode, the source and the built individuals into the caller's choice. In import
 * mode the index edit picks which of the chosen sample's pedigrees is drawn. In construct mode the
 * canvas widget and the buttons edit a pedigree, and Add appends it repeat-count times to
 * m_individuals through AppendCanvasPedigrees. SetIndexText and m_bSettingIndex keep the edit and
 * its spin scroll bar in step without re-entering OnChangeIndex.
 */
#include "serial/ui/pedigreestructdlg.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "framework/core/dataexchange.h"
#include "framework/core/doctemplate.h"
#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/winapp.h"
#include "sample/obind.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/pedigree_edit.h"
#include "serial/pedigree_picture.h"
#include "serial/ui/pedigreecanvaswidget.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CPedigreeStructDlg::kHelpContext, "pedigree structure dialog");

// The size of a cell and of the symbols when a pedigree is first drawn.
constexpr int kCellWidth = 30, kCellHeight = 40, kBigSymbol = 10, kSmallSymbol = 5;

// Brings the canvas back to the default cell and symbol sizes; it is called before each fresh
// drawing so that an earlier Adopt Size does not carry over.
void ResetCells(CPedigreeCanvas& c) {
    c.cellWidth = kCellWidth;
    c.cellHeight = kCellHeight;
    c.bigSymbol = kBigSymbol;
    c.smallSymbol = kSmallSymbol;
}

}  // namespace

// Scans the application's open documents; without an application object the list is empty.
std::vector<CVesku1Doc*> PedigreeSources(const CVesku1Doc* target) {
    std::vector<CVesku1Doc*> sources;
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return sources;
    for (CDocument* d : app->GetDocManager().GetOpenDocuments()) {
        // Documents of other types give null here and are skipped, as are sample documents without
        // work arrays.
        auto* doc = dynamic_cast<CVesku1Doc*>(d);
        // The target itself is no source: its own individuals are the ones replaced.
        if (doc != nullptr && doc != target && doc->Work_Array) sources.push_back(doc);
    }
    return sources;
}

bool OpenPedigreeStructDlg(QWidget* parent, const CVesku1Doc& target, PedigreeStructChoice& choice,
                           bool editBuiltSet) {
    CPedigreeStructDlg dlg(parent);
    dlg.m_pTarget = &target;
    dlg.m_sources = PedigreeSources(&target);
    dlg.m_bEditBuiltSet = editBuiltSet;
    // Anything but OK leaves choice untouched.
    if (RunModal(dlg) != IDOK) return false;
    // A confirmation with nothing to apply applies nothing.
    if (dlg.m_nMode == 0 && dlg.m_pSource == nullptr) return false;
    if (dlg.m_nMode != 0 && dlg.m_individuals.empty()) return false;
    // Any non-zero mode is reported as 1, and the source is kept only for import, so a construct
    // choice never points at a sample.
    choice.mode = dlg.m_nMode == 0 ? 0 : 1;
    choice.source = choice.mode == 0 ? dlg.m_pSource : nullptr;
    // The individuals move out of the dialog; in import mode the list is empty, because switching
    // to import clears it and Add refuses to run there.
    choice.individuals = std::move(dlg.m_individuals);
    return true;
}

// Routes the radio buttons, the sample list, the index edit and each button to its handler.
BEGIN_COMMAND_MAP(CPedigreeStructDlg, CDialog)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_IMPORT, OnImportMode)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_CONSTRUCT, OnConstructMode)
    ON_CBN_SELCHANGE(CPedigreeStructDlg::IDC_SAMPLES, OnSelchangeSamples)
    ON_EN_CHANGE(CPedigreeStructDlg::IDC_INDEX, OnChangeIndex)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_ADD_OFFSPRING, OnAddOffspring)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_ADD_SPOUSE, OnAddSpouse)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_CHANGE_SEX, OnChangeSex)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_ADD_PARENTS, OnAddParents)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_ROTATE, OnRotateSpouses)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_DELETE, OnDelete)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_ADOPT_SIZE, OnAdoptSize)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_ERASE, OnEraseAll)
    ON_BN_CLICKED(CPedigreeStructDlg::IDC_ADD, OnAdd)
END_COMMAND_MAP()

CPedigreeStructDlg::CPedigreeStructDlg(QWidget* parent) : CDialog(IDD, parent) {}

// Defined here, where CObInd is complete, because the vector of unique_ptr<CObInd> has to destroy
// its elements.
CPedigreeStructDlg::~CPedigreeStructDlg() = default;

// Valid only after BuildDialog has created the canvas widget.
CPedigreeCanvas& CPedigreeStructDlg::Canvas() const { return m_pCanvas->Canvas(); }

void CPedigreeStructDlg::BuildDialog() {
    SetWindowText("Pedigree structure");
    AddRadio(IDC_IMPORT, "Import from  Sample", MapDialogRect({7, 7, 110, 17}));
    AddRadio(IDC_CONSTRUCT, "Constract Pedigree", MapDialogRect({7, 19, 110, 29}));
    AddCombo(IDC_SAMPLES, MapDialogRect({112, 9, 250, 21}));

    // The canvas lies inside the frame of control 1154.
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::Box);
    const CRect frameRect = MapDialogRect({7, 34, 250, 222});
    AddControl(IDC_FRAME, frame, frameRect);
    m_pCanvas = new CPedigreeCanvasWidget(this);
    m_pCanvas->setObjectName("canvas");
    // The canvas is a child of the dialog laid over the box, two pixels in from each side, so the
    // frame's border stays visible around it.
    m_pCanvas->setGeometry(frameRect.left + 2, frameRect.top + 2, frameRect.right - frameRect.left - 4,
                           frameRect.bottom - frameRect.top - 4);
    // The canvas gets default sizes and its client size now, before any mode sets up a drawing.
    ResetCells(Canvas());
    Canvas().SetClientSize(m_pCanvas->width(), m_pCanvas->height());
    // An edit by the mouse: the members are numbered again as the buttons' edits are.
    connect(m_pCanvas, &CPedigreeCanvasWidget::edited, this, [this] {
        if (m_nMode != 0) NumberCanvasMembers(Canvas());
    });

    const struct {
        int id;
        const char* text;
    } buttons[] = {{IDC_ADD_OFFSPRING, "Add Offspring"}, {IDC_ADD_SPOUSE, "Add Spouse"},
                   {IDC_CHANGE_SEX, "Change Sex"},       {IDC_ADD_PARENTS, "Add Parents"},
                   {IDC_ROTATE, "Rotate Spouses"},      {IDC_DELETE, "Delete"},
                   {IDC_ADOPT_SIZE, "Adopt Size"},      {IDC_ERASE, "Erase all"}};
    // The eight editing buttons stack down the right edge, 17 dialog units apart: the first at y 7
    // and the last (Erase all) at 7 + 7 * 17 = 126.
    int y = 7;
    for (const auto& b : buttons) {
        AddButton(b.id, b.text, MapDialogRect({258, y, 323, y + 14}));
        y += 17;
    }
    AddStatic("Repeat", MapDialogRect({258, 146, 300, 154}));
    AddEdit(IDC_INDEX, MapDialogRect({258, 156, 306, 168}));
    // A vertical scroll bar acts as the edit's spin control; it is inverted so that higher values
    // lie upwards, and it ranges from 0 to kMaxIndex.
    m_spin = new QScrollBar(Qt::Vertical);
    m_spin->setInvertedAppearance(true);
    m_spin->setInvertedControls(true);
    m_spin->setRange(0, kMaxIndex);
    m_spin->setPageStep(1);
    AddControl(IDC_SPIN, m_spin, MapDialogRect({306, 156, 314, 168}));
    // Moving the spin writes its value into the edit, whose change handler then acts on it;
    // SetIndexText blocks this signal so that the two don't feed each other.
    connect(m_spin, &QScrollBar::valueChanged, this, [this](int v) { SetDlgItemInt(IDC_INDEX, v); });
    AddButton(IDC_ADD, "Add", MapDialogRect({258, 172, 323, 186}));
    AddButton(IDOK, "OK", MapDialogRect({258, 192, 323, 206}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({258, 208, 323, 222}));
    const CRect size = MapDialogRect({0, 0, 330, 229});
    SetClientSize(size.right, size.bottom);
}

bool CPedigreeStructDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ResetContent(IDC_SAMPLES);
    // Each item's data is its index in m_sources, which OnSelchangeSamples uses to find the
    // document.
    for (size_t k = 0; k < m_sources.size(); ++k)
        AddItem(IDC_SAMPLES, m_sources[k]->GetTitle(), static_cast<intptr_t>(k));
    if (!m_sources.empty()) {
        SetCurSel(IDC_SAMPLES, 0);
        m_pSource = m_sources[0];
    } else {
        // With no sample to import from, the import radio is disabled, and OnImportMode would
        // refuse anyway.
        Enable(IDC_IMPORT, false);
    }
    const CWorkArrays* own = m_pTarget != nullptr ? m_pTarget->Work_Array.get() : nullptr;
    if (m_bEditBuiltSet && own != nullptr && own->m_nPedigrees > 0) {
        // The set being edited, not another sample's pedigrees: its pedigree drawn on the
        // canvas, ready to be changed and added again.
        OnConstructMode();
        CPedigreeCanvas& c = Canvas();
        // Reset again after OnConstructMode so that the cell sizes and the client size are right
        // before the target's pedigree is laid out.
        ResetCells(c);
        c.SetClientSize(m_pCanvas->width(), m_pCanvas->height());
        ValueLabels labels;
        // Pedigree 0 of the target is prepared; if the canvas cannot hold it, editing starts from
        // a nuclear family instead.
        if (PreparePedigreePicture(c, *m_pTarget, 0, nullptr, labels)) c.ComputeCellSize(0);
        else c.ResetToNuclearFamily();
        // The repeat count is the target's pedigree count, capped at kMaxIndex, so 2500 pedigrees
        // give 2000.
        m_nIndex = std::min(own->m_nPedigrees, kMaxIndex);
        SetIndexText(m_nIndex);
        Redraw();
    } else if (!m_sources.empty()) {
        OnImportMode();
    } else {
        OnConstructMode();
    }
    return true;
}

void CPedigreeStructDlg::SetIndexText(int value) {
    // m_bSettingIndex makes OnChangeIndex ignore the edit change this write causes, and the
    // blocker keeps the spin's valueChanged from writing the edit back. The spin shows the value
    // clamped to 0..kMaxIndex, while the edit shows it as given.
    m_bSettingIndex = true;
    SetDlgItemInt(IDC_INDEX, value);
    {
        const QSignalBlocker block(m_spin);
        m_spin->setValue(std::clamp(value, 0, kMaxIndex));
    }
    m_bSettingIndex = false;
}

void CPedigreeStructDlg::EnableForMode() {
    // Any non-zero mode counts as construct.
    const bool construct = m_nMode != 0;
    for (int id : {IDC_ADD_OFFSPRING, IDC_ADD_SPOUSE, IDC_CHANGE_SEX, IDC_ADD_PARENTS, IDC_ROTATE, IDC_DELETE,
                   IDC_ADOPT_SIZE, IDC_ERASE, IDC_ADD})
        Enable(id, construct);
    Enable(IDC_SAMPLES, !construct);
    // The canvas edits only in construct mode; in import mode clicks just select.
    m_pCanvas->SetEditing(construct);
    // The radio checks are set here too, so a mode chosen by code shows the right button.
    SetCheck(IDC_IMPORT, construct ? 0 : 1);
    SetCheck(IDC_CONSTRUCT, construct ? 1 : 0);
}

void CPedigreeStructDlg::Redraw() {
    // A drawing shows the member numbers "Add" will give, whatever the edit did to them.
    if (m_nMode != 0) NumberCanvasMembers(Canvas());
    m_pCanvas->update();
}

void CPedigreeStructDlg::OnImportMode() {
    // Without a sample to import from there is no import mode, and nothing changes.
    if (m_sources.empty()) return;
    m_nMode = 0;
    // What was added for construction is dropped: only the sample's pedigrees are taken.
    m_individuals.clear();
    // m_nAdded goes with the list it counts into, so it restarts with it.
    m_nAdded = 0;
    EnableForMode();
    SetIndexText(0);
    // Shows the chosen sample's first pedigree.
    ShowPedigree(0);
}

void CPedigreeStructDlg::OnConstructMode() {
    // Entering construct mode discards the canvas drawing and starts from a nuclear family at
    // default sizes; m_individuals and m_nAdded are kept, so pedigrees already added stay.
    m_nMode = 1;
    EnableForMode();
    ResetCells(Canvas());
    Canvas().ResetToNuclearFamily();
    // The repeat count starts at one pedigree.
    m_nIndex = 1;
    SetIndexText(m_nIndex);
    Redraw();
}

void CPedigreeStructDlg::OnSelchangeSamples() {
    const int sel = GetCurSel(IDC_SAMPLES);
    // Ignores a cleared selection (-1) and any index past the sources.
    if (sel < 0 || sel >= static_cast<int>(m_sources.size())) return;
    m_pSource = m_sources[static_cast<size_t>(ItemData(IDC_SAMPLES, sel))];
    SetIndexText(0);
    ShowPedigree(0);
}

int CPedigreeStructDlg::ShowPedigree(int k) {
    CPedigreeCanvas& c = Canvas();
    // Every pedigree is laid out from default sizes, so the previous pedigree's cell size does not
    // carry over.
    ResetCells(c);
    c.SetClientSize(m_pCanvas->width(), m_pCanvas->height());
    int shown = 0;
    const CWorkArrays* wa = m_pSource != nullptr ? m_pSource->Work_Array.get() : nullptr;
    // A missing source, missing work arrays or a sample without pedigrees empties the canvas,
    // clears the selection and shows index 0.
    if (wa == nullptr || wa->m_nPedigrees < 1) {
        c.memberCount = c.familyCount = 0;
        c.selIndex = -1;
    } else {
        // k is clamped to the sample's range: with 5 pedigrees, 7 shows pedigree 4 and -3 shows
        // pedigree 0.
        shown = std::clamp(k, 0, wa->m_nPedigrees - 1);
        ValueLabels labels;
        // A pedigree the canvas cannot hold is left as an empty canvas.
        PreparePedigreePicture(c, *m_pSource, shown, nullptr, labels);
        c.ComputeCellSize(0);
    }
    m_nIndex = shown;
    // The edit is rewritten only when the clamped index differs from its text, so 7 typed with 5
    // pedigrees becomes 4; SetIndexText keeps this from calling OnChangeIndex again.
    if (GetDlgItemText(IDC_INDEX) != std::to_string(shown)) SetIndexText(shown);
    Redraw();
    return shown;
}

void CPedigreeStructDlg::OnChangeIndex() {
    // Ignores the edits that SetIndexText makes itself.
    if (m_bSettingIndex) return;
    bool ok = false;
    const int value = GetDlgItemInt(IDC_INDEX, &ok);
    // Text that is not a number, such as an emptied edit, changes nothing.
    if (!ok) return;
    {
        const QSignalBlocker block(m_spin);
        // The spin follows the typed value, clamped, without echoing it back into the edit.
        m_spin->setValue(std::clamp(value, 0, kMaxIndex));
    }
    // Import shows the pedigree at once; construct only records the repeat count, which Add reads
    // again from the edit.
    if (m_nMode == 0)
        ShowPedigree(value);
    else
        m_nIndex = value;
}

void CPedigreeStructDlg::OnAddOffspring() {
    CPedigreeCanvas& c = Canvas();
    // Offspring are added only to a selected family; otherwise the button just redraws.
    if (c.selKind == 1 && c.selIndex >= 0) EditorAddOffspring(c, c.selIndex);
    Redraw();
}

void CPedigreeStructDlg::OnAddSpouse() {
    CPedigreeCanvas& c = Canvas();
    // A spouse is added only to a selected member.
    if (c.selKind == 0 && c.selIndex >= 0) EditorAddSpouse(c, c.selIndex);
    Redraw();
}

void CPedigreeStructDlg::OnChangeSex() {
    Canvas().OnChangeSex();
    Redraw();
}

void CPedigreeStructDlg::OnAddParents() {
    CPedigreeCanvas& c = Canvas();
    // Parents are added only to a member in range who has at least one marriage.
    if (c.selKind == 0 && c.selIndex >= 0 && c.selIndex < c.memberCount && c.members[c.selIndex].marriages > 0)
        EditorAddParents(c, c.selIndex);
    Redraw();
}

void CPedigreeStructDlg::OnRotateSpouses() {
    Canvas().RotateSpouses();
    Redraw();
}

void CPedigreeStructDlg::OnDelete() {
    Canvas().DeleteSelected();
    Redraw();
}

void CPedigreeStructDlg::OnAdoptSize() {
    // The canvas takes the widget's current size first, and ComputeCellSize(1) then fits the cells
    // to it; drawing a new pedigree uses ComputeCellSize(0) instead.
    Canvas().SetClientSize(m_pCanvas->width(), m_pCanvas->height());
    Canvas().ComputeCellSize(1);
    Redraw();
}

void CPedigreeStructDlg::OnEraseAll() {
    // Erase all goes back to a nuclear family, not to an empty canvas; pedigrees already added
    // stay.
    Canvas().ResetToNuclearFamily();
    Redraw();
}

void CPedigreeStructDlg::OnAdd() {
    // Add does nothing in import mode.
    if (m_nMode == 0) return;
    int32_t repeat = 0;
    // The repeat count is read from the edit through data exchange; a non-number or a value
    // outside 0..kMaxIndex makes it fail, and the list stays unchanged.
    CDataExchange dx(this, true);
    DDX_Text(&dx, IDC_INDEX, repeat);
    if (dx.Failed()) return;
    DDV_MinMaxInt(&dx, repeat, 0, kMaxIndex);
    if (dx.Failed()) return;
    m_nIndex = repeat;
    // m_nAdded grows by whatever AppendCanvasPedigrees returns and is passed back to it on the
    // next Add.
    m_nAdded += AppendCanvasPedigrees(Canvas(), m_nAdded, repeat, m_individuals);
}

void CPedigreeStructDlg::OnOK() {
    // In import mode, OK closes only once a sample is chosen.
    if (m_nMode == 0) {
        if (m_pSource != nullptr) EndDialog(IDOK);
        return;
    }
    if (m_individuals.empty()) {
        MessageBox("No pedigrees are added to the sample !");
        return;
    }
    EndDialog(IDOK);
}

void CPedigreeStructDlg::OnCancel() {
    // The built individuals are dropped before closing, so nothing survives a cancel even if the
    // dialog object is read afterwards.
    m_individuals.clear();
    m_nAdded = 0;
    CDialog::OnCancel();
}

}  // namespace orv
