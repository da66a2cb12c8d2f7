/*
 * Runs a marker-set linkage scan window over a linkage dialog. The user builds a list of markers
 * and positions from the linkage dialog's markers and sets the maximisation options; Run then
 * hands these to a CLinkageScanWorker. m_rowMarkers runs parallel to the list's rows and is what
 * the scan reads, so a row and its marker are added and removed together, and deleting or clearing
 * is refused while the worker runs. The worker reports through Display callbacks that write the
 * members and edits. Closing or destroying the window stops the worker and waits for it.
 */
#include "models/ui/markersetlinkagedlg.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "archive/formatnumber.h"
#include "framework/core/dataexchange.h"
#include "framework/core/msgbox.h"
#include "framework/ui/listctrl.h"
#include "models/ui/linkagemodeldlg.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {

BEGIN_COMMAND_MAP(CMarkerSetLinkageDlg, CDialog)
    ON_BN_CLICKED(IDC_ADD_MARKER, OnAddMarker)
    ON_BN_CLICKED(IDC_CLEAR_LIST, OnClearList)
    ON_BN_CLICKED(IDC_DELETE_MARKER, OnDeleteMarker)
    ON_BN_CLICKED(IDC_RUN, OnRun)
    ON_BN_CLICKED(IDC_STOP, OnStop)
    ON_BN_CLICKED(IDC_ATTACH_VALUE, OnAttachValue)
    ON_CBN_SELCHANGE(IDC_MARKER_NAME, OnSelendokMarker)
END_COMMAND_MAP()

namespace {

// The list's texts are compared and read as the fixed 20-character buffers they were.
std::string First19(const std::string& s) { return s.substr(0, 19); }

}  // namespace

// The Display callbacks write into this dialog's members and edits, so the worker is stopped
// before the dialog goes; the destructor does that.
CMarkerSetLinkageDlg::CMarkerSetLinkageDlg(CLinkageModelDlg& linkage) : CDialog(IDD, nullptr), m_linkage(linkage) {
    setObjectName("CMarkerSetLinkageDlg");
    CLinkageScanWorker::Display display;
    display.activeMarker = [this](int i) { SetDlgItemText(IDC_ACTIVE_MARKER, std::to_string(i)); };
    // The reference likelihood is kept in m_dLhRef as well as shown.
    display.reference = [this](double lhRef) {
        m_dLhRef = lhRef;
        ShowNumber(IDC_LH_REF, lhRef);
    };
    // Value, step and iterations are both stored and shown, so the next Run's UpdateData reads
    // back the last reported values unless the user edits them.
    display.progress = [this](double lRatio, double value, double step, int32_t iterations) {
        m_dValue = value;
        m_dStep = step;
        m_nIterations = iterations;
        ShowNumber(IDC_LRATIO, lRatio);
        ShowNumber(IDC_VALUE, value);
        ShowNumber(IDC_STEP, step);
        ShowNumber(IDC_ITERATION, iterations);
    };
    // Run was disabled when the scan started; the scan's end enables it again.
    display.finished = [this] { EnableDlgItem(IDC_RUN, true); };
    m_worker = std::make_unique<CLinkageScanWorker>(linkage, std::move(display));
}

CMarkerSetLinkageDlg::~CMarkerSetLinkageDlg() { StopAndJoin(); }

// Coordinates are dialog units converted by MapDialogRect, so the layout follows the font; the
// client size is the mapped 426 by 172.
void CMarkerSetLinkageDlg::BuildDialog() {
    SetWindowText("Marker Set Linkage");
    AddStatic("Marker Name", MapDialogRect({6, 6, 80, 14}));
    AddCombo(IDC_MARKER_NAME, MapDialogRect({6, 15, 96, 27}), true);
    AddStatic("Chomosomal Position (CM)", MapDialogRect({102, 6, 240, 14}));
    AddEdit(IDC_POSITION, MapDialogRect({102, 15, 160, 27}));
    AddButton(IDC_ADD_MARKER, "Add Marker", MapDialogRect({6, 32, 60, 46}));
    AddButton(IDC_DELETE_MARKER, "Delete Marker", MapDialogRect({64, 32, 124, 46}));
    AddButton(IDC_ATTACH_VALUE, "Attach value", MapDialogRect({128, 32, 184, 46}));
    AddButton(IDC_CLEAR_LIST, "Clear List", MapDialogRect({188, 32, 240, 46}));
    m_list = new CListCtrl;
    AddControl(IDC_MARKER_LIST, m_list, MapDialogRect({6, 50, 240, 150}));

    AddGroup("MAXIMIZATION", MapDialogRect({246, 2, 420, 150}));
    AddCheck(IDC_DISEQUILIBRIUM, "Disequilibrium parameters", MapDialogRect({252, 12, 380, 22}));
    AddCheck(IDC_FIX_FREQUENCIES, "Fix frequencies", MapDialogRect({252, 24, 380, 34}));
    AddCheck(IDC_LEFT_TO_RELATIVE, "Left to Relative", MapDialogRect({252, 36, 330, 46}));
    AddStatic("Relative position", MapDialogRect({252, 50, 320, 58}));
    AddEdit(IDC_CENTRE, MapDialogRect({324, 48, 414, 60}))->setReadOnly(true);
    AddStatic("Value", MapDialogRect({252, 64, 320, 72}));
    AddEdit(IDC_VALUE, MapDialogRect({324, 62, 414, 74}));
    AddStatic("Step", MapDialogRect({252, 78, 320, 86}));
    AddEdit(IDC_STEP, MapDialogRect({324, 76, 414, 88}));
    AddStatic("LRatio", MapDialogRect({252, 92, 320, 100}));
    AddEdit(IDC_LRATIO, MapDialogRect({324, 90, 414, 102}))->setReadOnly(true);
    AddStatic("LH_REF", MapDialogRect({252, 106, 320, 114}));
    AddEdit(IDC_LH_REF, MapDialogRect({324, 104, 414, 116}))->setReadOnly(true);
    AddStatic("Iteration", MapDialogRect({252, 120, 290, 128}));
    AddEdit(IDC_ITERATION, MapDialogRect({292, 118, 318, 130}));
    AddStatic("Active Marker", MapDialogRect({322, 120, 384, 128}));
    AddEdit(IDC_ACTIVE_MARKER, MapDialogRect({386, 118, 414, 130}))->setReadOnly(true);
    AddButton(IDC_RUN, "Run", MapDialogRect({252, 133, 300, 146}));
    AddButton(IDC_STOP, "Stop", MapDialogRect({304, 133, 352, 146}));
    AddButton(IDC_SAVE, "Save", MapDialogRect({6, 154, 60, 168}));
    const CRect size = MapDialogRect({0, 0, 426, 172});
    SetClientSize(size.right, size.bottom);
}

bool CMarkerSetLinkageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The linkage dialog's markers, sorted, each with its trait key.
    std::vector<std::pair<std::string, intptr_t>> entries;
    // Markers are copied from the linkage dialog's combo together with their item data, the trait
    // number later used with GetTrait.
    for (int i = 0; i < m_linkage.ItemCount(link_ids::kMarker); ++i)
        entries.emplace_back(m_linkage.ItemText(link_ids::kMarker, i), m_linkage.ItemData(link_ids::kMarker, i));
    // stable_sort orders by plain string comparison and keeps equal names in combo order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ResetContent(IDC_MARKER_NAME);
    for (const auto& [text, key] : entries) AddItem(IDC_MARKER_NAME, text, key);
    // The first marker is selected when there is one; an empty combo is left with no selection.
    if (!entries.empty()) SetCurSel(IDC_MARKER_NAME, 0);
    // Two centred columns, each half the width, full-row select with grid lines.
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setRootIsDecorated(false);
    m_list->setStyleSheet("QTreeView::item { border: 1px solid #d0d0d0; }");
    // Each column takes half the list's current width minus one, at least 1 pixel; a 400-pixel
    // list gives two 199-pixel columns.
    const int half = std::max(1, m_list->width() / 2 - 1);
    m_list->InsertColumn(0, "Marker name", LVCFMT_CENTER, half);
    m_list->InsertColumn(1, "Position", LVCFMT_CENTER, half);
    return true;
}

void CMarkerSetLinkageDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_POSITION, m_dPosition);
    DDX_Text(pDX, IDC_ITERATION, m_nIterations);
    DDX_Text(pDX, IDC_STEP, m_dStep);
    DDX_Text(pDX, IDC_VALUE, m_dValue);
    DDX_Check(pDX, IDC_DISEQUILIBRIUM, m_bDisequilibrium);
    DDX_Check(pDX, IDC_LEFT_TO_RELATIVE, m_bLeftToRelative);
    DDX_Check(pDX, IDC_FIX_FREQUENCIES, m_bFixFrequencies);
    DDX_Text(pDX, IDC_MARKER_NAME, m_strMarkerName);
}

void CMarkerSetLinkageDlg::ShowNumber(int id, double value) { SetDlgItemText(id, FormatNumber(value)); }

const TraitChar* CMarkerSetLinkageDlg::MarkerNamed(const std::string& name) const {
    // Returns null unless the found item's text equals the name exactly; the trait then comes from
    // the document by the item's number.
    const int i = FindExact(IDC_MARKER_NAME, name);
    if (i < 0 || ItemText(IDC_MARKER_NAME, i) != name) return nullptr;
    return m_linkage.Doc().GetTrait(static_cast<int32_t>(ItemData(IDC_MARKER_NAME, i)));
}

void CMarkerSetLinkageDlg::OnSelendokMarker() {
    // With no selection, the position edit is left as it is.
    const int sel = GetCurSel(IDC_MARKER_NAME);
    if (sel < 0) return;
    const TraitChar* t = m_linkage.Doc().GetTrait(static_cast<int32_t>(ItemData(IDC_MARKER_NAME, sel)));
    if (t == nullptr) return;
    char buf[64];
    // printf's %f shows six decimals, so 12.5 appears as 12.500000.
    std::snprintf(buf, sizeof buf, "%f", t->m_dPosition);
    SetDlgItemText(IDC_POSITION, buf);
}

void CMarkerSetLinkageDlg::OnAttachValue() {
    // Writes the typed position into the document's trait for the named marker; atof reads text
    // that is not a number as 0.
    const TraitChar* t = MarkerNamed(GetDlgItemText(IDC_MARKER_NAME));
    if (t == nullptr) return;
    TraitChar* stored = m_linkage.Doc().GetTrait(t->m_nNumber);
    stored->m_dPosition = std::atof(GetDlgItemText(IDC_POSITION).c_str());
}

void CMarkerSetLinkageDlg::OnAddMarker() {
    // UpdateData validates the numeric fields first; if it fails, nothing is added.
    if (!UpdateData(true)) return;
    const std::string name = GetDlgItemText(IDC_MARKER_NAME);
    // A row whose first 19 characters equal the name counts as already included.
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        if (First19(m_list->GetItemText(r, 0)) == name) {
            MessageBox(kMsgMarkerAlreadyIncluded, kScanCaption, MB_OK);
            return;
        }
    // A typed name that is none of the sample's markers would give a row without a marker.
    const TraitChar* marker = MarkerNamed(name);
    if (marker == nullptr) {
        MessageBox(kMsgMarkerNotInSample, kScanCaption, MB_OK);
        return;
    }
    // The row is appended, and the marker is inserted at the returned row so m_rowMarkers stays
    // parallel to the list.
    const int row = m_list->InsertItem(m_list->GetItemCount(), name);
    m_list->SetItemText(row, 1, GetDlgItemText(IDC_POSITION));
    m_rowMarkers.insert(m_rowMarkers.begin() + row, marker);
}

void CMarkerSetLinkageDlg::OnDeleteMarker() {
    if (m_worker->Running()) return;  // the scan reads the map
    // Only the first selected row is deleted.
    const int row = m_list->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    m_list->DeleteItem(row);
    m_rowMarkers.erase(m_rowMarkers.begin() + row);
}

void CMarkerSetLinkageDlg::OnClearList() {
    if (m_worker->Running()) return;
    m_list->DeleteAllItems();
    m_rowMarkers.clear();
}

void CMarkerSetLinkageDlg::OnRun() {
    // One scan at a time: the worker reads the map and the settings until it ends.
    if (m_worker->Running()) return;
    // Validation comes before the iteration reset, so a rejected field leaves the display
    // unchanged.
    if (!UpdateData(true)) return;
    // The count is cleared before the marker check, so a run refused for too few markers still
    // shows 0.
    m_nIterations = 0;
    SetDlgItemInt(IDC_ITERATION, 0);
    const int n = m_list->GetItemCount();
    // A scan needs at least two markers.
    if (n < 2) {
        MessageBox(kMsgInsufficientMarkers, kScanCaption, MB_OK);
        return;
    }
    std::vector<ScanMarker> markers(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        ScanMarker& m = markers[static_cast<size_t>(r)];
        m.marker = m_rowMarkers[static_cast<size_t>(r)];
        // The position comes from the row's text as it was added, not from the position edit; text
        // that is not a number gives 0.
        m.position = std::atof(First19(m_list->GetItemText(r, 1)).c_str());
        // comboIndex is the marker's place in the linkage dialog's combo, matched by trait number;
        // with no match it keeps ScanMarker's default.
        for (int i = 0; i < m_linkage.ItemCount(link_ids::kMarker); ++i)
            if (m.marker != nullptr && m_linkage.ItemData(link_ids::kMarker, i) == m.marker->m_nNumber) {
                m.comboIndex = i;
                break;
            }
    }
    // The centre is computed from all rows and shown read-only before the scan starts.
    m_dCentre = MapCentre(markers);
    ShowNumber(IDC_CENTRE, m_dCentre);

    CMarkerSetScan& scan = m_worker->scan;
    // The markers are moved into the worker's scan along with the options read above.
    scan.markers = std::move(markers);
    scan.centre = m_dCentre;
    scan.leftToRelative = m_bLeftToRelative != 0;
    scan.value = m_dValue;
    scan.step = m_dStep;
    m_worker->disequilibrium = m_bDisequilibrium != 0;
    m_worker->fixFrequencies = m_bFixFrequencies != 0;
    // Run is disabled only when Start succeeds; the finished callback enables it again.
    if (m_worker->Start()) EnableDlgItem(IDC_RUN, false);
}

// Stop is passed to the worker; the window stays open.
void CMarkerSetLinkageDlg::OnStop() { m_worker->Stop(); }

void CMarkerSetLinkageDlg::StopAndJoin() {
    // Without a worker nothing happens; Close is given a step that processes pending events other
    // than user input, so the window takes no clicks while it runs.
    if (m_worker) m_worker->Close([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

void CMarkerSetLinkageDlg::OnCancel() {
    // The worker is stopped before the dialog ends; deleteLater then destroys the window, which
    // clears the linkage dialog's guarded pointer, so Load Set makes a new window.
    StopAndJoin();
    EndDialog(IDCANCEL);
    deleteLater();
}

}  // namespace orv
