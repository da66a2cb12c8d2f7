// The column-assignment panel (471) of an import: a small modeless panel in the navigator
// pane beside the raw columns. For every import column the user chooses a role, a trait
// type, a name, the text of a missing value or that the column is skipped; then the first
// data row and a line whose fields name the columns. OK checks the assignment and imports
// (CImportAssignment::Run); Cancel abandons the import. The roles, types, skips, missing
// texts and names are the import session's; a name is the header's title of its column.
#pragma once
#include <string>

#include "framework/ui/dialog.h"
#include "sample/vesku1doc.h"

class QComboBox;
class QSpinBox;

namespace orv {

class CImportSession;

// The spreadsheet beside the panel, as the panel uses it.
class IImportSheet {
public:
    virtual ~IImportSheet() = default;
    // The range of columns selected by header clicks (spreadsheet columns, -1 none).
    virtual int32_t ImportRangeFirst() const = 0;
    virtual int32_t ImportRangeLast() const = 0;
    // Clears the range (both ends -1), repainting the column that was selected.
    virtual void ClearImportRange() = 0;
    // Header item shows its column's title again (width 0 while scrolled off).
    virtual void ShowImportTitle(int32_t item) = 0;
};

class CImportColumnsDlg : public CDialog, public CImportPanelWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int {
        IDD = 471,
        IDC_COLUMN = 1188,      // column number (a spin box)
        IDC_NAME = 1034,        // column name
        IDC_MISSING = 1044,     // missing value
        IDC_ROLE = 1199,        // "Assigned for"
        IDC_TYPE = 1141,        // "Trait Type"
        IDC_SKIP = 1201,        // "Miss Column"
        IDC_FIRST_ROW = 1205,   // "First String for Import" (a spin box)
        IDC_NAMES_LINE = 1203,  // "Take Names from the String" (a spin box)
    };
    static constexpr uint32_t kHelpContext = 0x201D7;

    explicit CImportColumnsDlg(CVesku1Doc& doc, QWidget* parent = nullptr);
    ~CImportColumnsDlg() override;

    CVesku1Doc* m_pDoc;
    bool m_bMarkerSet = false;  // the sample is a marker set (no "Marker" type without traits)
    // Panel members: the current column (1-based), the texts of its edits and the skip box.
    int32_t m_nColumn = 1;
    std::string m_strMissing;
    std::string m_strName;
    int32_t m_bSkip = 0;

    // Shows the current column, or the range selected in the spreadsheet.
    void ShowColumn();
    // Reads the controls and stores the missing-value text as the current column's.
    void StoreMissingValue();

    // The panel has just appeared for an import: its column number takes the keys, so that
    // the user can type at once and Esc cancels the import.
    void TakeTheKeys();

    // CImportPanelWindow
    void ChooseColumn(int32_t column, bool reload) override;
    void OfferMissingValue(int32_t column, const std::string& text) override;
    void HidePanel() override;

    void OnColumnChanged();
    void OnMissingChanged();
    void OnNameChanged();
    void OnRoleChosen();
    void OnTypeChosen();
    void OnSkipClicked();
    void OnNamesLineChanged();
    void OnFirstRowChanged();
    void OnOK() override;
    void OnCancel() override;
    bool OnHelpInfo() override;

    QComboBox* RoleList() const;
    QComboBox* TypeList() const;
    QSpinBox* Spin(int id) const;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void hideEvent(QHideEvent* event) override;

private:
    CImportSession* Session() const;
    IImportSheet* Sheet() const;
    int32_t KeyMode() const;
    void ReadControls();
    void PushControls();
    void ApplyColumnState();
    QSpinBox* AddSpin(int id, const CRect& r);
    bool m_bPushing = false;
    bool m_bShowingRange = false;
};

}  // namespace orv
