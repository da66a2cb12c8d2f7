#include "results/ui/savetabledlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "framework/ui/help.h"
#include "framework/ui/imagelist.h"
#include "framework/ui/multidoctemplate.h"
#include "framework/ui/tablelistctrl.h"
#include "framework/ui/waitcursor.h"
#include "res/appres.h"

namespace orv {

namespace ids = savetable_ids;

namespace {
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CSaveTable::kHelpId, "Save in Table dialog");
}  // namespace

BEGIN_COMMAND_MAP(CSaveTableDlg, CDialog)
    ON_BN_CLICKED(ids::kSave, OnSave)
    ON_BN_CLICKED(ids::kUpToTables, OnUpToTables)
    ON_BN_CLICKED(ids::kAddTable, OnAddTable)
END_COMMAND_MAP()

CSaveTableDlg::CSaveTableDlg(CVesku1Doc& doc, ISaveTableOwner& owner, QWidget* parent)
    : CDialog(IDD, parent), m_logic(doc, owner) {
    // The backup copy is refused where File/Save As would refuse its file: read-only, or open
    // in another window of this program or in another program.
    m_logic.takeBackupFile = [&doc](const std::string& path, CDocumentFileLock& hold) {
        return TakeFileToSave(&doc, path, hold);
    };
}

void CSaveTableDlg::BuildDialog() {
    setWindowTitle("Dialog");
    // The labels right of x = 4 dialog units must show whole: when the font needs more room
    // than the template gives them, everything right of them moves right by the difference.
    const int need = fontMetrics().horizontalAdvance(CSaveTable::kLabelNew) + 6;
    const int dx = std::max(0, need - MapDialogRect({4, 6, 4 + 77, 6 + 11}).Width());
    auto at = [&](const CRect& dlu) {
        CRect r = MapDialogRect(dlu);
        return CRect(r.left + dx, r.top, r.right + dx, r.bottom);
    };
    auto labelAt = [&](const CRect& dlu) {
        CRect r = MapDialogRect(dlu);
        return CRect(r.left, r.top, r.right + dx, r.bottom);
    };
    const CRect client = MapDialogRect({0, 0, 210, 124});
    SetClientSize(client.Width() + dx, client.Height());
    auto* label = AddStatic(CSaveTable::kLabelSave, labelAt({4, 6, 4 + 77, 6 + 11}), ids::kLabel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const CRect box = at({84, 4, 84 + 62, 4 + 13});
    AddEdit(ids::kTableBox, box)->setReadOnly(true);
    m_pList = new CTableListCtrl;
    m_pList->SetNoColumnHeader(true);
    AddControl(ids::kList, m_pList, labelAt({7, 23, 7 + 139, 23 + 75}));
    m_pList->m_onNotify = [this](const ListNotify& n) { OnListNotify(n); };
    AddButton(ids::kSave, "Save", at({153, 23, 153 + 50, 23 + 14}));
    AddButton(ids::kCancel, "Cancel", at({153, 44, 153 + 50, 44 + 14}));
    auto* variantLabel = AddStatic("Variant name", labelAt({4, 104, 34 + 47, 104 + 12}));
    variantLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AddEdit(ids::kVariantBox, at({84, 104, 84 + 62, 104 + 12}));

    // The two picture buttons, 24 pixels square, right of the table box and 5 apart.
    auto makeButton = [this](int id, uint32_t bitmap, const char* tip, int left, int top) {
        auto* b = new QToolButton;
        b->setIcon(QIcon(res::LoadBitmap(bitmap)));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(tip);
        b->setAutoRaise(false);
        AddControl(id, b, CRect(left, top, left + 24, top + 24));
        connect(b, &QToolButton::clicked, this, [this, id] { SendCommand(id); });
        return b;
    };
    const int top = box.top + (box.Height() - 24) / 2;
    m_pUp = makeButton(ids::kUpToTables, kBitmapUp, CSaveTable::kTipUp, box.right + 10, top);
    m_pAdd = makeButton(ids::kAddTable, kBitmapAdd, CSaveTable::kTipAdd, box.right + 10 + 24 + 5, top);
}

bool CSaveTableDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CImageList images;
    images.Create(16, 16);
    images.Add(res::LoadIcon(kIconTable));
    images.Add(res::LoadIcon(kIconVariant));
    m_pList->SetImageList(images);
    m_pList->InsertColumn(0, CSaveTable::kColumnTitle, LVCFMT_LEFT, m_pList->width() * 2 / 3);
    m_logic.OnInitDialog();
    ShowState();
    // The automatic save waits for a name when the one it proposed is refused.
    if (m_logic.NewTableMode()) AskForName();
    return true;
}

void CSaveTableDlg::TakeBoxes() {
    m_logic.m_strTableBox = GetDlgItemText(ids::kTableBox);
    m_logic.m_strVariantBox = GetDlgItemText(ids::kVariantBox);
}

void CSaveTableDlg::ShowState() {
    m_bShowing = true;
    SetWindowText(m_logic.m_strCaption);
    SetDlgItemText(ids::kLabel, m_logic.m_strLabel);
    SetDlgItemText(ids::kTableBox, m_logic.m_strTableBox);
    if (auto* box = qobject_cast<QLineEdit*>(GetDlgItem(ids::kTableBox))) box->setReadOnly(m_logic.m_bTableBoxReadOnly);
    SetDlgItemText(ids::kVariantBox, m_logic.m_strVariantBox);
    bool same = m_pList->GetItemCount() == static_cast<int>(m_logic.m_items.size());
    for (int i = 0; same && i < m_pList->GetItemCount(); ++i)
        same = m_pList->GetItemText(i, 0) == m_logic.m_items[static_cast<size_t>(i)].text &&
               m_pList->GetItemImage(i) == m_logic.m_items[static_cast<size_t>(i)].image;
    if (!same) {
        m_pList->DeleteAllItems();
        for (const CSaveTable::Item& item : m_logic.m_items)
            m_pList->InsertItem(m_pList->GetItemCount(), item.text, item.image);
    }
    m_bShowing = false;
    if (m_logic.m_bClosed) EndDialog(IDOK);
}

void CSaveTableDlg::OnSave() {
    TakeBoxes();
    {
        // The variant is stored and the whole document written to its backup copy.
        CWaitCursor wait;
        m_logic.OnSave();
    }
    ShowState();
    AskForName();
}

void CSaveTableDlg::AskForName() {
    // A Save that stopped for a table name (one refused, or one proposed): the box takes the
    // keys with the name selected, so typing replaces it.
    if (!m_logic.m_bClosed && !m_logic.m_bTableBoxReadOnly) FocusControl(ids::kTableBox);
}

void CSaveTableDlg::OnUpToTables() {
    TakeBoxes();
    m_logic.OnUpToTables();
    ShowState();
}

void CSaveTableDlg::OnAddTable() {
    TakeBoxes();
    m_logic.OnAddTable();
    ShowState();
    // A name to type (the proposed one, or one refused): the box takes the keys at once.
    if (auto* box = qobject_cast<QLineEdit*>(GetDlgItem(ids::kTableBox)); box != nullptr && m_logic.NewTableMode()) {
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
}

void CSaveTableDlg::OnListNotify(const ListNotify& n) {
    if (m_bShowing) return;
    if (n.code == LVN_ITEMCHANGED) {
        if ((n.newState & LVIS_SELECTED) == 0 || n.item < 0) return;
        TakeBoxes();
        m_logic.OnSelChanged(n.item);
        ShowState();
    } else if (n.code == NM_CLICK && n.item >= 0) {
        // A click on the item that is already selected chooses it too (no selection change
        // tells of it): after a refused name the user picks the listed table this way.
        TakeBoxes();
        m_logic.OnSelChanged(n.item);
        ShowState();
    } else if (n.code == NM_DBLCLK) {
        TakeBoxes();
        m_logic.OnDoubleClick(n.item);
        ShowState();
    }
}

bool CSaveTableDlg::OnHelpInfo() {
    ShowHelp(kHelpFile, CSaveTable::kHelpId);
    return true;
}

}  // namespace orv
