// The trait properties dialog (dialog 479 "Trait properties", ColMenu/Properties): the
// selected trait's name and description, and three views chosen by radio buttons: Default
// (the trait's summary), Distribution (its histogram by sex in the embedded bar chart, with
// the frequencies of a clicked column, the number of intervals, Scale for the axis bounds
// and Redraw/Copy to the clipboard) and Enhanced statistic (the correlations between kinds
// of relatives). Resizable: the report and the chart follow the size. OK in the Default
// view renames the trait and stores its description.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "framework/ui/dialog.h"
#include "traits/traitproperties.h"

class QPlainTextEdit;

namespace orv {

class CBarChartDlg;
class CVesku1Doc;
class TraitChar;

class CTraitPropertiesDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 479;
    enum : int {
        IDC_NAME = 1034,
        IDC_DESCRIPTION = 1035,
        IDC_INTERVALS = 1080,
        IDC_SPIN = 1144,
        IDC_REPORT = 1228,
        IDC_DEFAULT = 1250,
        IDC_DISTRIBUTION = 1251,
        IDC_ENHANCED = 1252,
        IDC_INTERVALS_LABEL = 1254,
    };
    enum : int { kDefault = 0, kDistribution = 1, kEnhanced = 2 };

    explicit CTraitPropertiesDlg(QWidget* parent = nullptr);
    ~CTraitPropertiesDlg() override;

    // Set by the launcher: the sample and its selected trait (none: the dialog ends at once),
    // and the run flags under which the sex codes are not reloaded. Not owned.
    CVesku1Doc* document = nullptr;
    TraitChar* trait = nullptr;
    const std::atomic<int32_t>* maximizing = nullptr;
    const std::atomic<int32_t>* serialRunning = nullptr;

    CTraitProperties props;  // name, description, summary, histogram and bounds
    int viewMode = kDefault;
    CBarChartDlg* chart = nullptr;  // child window

    void OnViewMode();
    void OnOK() override;
    void OnCancel() override;
    // The histogram recomputed into the chart.
    void ComputeDistribution();
    // The chart's notification of a click (or a rescale keeping a column selected): the
    // column's frequencies in the description field.
    void OnChartNotify();

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StepIntervals(int delta);
    void LayoutToSize();
    const int32_t* SexCodes();
    QPlainTextEdit* m_pDescription = nullptr;
    QPlainTextEdit* m_pReport = nullptr;
    std::string m_shownDescription;  // the description as last written to its field
    int m_nMargin = 0;               // left and right gap of the report box
    int m_nBottomGap = 0;            // below the OK button
    std::vector<int32_t> m_sexFallback;
};

}  // namespace orv
