// The grid cell editor: a small borderless panel laid over one trait cell of the sample
// spreadsheet, with an edit field for an integer or a real trait or a list of the trait's
// code names for a text-coded or marker trait. OK (or Enter) writes the value into the
// document's column; an empty field writes the missing value.
#pragma once
#include <cstdint>
#include <string>

#include "framework/ui/dialog.h"

class QComboBox;
class QLineEdit;

namespace orv {

class CVesku1View;

class CCellEditDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 468;
    static constexpr int IDC_EDIT_INT = 1080;
    static constexpr int IDC_EDIT_REAL = 1179;
    static constexpr int IDC_CODE_LIST = 1181;
    static constexpr int CBN_EDITCHANGE = 5;

    explicit CCellEditDlg(QWidget* parent = nullptr);

    CVesku1View* m_pOwnerView = nullptr;
    int32_t m_nEditChanged = 0;   // 1 once the user changed a control since it opened
    std::string m_strEditText;    // the used field's text, trimmed
    int32_t m_nEditRow = 0;
    int32_t m_nEditType = 0;      // 1 integer, 2 real, 3 text code, 4 marker
    int32_t m_nEditSlot = 0;      // column slot in the store of that type
    float m_fEditReal = 0.0f;     // control 1179
    int32_t m_nEditInt = 0;       // control 1080

    void OnOK() override;
    void OnCancel() override;
    // WM_CLOSE: the editor goes out of sight, nothing is stored.
    void Close();

    QLineEdit* IntEdit() const;
    QLineEdit* RealEdit() const;
    QComboBox* CodeList() const;
    // The value controls fill the editor's client area (WM_SIZE).
    void FitControls();
    // Sets a control's text as the program does (not a change of the user's).
    void SetTextQuietly(int id, const std::string& text);

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnValueChanged();
};

}  // namespace orv
