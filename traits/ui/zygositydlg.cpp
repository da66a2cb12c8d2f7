/*
 * Lists the sample's integer traits in a combo box sorted by name, and keeps key in step with the
 * chosen item. Each item carries the trait's number as data. OnInitDialog selects the item whose
 * number equals the given key, or the first item otherwise; a key of 0 then takes the first item's
 * number at once. A selection change and OK both copy the current item's number into key, which
 * the caller reads after the dialog closes.
 */
#include "traits/ui/zygositydlg.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>
#include <vector>

#include "framework/ui/help.h"
#include "framework/ui/winapp.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {
// The program's help file in the program's folder, at a context of its own.
void ShowDialogHelp(uint32_t context) {
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(context, HELP_CONTEXT);
    else
        ShowHelp(kHelpFile, context);
}
}  // namespace

BEGIN_COMMAND_MAP(CZygosityDlg, CDialog)
    ON_CBN_SELCHANGE(CZygosityDlg::IDC_TRAITS, OnSelchangeTraits)
END_COMMAND_MAP()

CZygosityDlg::CZygosityDlg(CVesku1Doc* doc, int32_t key_, QWidget* parent)
    : CDialog(IDD, parent), document(doc), key(key_) {}

void CZygosityDlg::BuildDialog() {
    SetWindowText("Define Zygosity");
    const CRect size = MapDialogRect({0, 0, 186, 86});
    SetClientSize(size.right, size.bottom);
    AddStatic("Select Trait with Zygosity Code", MapDialogRect({12, 12, 174, 22}));
    AddCombo(IDC_TRAITS, MapDialogRect({12, 26, 174, 38}));
    AddButton(IDOK, "OK", MapDialogRect({30, 62, 80, 76}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({106, 62, 156, 76}));
}

bool CZygosityDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_TRAITS));
    // Filling and setting the index send no selection change while the signals are blocked.
    QSignalBlocker block(list);
    list->clear();
    // A sorted combo box: the items in the order of their names, upper and lower case alike
    // ("bmi" between "Age" and "Plain"); equal names keep the trait list's order.
    std::vector<std::pair<QString, int32_t>> items;
    if (document != nullptr)
        for (const auto& t : document->traitList)
            if (t->m_nType == TraitChar::kInteger) items.emplace_back(QString::fromStdString(t->m_strName), t->m_nNumber);
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [name, number] : items) list->addItem(name, number);
    // A nonzero key that matches no item also shows the first item, but key keeps its old value
    // until a change or OK.
    int index = list->count() > 0 ? 0 : -1;
    if (key != 0) {
        const int found = list->findData(key);
        if (found >= 0) index = found;
    }
    // An empty list gets index -1, no current item, and key stays as given.
    list->setCurrentIndex(index);
    if (key == 0 && index >= 0) key = list->itemData(index).toInt();
    return true;
}

void CZygosityDlg::OnSelchangeTraits() {
    auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_TRAITS));
    // With no current item, key keeps its value.
    if (list->currentIndex() >= 0) key = list->itemData(list->currentIndex()).toInt();
}

void CZygosityDlg::OnOK() {
    // OK reads the shown item directly, so a key that matched no item still becomes the first
    // item's number without any change signal.
    OnSelchangeTraits();
    CDialog::OnOK();
}

bool CZygosityDlg::OnHelpInfo() {
    ShowDialogHelp(kHelpContext);
    return true;
}

}  // namespace orv
