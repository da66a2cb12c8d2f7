/*
 * Runs the two-list trait picker for the four modes. BuildDialog lays out the controls, and
 * OnInitDialog retitles and rearranges them by mode and fills the left list. The >, <, << and
 * Up/Dn buttons move trait pointers between m_left and m_right, then redraw the list boxes from
 * those vectors. The vectors hold the state; the widgets only mirror them and supply the selected
 * row. OK checks the name and the right list for the mode and hands them to the trait_select
 * functions, leaving the dialog open when a check or that work fails.
 */
#include "traits/ui/traitselectdlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <memory>

#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "framework/ui/help.h"
#include "framework/ui/progressbar.h"
#include "framework/ui/waitcursor.h"
#include "framework/ui/winapp.h"
#include "sample/vesku1doc.h"
#include "traits/haplotypes.h"
#include "traits/trait_select.h"

namespace orv {

// Up and Dn are bound in every mode, but BuildDialog hides them and only the haplotype mode shows
// them.
BEGIN_COMMAND_MAP(CTraitSelectDlg, CDialog)
    ON_BN_CLICKED(CTraitSelectDlg::IDC_RESET, OnResetLists)
    ON_BN_CLICKED(CTraitSelectDlg::IDC_ADD, OnAddTrait)
    ON_BN_CLICKED(CTraitSelectDlg::IDC_REMOVE, OnRemoveTrait)
    ON_BN_CLICKED(CTraitSelectDlg::IDC_UP, OnMoveUp)
    ON_BN_CLICKED(CTraitSelectDlg::IDC_DOWN, OnMoveDown)
END_COMMAND_MAP()

namespace {

// A rectangle of the template: x, y, width, height in dialog units.
CRect Units(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Null when the control with that id is missing or is not a QListWidget.
QListWidget* List(const CDialog* dlg, int id) { return qobject_cast<QListWidget*>(dlg->GetDlgItem(id)); }

// Lowers byte by byte; the unsigned char cast keeps bytes above 127 from reaching tolower as
// negative values.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The left list keeps its entries sorted by name, as a sorted list box does (case aside).
void InsertSorted(std::vector<TraitChar*>& list, TraitChar* t) {
    // The lowered name of each compared entry is recomputed on every comparison; nothing caches
    // it.
    const std::string key = Lower(t->m_strName);
    // upper_bound puts the new trait after entries with an equal lowered name, so equal names keep
    // the order they arrived in: inserting "BMI" into "Age", "bmi", "Weight" lands between "bmi"
    // and "Weight".
    auto at = std::upper_bound(list.begin(), list.end(), key,
                               [](const std::string& k, const TraitChar* x) { return k < Lower(x->m_strName); });
    list.insert(at, t);
}

// Rebuilds the box from the vector; a selection of -1 leaves no current row, and clearSelection
// also drops any selected item so Selected reports -1.
void Fill(QListWidget* box, const std::vector<TraitChar*>& traits, int selection) {
    box->clear();
    for (const TraitChar* t : traits) box->addItem(QString::fromStdString(t->m_strName));
    box->setCurrentRow(selection);
    if (selection < 0) box->clearSelection();
}

// Used only for modes 0 to 3; any other mode keeps the caption set in BuildDialog.
constexpr const char* kCaptions[4] = {"Missings Mean", "Traits for text output", "Columns for marker alleles",
                                      "Markers for haplotype"};

}  // namespace

CTraitSelectDlg::CTraitSelectDlg(QWidget* parent) : CDialog(IDD, parent) {}

// The template's places, widened where this platform's font needs more room than the
// original's for the texts.
void CTraitSelectDlg::BuildDialog() {
    // Mode 0's caption; OnInitDialog replaces it for the other modes.
    SetWindowText("Missings Mean");
    const CRect size = MapDialogRect({0, 0, 175, 139});
    SetClientSize(size.right, size.bottom);
    // Units(30, 114, 50, 14) is the rectangle from 30,114 to 80,128 in dialog units, which
    // MapDialogRect turns into pixels.
    AddButton(IDOK, "OK", MapDialogRect(Units(30, 114, 50, 14)), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect(Units(95, 114, 50, 14)));
    AddList(IDC_LEFT, MapDialogRect(Units(7, 37, 72, 70)));
    AddList(IDC_RIGHT, MapDialogRect(Units(96, 39, 72, 70)));
    AddButton(IDC_ADD, ">", MapDialogRect(Units(82, 38, 11, 11)));
    AddButton(IDC_REMOVE, "<", MapDialogRect(Units(82, 52, 11, 11)));
    AddButton(IDC_RESET, "<<", MapDialogRect(Units(82, 66, 11, 11)));
    QLabel* listLabel = AddStatic("Mean of traits", MapDialogRect(Units(96, 24, 72, 9)), IDC_LIST_LABEL);
    listLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QLabel* nameLabel = AddStatic("Trait name", MapDialogRect(Units(7, 7, 64, 14)), IDC_NAME_LABEL);
    nameLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    AddEdit(IDC_NAME, MapDialogRect(Units(73, 7, 95, 13)));
    // Up, Dn and the check box exist in every mode but start hidden.
    AddButton(IDC_UP, "Up", MapDialogRect(Units(80, 80, 16, 11)))->hide();
    AddButton(IDC_DOWN, "Dn", MapDialogRect(Units(80, 92, 16, 11)))->hide();
    AddCheck(IDC_AMBIGUOUS, "Recover ambiguous", MapDialogRect(Units(7, 23, 100, 10)))->hide();
}

bool CTraitSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Every mode except the list mode starts with a proposed name in the name field.
    if (document != nullptr && mode != kSelectList) SetDlgItemText(IDC_NAME, ProposeTraitName(*document));
    if (mode >= 0 && mode < 4) SetWindowText(kCaptions[mode]);
    switch (mode) {
        case kSelectList: {
            GetDlgItem(IDC_NAME_LABEL)->hide();
            GetDlgItem(IDC_NAME)->hide();
            QWidget* label = GetDlgItem(IDC_LIST_LABEL);
            // The hidden name label still has its geometry, so the list label moves up to its top.
            const QRect nameLabel = GetDlgItem(IDC_NAME_LABEL)->geometry();
            label->move(label->x(), nameLabel.top());
            SetDlgItemText(IDC_LIST_LABEL, "Selected traits");
            for (int id : {static_cast<int>(IDC_LEFT), static_cast<int>(IDC_RIGHT)}) {
                QWidget* box = GetDlgItem(id);
                // Each list keeps its bottom edge and grows upward to two pixels below the label;
                // QRect::bottom is top + height - 1, hence the +1s. With the label's bottom at 30
                // and a box's bottom at 150, the box gets top 33 and height 118.
                const int bottom = box->geometry().bottom();
                const int top = label->geometry().bottom() + 1 + 2;
                box->setGeometry(box->x(), top, box->width(), bottom - top + 1);
            }
            break;
        }
        case kSelectAlleles:
            SetDlgItemText(IDC_NAME_LABEL, "Marker name");
            SetDlgItemText(IDC_LIST_LABEL, "Alleles");
            break;
        case kSelectHaplotype:
            SetDlgItemText(IDC_NAME_LABEL, "Complex marker");
            SetDlgItemText(IDC_LIST_LABEL, "Markers");
            GetDlgItem(IDC_UP)->show();
            GetDlgItem(IDC_DOWN)->show();
            GetDlgItem(IDC_AMBIGUOUS)->show();
            break;
        default: break;
    }
    // The left list must be full before the preselection below moves traits out of it.
    OnResetLists();
    if (mode == kSelectList && document != nullptr) {
        const auto selected = [&](const TraitChar* t) {
            return std::find(document->selectedTraits.begin(), document->selectedTraits.end(), t->m_nNumber) !=
                   document->selectedTraits.end();
        };
        // Moves each trait already in the document's selectedTraits to the right list, one per
        // pass. ShowLists selects it on the left so OnAddTrait takes that entry. The search
        // restarts each pass because erasing shifts m_left, and it ends when no such trait is left
        // there. The right list ends in the left list's sorted order, not in selectedTraits'
        // order.
        for (;;) {
            auto it = std::find_if(m_left.begin(), m_left.end(), selected);
            if (it == m_left.end()) break;
            ShowLists(static_cast<int>(it - m_left.begin()), -1);
            OnAddTrait();
        }
    }
    return true;
}

// The current row counts only when an item is selected; after Fill with -1 there is none, so -1.
int CTraitSelectDlg::Selected(int id) const {
    QListWidget* box = List(this, id);
    if (box == nullptr || box->selectedItems().isEmpty()) return -1;
    return box->currentRow();
}

void CTraitSelectDlg::ShowLists(int leftSelection, int rightSelection) {
    Fill(List(this, IDC_LEFT), m_left, leftSelection);
    Fill(List(this, IDC_RIGHT), m_right, rightSelection);
}

void CTraitSelectDlg::OnResetLists() {
    m_left.clear();
    m_right.clear();
    if (document != nullptr)
        for (TraitChar* t : SelectableTraits(*document, mode)) InsertSorted(m_left, t);
    // The first left entry is selected when there is one; the right list starts empty.
    ShowLists(m_left.empty() ? -1 : 0, -1);
}

void CTraitSelectDlg::OnAddTrait() {
    if (m_left.empty()) return;
    // Alleles and haplotype modes take two entries on the right: a third is refused here, and
    // fewer than two are refused at OK.
    if ((mode == kSelectAlleles || mode == kSelectHaplotype) && m_right.size() >= 2) {
        MessageBox(mode == kSelectAlleles ? "There are already 2 Allele columns selected !"
                                          : "There are already 2 Marker columns selected !",
                   kProgramCaption, MB_OK);
        return;
    }
    // With no selection on the left, the first entry moves; it goes to the end of the right list,
    // so the right list keeps the order of adding.
    const int at = std::max(Selected(IDC_LEFT), 0);
    TraitChar* t = m_left[static_cast<size_t>(at)];
    m_left.erase(m_left.begin() + at);
    m_right.push_back(t);
    // Both lists end without a selection, so the next > takes the left's first entry unless the
    // user picks one.
    ShowLists(-1, -1);
}

void CTraitSelectDlg::OnRemoveTrait() {
    if (m_right.empty()) return;
    const int at = std::max(Selected(IDC_RIGHT), 0);
    TraitChar* t = m_right[static_cast<size_t>(at)];
    m_right.erase(m_right.begin() + at);
    // The trait returns to its sorted place on the left, not to the end.
    InsertSorted(m_left, t);
    ShowLists(-1, -1);
}

void CTraitSelectDlg::OnMoveUp() {
    const int at = Selected(IDC_RIGHT);
    // No selection (-1) or the top row (0): nothing moves.
    if (at <= 0) return;
    std::swap(m_right[static_cast<size_t>(at)], m_right[static_cast<size_t>(at) - 1]);
    Fill(List(this, IDC_RIGHT), m_right, at - 1);
}

void CTraitSelectDlg::OnMoveDown() {
    const int at = Selected(IDC_RIGHT);
    if (at < 0) return;
    // On the last row, to equals at, so the swap changes nothing; otherwise the selection follows
    // the moved entry. With 3 entries and row 2, to = min(3, 2) = 2.
    const int to = std::min(at + 1, static_cast<int>(m_right.size()) - 1);
    std::swap(m_right[static_cast<size_t>(at)], m_right[static_cast<size_t>(to)]);
    Fill(List(this, IDC_RIGHT), m_right, to);
}

std::string CTraitSelectDlg::TakeName() const {
    // Spaces and tabs are trimmed from both ends, so "  BMI \t" becomes "BMI" and a name of only
    // blanks becomes empty.
    std::string name = GetDlgItemText(IDC_NAME);
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = name.find_last_not_of(" \t");
    return name.substr(first, last - first + 1);
}

void CTraitSelectDlg::OnOK() {
    // Without a document, OK only closes.
    if (document == nullptr) {
        CDialog::OnOK();
        return;
    }
    const std::string name = TakeName();
    switch (mode) {
        case kSelectMean:
            if (name.empty()) {
                MessageBox("Empty Trait Name !", kProgramCaption, MB_OK);
                return;
            }
            if (m_right.empty()) {
                MessageBox("Empty Traits List !", kProgramCaption, MB_OK);
                return;
            }
            {
                CWaitCursor wait;
                // A negative result keeps the dialog open; the wait cursor ends with this block.
                if (AddMeanTrait(*document, name, m_right) < 0) return;
            }
            break;
        case kSelectList: {
            CWaitCursor wait;
            // No emptiness check in this mode: an empty right list is passed on as it is.
            SetSelectedTraits(*document, m_right);
            break;
        }
        case kSelectAlleles:
            if (name.empty()) {
                MessageBox("Empty Marker Name !", kProgramCaption, MB_OK);
                return;
            }
            if (m_right.size() < 2) {
                MessageBox("Insufficient number of Alleles !", kProgramCaption, MB_OK);
                return;
            }
            {
                CWaitCursor wait;
                // The first two right entries, in their shown order, make the marker; Up/Dn are
                // hidden in this mode, so that order is the order of adding.
                if (AddMarkerFromAlleles(*document, name, *m_right[0], *m_right[1]) == nullptr) return;
            }
            break;
        case kSelectHaplotype: {
            if (name.empty()) {
                MessageBox("Empty Complex Marker Name !", kProgramCaption, MB_OK);
                return;
            }
            if (m_right.size() < 2) {
                MessageBox("Insufficient number of Markers !", kProgramCaption, MB_OK);
                return;
            }
            // The recovery rebuilds the kernel's families, which a marker or linkage run reads
            // while it maximises.
            if (g_bMaximizing.load() != 0) {
                MessageBox(CVesku1Doc::kMsgMaximizing, kProgramCaption, MB_OK);
                return;
            }
            // The check box's state is passed on as 1 or 0.
            const int32_t recover = IsDlgButtonChecked(IDC_AMBIGUOUS) != 0 ? 1 : 0;
            bool done;
            {
                CWaitCursor wait;
                // The bar and the wait cursor live only in this block, so both are gone before the
                // result decides whether the dialog closes.
                CProgressBar bar(this, 15);
                done = RecoverHaplotypes(*document, name, recover, m_right[0], m_right[1], nullptr, &bar);
            }
            if (!done) return;
            break;
        }
        default: break;
    }
    CDialog::OnOK();
}

bool CTraitSelectDlg::OnHelpInfo() {
    // Modes outside 0 to 3 use mode 0's help context.
    const uint32_t context = kHelpContexts[mode >= 0 && mode < 4 ? mode : 0];
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(context, HELP_CONTEXT);
    else
        ShowHelp(kHelpFile, context);
    return true;
}

}  // namespace orv
