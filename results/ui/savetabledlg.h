// The Save in Table dialog (template 142): the window over CSaveTable. The user's edits of
// the two boxes go to the logic before a command, and the logic's state comes back after
// it; Save that finishes ends the dialog.
#pragma once
#include "framework/ui/dialog.h"
#include "results/savetable.h"

class QToolButton;

namespace orv {

class CTableListCtrl;
struct ListNotify;

class CSaveTableDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : uint32_t { IDD = CSaveTable::kTemplateId, kIconTable = 143, kIconVariant = 327, kBitmapUp = 328,
                      kBitmapAdd = 329 };

    CSaveTableDlg(CVesku1Doc& doc, ISaveTableOwner& owner, QWidget* parent = nullptr);

    CSaveTable& Logic() { return m_logic; }
    CTableListCtrl* List() const { return m_pList; }

    void OnSave();
    void OnUpToTables();
    void OnAddTable();
    void OnListNotify(const ListNotify& n);
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void OnOK() override {}  // Enter does not close the dialog

private:
    // The boxes' texts into the logic; the logic's state into the controls.
    void TakeBoxes();
    void ShowState();
    // The table box takes the keys when the logic waits for a table name.
    void AskForName();

    CSaveTable m_logic;
    CTableListCtrl* m_pList = nullptr;
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pAdd = nullptr;
    bool m_bShowing = false;
};

}  // namespace orv
