// The run panel of a serial run (dialog 431): a child panel without caption inside the
// Simulation view, where the user types how many iterations to add and chooses the
// statistics-only mode with its P-value threshold, and where the run shows its counters.
// Once the analysis holds iterations its mode can no longer change.
#pragma once
#include "framework/ui/dialog.h"
#include "simul/serialrun.h"

class QScrollBar;

namespace orv {

class CSimulRunDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 431;
    enum : int {
        IDC_ITERS_ADDED = 1080,
        IDC_ITERS_SPIN = 1144,
        IDC_ITERS_TOTAL = 1164,
        IDC_ACTIVE_MODEL = 1165,
        IDC_MODEL_ITERS = 1166,
        IDC_WITHOUT_MAX = 1167,
        IDC_PVALUE = 1168,
        IDC_SAVE_STATS_ONLY = 1207,
        IDC_PVALUE_LABEL = 1378,
        // Shown only while a simulated test's critical-value stage runs.
        IDC_STAGE_PROGRESS = 1379,
        // "Genotyping errors are on", while the process-wide switch is on.
        IDC_ERRORS_NOTE = 1380,
        // How many replicates the analysis dropped because a model failed in them (shown
        // once there are any).
        IDC_DROPPED = 1381,
    };
    static constexpr int kSpinMax = 1000;

    explicit CSimulRunDlg(QWidget* parent = nullptr);

    // ---- Members exchanged with the controls (all 0 at construction)
    int32_t itersAdded = 0;
    int32_t itersTotal = 0;
    int32_t activeModel = 0;
    int32_t modelIters = 0;
    float pValueThreshold = 0.0f;
    int withoutMax = 0;
    int saveStatsOnly = 0;
    // Whether the note of the genotyping-error switch may show (not in a marker set).
    bool showsGenotypingErrors = true;

    // The enabled state of the mode controls: locked once the analysis holds iterations;
    // the threshold editable only with "Save Staistics Only". Also shows whether genotyping
    // errors are switched on.
    void UpdateControls();
    // The run's counters (user-interface thread).
    void ShowCounters(const SerialCounters& counters);
    // The panel's values for Serial/Run (after reading the controls).
    SerialRunPanel RunValues();
    // The up-down control's step (+1 up, -1 down) on "Iterations added".
    void StepIterations(int delta);

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnSaveStatsOnly();
    QScrollBar* m_spin = nullptr;
};

}  // namespace orv
