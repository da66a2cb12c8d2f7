// The statistics dialog (dialog 502 "Statistics", View/Statistics): a filter and two value
// formulas; Compute appends the report of the values of the individuals the filter
// includes (traits/traitstatistics.h) to a read-only box that starts with the sample's
// statistics text. "Expression" builds a formula for the field that last had the focus.
#pragma once
#include <string>

#include "framework/ui/dialog.h"

class QPlainTextEdit;

namespace orv {

class CVesku1Doc;

class CStatisticsDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 502;
    enum : int {
        IDC_COMPUTE = 1185,
        IDC_TRAIT1 = 1212,
        IDC_TRAIT2 = 1213,
        IDC_EXPRESSION = 1215,
        IDC_FILTER = 1216,
        IDC_REPORT = 1267,
    };

    explicit CStatisticsDlg(QWidget* parent = nullptr);

    CVesku1Doc* document = nullptr;  // set by the launcher; not owned
    int focusedEdit = IDC_FILTER;    // the formula field that last had the focus
    std::string filterText, trait1Text, trait2Text;
    std::string reportText;

    void OnExpression();
    void OnCompute();

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_pReport = nullptr;
};

}  // namespace orv
