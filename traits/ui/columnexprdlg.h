// The column dialog (dialog 467 "Column from expression"): a name and a formula; OK makes
// a new trait from the formula's values for every individual of the sample. Opened by
// Edit/Add Trait/Formula of the sample window.
#pragma once
#include <cstdint>
#include <string>

#include "framework/ui/dialog.h"

namespace orv {

class CVesku1Doc;

class CColumnExprDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 467;
    enum : int { IDC_NAME = 1026, IDC_CREATE = 1028, IDC_EXPRESSION = 1031, IDC_BUILDER = 1033 };

    explicit CColumnExprDlg(QWidget* parent = nullptr);

    CVesku1Doc* m_pDoc = nullptr;  // a Sample document, set by the caller; not owned
    std::string m_strExpression;
    std::string m_strName;

    // Opens the expression builder on the formula; its OK replaces the formula.
    void OnExpression();
    // Creates the trait; a formula that does not compile, or a full store, keeps the
    // dialog open with its texts.
    void OnOK() override;

protected:
    void BuildDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

}  // namespace orv
