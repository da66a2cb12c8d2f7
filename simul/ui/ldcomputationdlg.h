// "LD Computation" (dialog 582) of a marker set: the depth of the linkage-disequilibrium
// tables, Run (which starts or resumes the computation on the view's CLdComputation worker,
// simul/ldrun.h) with its progress, Cancel (which stops a running computation and closes),
// and, once the tables are complete, the measure to display and Display.
//
// The dialog reads the worker's progress only while it is open: it attaches to the
// computation's channel at Run and detaches when it closes, so the worker, which the view
// owns and joins, never reaches a closed dialog.
#pragma once
#include <cstdint>
#include <functional>

#include "framework/ui/dialog.h"

class QProgressBar;

namespace orv {

class CMarkerSetDoc;
class CLdComputation;

class CLDComputationDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 582;
    static constexpr uint32_t kHelpContext = 0x20000 + IDD;  // 131654
    enum : int {
        IDC_SPIN = 1144,
        IDC_DISPLAY = 1382,
        IDC_DEPTH = 1383,
        IDC_PROGRESS = 1384,
        IDC_D_PRIME = 1385,
        IDC_P_VALUE = 1386,
        IDC_R_SQUARE = 1387,
    };

    CLDComputationDlg(CMarkerSetDoc& doc, CLdComputation& computation, QWidget* parent = nullptr);
    ~CLDComputationDlg() override;

    // Opens the LD graphs of the measure (0 D', 1 P-value, 2 r²) and closes the document's
    // LD graph windows (before a depth change discards the tables).
    std::function<void(int measure)> onDisplay;
    std::function<void()> onDiscardGraphs;

    int32_t depth = 1;
    int measure = 0;
    // 1 while the computation this dialog started runs.
    int32_t runningMark = 0;

    void OnOK() override;
    void OnCancel() override;
    void OnDisplay();
    // Cut below the progress bar until the tables are complete, full height then.
    void Layout();
    QProgressBar* ProgressBar() const { return m_progress; }
    // The dialog's full client size, kept at initialisation.
    int FullHeight() const { return m_fullHeight; }

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Attach();
    void Detach();
    void StepDepth(int delta);
    // The computation ended (user-interface thread; the dialog may be open or not).
    void RunEnded();

    CMarkerSetDoc& m_doc;
    CLdComputation& m_computation;
    QProgressBar* m_progress = nullptr;
    int m_fullWidth = 0;
    int m_fullHeight = 0;
    bool m_attached = false;
};

}  // namespace orv
