// The "Pedigree Selection" dialog (template 139): the sample's pedigrees in a list (1066)
// with their sizes and measured members; the selected rows are the pedigrees the model
// leaves out. OK (1102) writes the selection into the owner's pedigree mask; Cancel leaves
// it as it was.
#pragma once
#include <string>

#include "framework/ui/dialog.h"
#include "models/pedigreeselect.h"

class QTreeWidget;

namespace orv {

class CTraitSelection;
class CWorkArrays;
struct CModelStaging;

class CPedigreeSelectDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kTemplateId = 139;
    static constexpr int kListId = 1066;
    static constexpr int kOkId = 1102;
    static constexpr uint32_t kHelpContext = 131211;

    explicit CPedigreeSelectDlg(QWidget* parent = nullptr);

    // Set by the caller before the dialog runs.
    CModelStaging* m_pStaging = nullptr;  // not used by the dialog itself
    CVesku1Doc* m_pDoc = nullptr;
    CTraitSelection* m_pOwner = nullptr;  // the selection whose mask is shown and written
    // The work arrays whose mask is shown and written when not the owner's (the bivariate
    // run pane's joint mask).
    CWorkArrays* m_pWork = nullptr;
    int m_nMode = 0;
    // Modes 2 and 3: the second trait (the owner holds the first).
    std::string m_strSecondTrait;
    int32_t m_nSecondKey = 0;

    QTreeWidget* List() const { return m_list; }
    int RowCount() const { return m_nRows; }
    // The selection as the list shows it.
    std::vector<bool> Selection() const;
    void SelectRow(int row, bool selected);

    void OnOK() override;
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;

private:
    void OnOkButton() { OnOK(); }
    CPedigreeSelection Model() const;
    QTreeWidget* m_list = nullptr;
    int m_nRows = 0;
};

}  // namespace orv
