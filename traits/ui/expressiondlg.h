// The expression builder (dialog 466 "Expression"): one formula edited with lists of the
// variables and operators to insert, checked by the parser before the dialog closes.
// The column dialog and the statistics dialog open it on their own text; the editor of
// formulas over serial-analysis results derives from it and shows its hidden controls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/dialog.h"

namespace orv {

class CVesku1Doc;

class CExpressionDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 466;
    enum : int {
        IDC_EXPRESSION = 1026,
        IDC_OPERATORS = 1027,
        IDC_CHECK = 1028,  // "OK": check the formula and close
        IDC_VARIABLES = 1094,
        // Hidden here; the results-formula editor shows and fills them.
        IDC_RESULT_COMBO = 1209,
        IDC_RESULT_LIST1 = 1210,
        IDC_RESULT_LIST2 = 1211,
        IDC_RESULT_BUTTON = 1217,
        IDC_RESULT_TEST = 1218,
        IDC_RESULT_STATIC = 1219,
    };

    explicit CExpressionDlg(QWidget* parent = nullptr, uint32_t templateId = IDD);

    // The 22 entries of the operator list, in order.
    static const std::vector<std::string>& OperatorEntries();
    // The pedigree variables offered before the traits.
    static const std::vector<std::string>& SpecialNames();

    CVesku1Doc* m_pDoc = nullptr;  // set by the caller; not owned
    std::string m_strExpression;   // exchanged with the expression edit
    std::string m_strOperator;     // the selected operator entry
    std::string m_strVariable;     // the selected variable (bytes of a trait name)
    // The formula reads iteration rows (results of a serial analysis) instead of individuals.
    bool m_bIterationRows = false;

    void OnDblclkVariables();
    void OnDblclkOperators();
    // Compiles the formula: closes with OK when it compiles, else shows "Errors in the
    // expression" (after the parser's message) and stays open.
    void OnOK() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // Replaces the edit's selection (or inserts at the caret) and puts the caret
    // caretBack characters before the end of the inserted text.
    void InsertIntoExpression(const std::string& bytes, int caretBack);
};

}  // namespace orv
