// The curve equation window (template 491): a fitted curve's coefficients, break points and
// fit statistics as copyable, tab-aligned text (curve mode), or a report text as it is given
// (report mode: the subgroup graph's comparison, the Mendelian-error table of a marker).
#pragma once
#include <string>

#include "framework/ui/dialog.h"
#include "graphs/curveformula.h"
#include "graphs/formulalayout.h"

#include <QFont>

class QPlainTextEdit;
class QPaintEvent;

namespace orv {

class CCurveFormulaDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 491, IDC_TEXT = 1311 };
    static constexpr uint32_t kIconId = 344;
    static constexpr uint32_t kHelpCurve = 131072 + IDD;  // 131563
    static constexpr uint32_t kHelpSubgroupReport = 39;
    static constexpr uint32_t kHelpReport = 37;

    explicit CCurveFormulaDlg(QWidget* parent = nullptr);

    // Curve mode: the curve (type 0 or more). Report mode: type -1, caption in curve.name,
    // the text in reportText; subgroupReport set for the subgroup graph's report.
    CurveFormulaData curve;
    std::string reportText;
    bool subgroupReport = false;

    // The text the box shows: the report, or the curve's text and its statistics.
    std::string Text() const;
    QPlainTextEdit* Box() const;
    uint32_t HelpContext() const;
    // The painted formula over the window's own fonts (curve mode).
    FormulaLayout Layout() const;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    bool OnHelpInfo() override;
    void paintEvent(QPaintEvent* event) override;
};

// The formula's five fonts as the window draws them.
QFont FormulaQFont(FormulaFont font);
// Text extents in those fonts (the sigma measured as the capital sigma it is drawn as).
class CQtFormulaMetrics : public IFormulaMetrics {
public:
    FormulaSize Extent(FormulaFont font, const std::string& text) const override;
};

// Shows text (lines ending "\r\n", fields split by tabs) modally under caption, in the
// equation window's report mode; subgroupReport picks the subgroup graph's help page.
void ShowReportText(const std::string& caption, const std::string& text, QWidget* parent = nullptr,
                    bool subgroupReport = false);

}  // namespace orv
