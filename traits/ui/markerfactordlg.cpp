/*
 * Runs the marker-factorization dialog over the CMarkerFactor held in factor. Choosing a marker
 * loads it: the old alleles fill one combo, the new alleles A1..An fill another, and the list
 * shows the correspondence lines. Changing an old allele selects its group and shows both
 * frequencies; changing the new allele reassigns the old one. The count edit, its arrows and the
 * grouping buttons regroup and refill the list. Item data (marker indexes, allele codes, group
 * numbers) is mapped back to rows by FindData. m_bShowing mutes OnNewCountChanged while the dialog
 * writes the count itself.
 */
#include "traits/ui/markerfactordlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "framework/ui/help.h"
#include "framework/ui/waitcursor.h"
#include "framework/ui/winapp.h"
#include "sample/vesku1doc.h"

namespace orv {

BEGIN_COMMAND_MAP(CMarkerFactorDlg, CDialog)
    ON_CBN_SELCHANGE(CMarkerFactorDlg::IDC_MARKER, OnMarkerChanged)
    ON_CBN_SELCHANGE(CMarkerFactorDlg::IDC_OLD_ALLELE, OnOldAlleleChanged)
    ON_CBN_SELCHANGE(CMarkerFactorDlg::IDC_NEW_ALLELE, OnNewAlleleChanged)
    ON_EN_CHANGE(CMarkerFactorDlg::IDC_NEW_COUNT, OnNewCountChanged)
    ON_LBN_DBLCLK(CMarkerFactorDlg::IDC_LIST, OnCorrespondenceDblClk)
    ON_BN_CLICKED(CMarkerFactorDlg::IDC_ON_FREQUENCIES, OnGroupOnFrequencies)
    ON_BN_CLICKED(CMarkerFactorDlg::IDC_ON_ORDER, OnGroupOnOrder)
END_COMMAND_MAP()

namespace {

CRect Units(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Fills a sorted combo or list (case aside, as the sorted controls of the system sort).
void FillSorted(CDialog* dlg, int id, std::vector<std::pair<std::string, intptr_t>> items) {
    // stable_sort keeps the given order among names that differ only in case. The data travels
    // with each text, so rows can later be mapped back to codes.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return Lower(a.first) < Lower(b.first); });
    dlg->ResetContent(id);
    for (const auto& [text, data] : items) dlg->AddItem(id, text, data);
}

int FindData(const CDialog* dlg, int id, intptr_t data) {
    for (int i = 0; i < dlg->ItemCount(id); ++i)
        if (dlg->ItemData(id, i) == data) return i;
    // Returns the first row whose item data matches, or -1 when none does; callers pass the result
    // straight to SetCurSel.
    return -1;
}

std::string Frequency(float f) {
    char text[32];
    // %.6g keeps at most six significant digits, so 0.125f shows as 0.125 and 1234567.0f as
    // 1.23457e+06.
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(f));
    return text;
}

}  // namespace

CMarkerFactorDlg::CMarkerFactorDlg(CVesku1Doc* doc, TraitChar* selected, QWidget* parent)
    : CDialog(IDD, parent), document(doc), selectedTrait(selected) {}

// The template's places, widened where this platform's font needs more room than the
// original's for the texts.
void CMarkerFactorDlg::BuildDialog() {
    SetWindowText("Marker factorization");
    const CRect size = MapDialogRect({0, 0, 215, 175});
    SetClientSize(size.right, size.bottom);
    AddButton(IDOK, "OK", MapDialogRect(Units(7, 154, 36, 14)), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect(Units(45, 154, 40, 14)));
    AddEdit(IDC_NAME, MapDialogRect(Units(91, 7, 117, 12)));
    AddStatic("New Marker Name", MapDialogRect(Units(7, 7, 82, 12)))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AddCombo(IDC_MARKER, MapDialogRect(Units(91, 22, 117, 12)));
    AddStatic("Factorized Marker", MapDialogRect(Units(7, 22, 82, 13)))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AddEdit(IDC_OLD_COUNT, MapDialogRect(Units(8, 37, 28, 12)))->setReadOnly(true);
    QLineEdit* count = AddEdit(IDC_NEW_COUNT, MapDialogRect(Units(164, 37, 34, 12)));
    count->setAlignment(Qt::AlignRight);
    // The up-down control beside the count: two arrows that step it.
    auto* spin = new QWidget;
    auto* column = new QVBoxLayout(spin);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (bool up : {true, false}) {
        auto* arrow = new QToolButton;
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(up ? "up" : "down");
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(arrow, &QToolButton::clicked, this, [this, up] { up ? OnSpinUp() : OnSpinDown(); });
        column->addWidget(arrow);
    }
    AddControl(IDC_SPIN, spin, MapDialogRect(Units(198, 37, 10, 12)));
    AddStatic("Old - Alleles Number - New", MapDialogRect(Units(38, 37, 124, 12)))->setAlignment(Qt::AlignCenter);
    AddCombo(IDC_OLD_ALLELE, MapDialogRect(Units(7, 52, 58, 12)));
    AddCombo(IDC_NEW_ALLELE, MapDialogRect(Units(143, 52, 65, 12)));
    AddStatic("Correspondence", MapDialogRect(Units(67, 52, 74, 13)))->setAlignment(Qt::AlignCenter);
    AddEdit(IDC_OLD_FREQ, MapDialogRect(Units(7, 67, 64, 12)))->setReadOnly(true);
    AddEdit(IDC_NEW_FREQ, MapDialogRect(Units(137, 67, 71, 12)))->setReadOnly(true);
    AddStatic("Frequencies", MapDialogRect(Units(73, 67, 62, 13)))->setAlignment(Qt::AlignCenter);
    AddList(IDC_LIST, MapDialogRect(Units(7, 86, 201, 61)));
    AddButton(IDC_ON_FREQUENCIES, "On Frequencies", MapDialogRect(Units(87, 154, 70, 14)));
    AddButton(IDC_ON_ORDER, "On Order", MapDialogRect(Units(159, 154, 49, 14)));
}

bool CMarkerFactorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const size_t traits = document != nullptr ? document->traitList.size() : 0;
    m_bShowing = true;
    // The name defaults to one past the document's trait count, for example "Trait5" when it has
    // four traits.
    SetDlgItemText(IDC_NAME, "Trait" + std::to_string(traits + 1));
    m_markers.clear();
    std::vector<std::pair<std::string, intptr_t>> items;
    if (document != nullptr)
        for (const auto& t : document->traitList)
            if (t->m_nType == TraitChar::kMarker) {
                // The item data is the marker's index in m_markers, not its row, because sorting
                // reorders the rows.
                items.emplace_back(t->m_strName, static_cast<intptr_t>(m_markers.size()));
                m_markers.push_back(t.get());
            }
    FillSorted(this, IDC_MARKER, items);
    m_bShowing = false;
    TraitChar* marker = nullptr;
    // The first row is chosen unless the caller's selected trait is a marker found in the list.
    // With no markers the index stays -1 and LoadMarker gets nullptr, so the allele controls stay
    // unfilled.
    int index = m_markers.empty() ? -1 : 0;
    if (selectedTrait != nullptr && selectedTrait->m_nType == TraitChar::kMarker) {
        const auto it = std::find(m_markers.begin(), m_markers.end(), selectedTrait);
        // Maps the marker's index in m_markers to the row that carries it after sorting.
        if (it != m_markers.end()) index = FindData(this, IDC_MARKER, it - m_markers.begin());
    }
    SetCurSel(IDC_MARKER, index);
    // Reads the row's data back instead of using the row number, since row order and m_markers
    // order differ.
    if (index >= 0) marker = m_markers[static_cast<size_t>(ItemData(IDC_MARKER, index))];
    LoadMarker(marker);
    return true;
}

void CMarkerFactorDlg::LoadMarker(TraitChar* marker) {
    // With no marker or no document nothing is loaded, and factor keeps whatever it held before.
    if (marker == nullptr || document == nullptr) return;
    factor.Load(*document, *marker);
    std::vector<std::pair<std::string, intptr_t>> olds;
    // Allele codes run from 1 to maxCode, indexing names, freq and group directly. Codes without a
    // name are left out of the old-allele combo.
    for (int32_t a = 1; a <= factor.maxCode; ++a)
        if (!factor.names[static_cast<size_t>(a)].empty()) olds.emplace_back(factor.names[static_cast<size_t>(a)], a);
    FillSorted(this, IDC_OLD_ALLELE, olds);
    FillNewAlleles();
    FillList();
    // Selects the first old allele and calls OnOldAlleleChanged directly to set current, the
    // new-allele selection and the frequencies.
    SetCurSel(IDC_OLD_ALLELE, ItemCount(IDC_OLD_ALLELE) > 0 ? 0 : -1);
    OnOldAlleleChanged();
}

void CMarkerFactorDlg::FillNewAlleles() {
    std::vector<std::pair<std::string, intptr_t>> news;
    // New alleles are named by group number. Because the order is case-blind text order, "A10"
    // sorts before "A2".
    for (int32_t g = 1; g <= factor.n; ++g) news.emplace_back("A" + std::to_string(g), g);
    FillSorted(this, IDC_NEW_ALLELE, news);
}

void CMarkerFactorDlg::FillList() {
    std::vector<std::pair<std::string, intptr_t>> lines;
    for (const auto& [text, code] : factor.Lines()) lines.emplace_back(text, code);
    FillSorted(this, IDC_LIST, lines);
}

void CMarkerFactorDlg::ShowFrequencies() {
    m_bShowing = true;
    SetDlgItemText(IDC_OLD_COUNT, std::to_string(factor.oldCount));
    SetDlgItemText(IDC_NEW_COUNT, std::to_string(factor.n));
    // A current code outside 1..maxCode (0 when nothing is selected) blanks both frequencies. The
    // group must also lie in 1..kMaxNewAlleles before newFreq is read.
    const bool known = current >= 1 && current <= factor.maxCode;
    const int32_t g = known ? factor.group[static_cast<size_t>(current)] : 0;
    SetDlgItemText(IDC_OLD_FREQ, known ? Frequency(factor.freq[static_cast<size_t>(current)]) : std::string());
    SetDlgItemText(IDC_NEW_FREQ, g >= 1 && g <= CMarkerFactor::kMaxNewAlleles ? Frequency(factor.newFreq[g]) : std::string());
    m_bShowing = false;
}

void CMarkerFactorDlg::OnOldAlleleChanged() {
    const int sel = GetCurSel(IDC_OLD_ALLELE);
    // current holds the selected old allele's code from its item data, or 0 with no selection.
    current = sel >= 0 ? static_cast<int32_t>(ItemData(IDC_OLD_ALLELE, sel)) : 0;
    const int32_t g = current >= 1 && current <= factor.maxCode ? factor.group[static_cast<size_t>(current)] : 0;
    // A group with no matching A-item, such as 0 for an unknown allele or one above n, gives -1
    // and clears the new-allele selection.
    SetCurSel(IDC_NEW_ALLELE, FindData(this, IDC_NEW_ALLELE, g));
    ShowFrequencies();
}

void CMarkerFactorDlg::OnNewAlleleChanged() {
    const int sel = GetCurSel(IDC_NEW_ALLELE);
    if (sel < 0 || current < 1 || current > factor.maxCode) return;
    const auto g = static_cast<int32_t>(ItemData(IDC_NEW_ALLELE, sel));
    // Choosing the group the allele already has changes nothing.
    if (g == factor.group[static_cast<size_t>(current)]) return;
    factor.Assign(current, g);
    FillList();
    // After the refill, the current allele's line is selected again, found by its code in the item
    // data.
    SetCurSel(IDC_LIST, FindData(this, IDC_LIST, current));
    ShowFrequencies();
}

void CMarkerFactorDlg::OnNewCountChanged() {
    // Ignores the change events caused by ShowFrequencies and OnInitDialog writing the edits.
    if (m_bShowing) return;
    bool ok = false;
    const int value = GetDlgItemInt(IDC_NEW_COUNT, &ok);
    if (!ok) return;  // not a number (yet): the count stays
    const int32_t before = factor.n;
    // The new-allele combo is rebuilt only if factor.n moved. OnOldAlleleChanged then rewrites the
    // count edit with factor.n under m_bShowing, so the edit shows the count the factor holds.
    factor.SetCount(value);
    if (factor.n != before) FillNewAlleles();
    FillList();
    OnOldAlleleChanged();
}

// The arrows only write factor.n plus or minus one into the count edit; the factor itself changes
// only where OnNewCountChanged reads that edit.
void CMarkerFactorDlg::OnSpinUp() { SetDlgItemText(IDC_NEW_COUNT, std::to_string(factor.n + 1)); }
void CMarkerFactorDlg::OnSpinDown() { SetDlgItemText(IDC_NEW_COUNT, std::to_string(factor.n - 1)); }

void CMarkerFactorDlg::OnCorrespondenceDblClk() {
    const int sel = GetCurSel(IDC_LIST);
    if (sel < 0) return;
    // A list line's data is an old-allele code, so double-clicking a line selects that allele in
    // the combo.
    SetCurSel(IDC_OLD_ALLELE, FindData(this, IDC_OLD_ALLELE, ItemData(IDC_LIST, sel)));
    OnOldAlleleChanged();
}

void CMarkerFactorDlg::OnMarkerChanged() {
    const int sel = GetCurSel(IDC_MARKER);
    if (sel < 0) return;
    // The item data indexes m_markers, which gives the TraitChar for the chosen row.
    LoadMarker(m_markers[static_cast<size_t>(ItemData(IDC_MARKER, sel))]);
}

void CMarkerFactorDlg::OnGroupOnFrequencies() {
    factor.GroupOnFrequencies();
    // After regrouping, the list is rebuilt and the current old allele's group and frequencies are
    // refreshed.
    FillList();
    OnOldAlleleChanged();
}

void CMarkerFactorDlg::OnGroupOnOrder() {
    factor.GroupOnOrder();
    FillList();
    // Same refresh as for grouping on frequencies, after the factor regroups on order.
    OnOldAlleleChanged();
}

void CMarkerFactorDlg::OnOK() {
    // With no document or no loaded marker, the dialog closes as cancelled instead of applying.
    if (document == nullptr || factor.marker == nullptr) {
        EndDialog(IDCANCEL);
        return;
    }
    {
        CWaitCursor wait;
        created = factor.Apply(*document, GetDlgItemText(IDC_NAME));
    }
    // A null result from Apply leaves the dialog open, so the name or grouping can be changed and
    // OK tried again.
    if (created == nullptr) return;  // refused: the dialog stays open
    CDialog::OnOK();
}

bool CMarkerFactorDlg::OnHelpInfo() {
    // Help goes through the application's WinHelp when there is an application object; otherwise
    // it goes straight to ShowHelp with the same context.
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(kHelpContext, HELP_CONTEXT);
    else
        ShowHelp(kHelpFile, kHelpContext);
    return true;
}

}  // namespace orv
