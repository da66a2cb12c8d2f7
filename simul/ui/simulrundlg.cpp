/*
 * Builds the caption-less run panel and keeps its members, its controls and the run's counters in
 * step. ShowCounters writes each counter to both its member and its control, then calls
 * UpdateControls so the lock follows the new total. RunValues reads the controls back into members
 * and copies the four run values for Serial/Run. The spin's steps go through StepIterations, and
 * the statistics-only tick re-enables the threshold through OnSaveStatsOnly.
 */
#include "simul/ui/simulrundlg.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdio>

#include "framework/core/dataexchange.h"
#include "simul/genotypingerrors.h"

namespace orv {

BEGIN_COMMAND_MAP(CSimulRunDlg, CDialog)
    ON_BN_CLICKED(IDC_SAVE_STATS_ONLY, OnSaveStatsOnly)
END_COMMAND_MAP()

CSimulRunDlg::CSimulRunDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CSimulRunDlg::BuildDialog() {
    // Rows are 16 dialog units apart; each label starts 2 units below its row's edit. For example,
    // at row 27 the edit spans 27–39 and the label spans 29–37.
    const int rows[5] = {11, 27, 43, 59, 75};
    AddStatic("Iterations added", MapDialogRect({10, rows[0] + 2, 90, rows[0] + 10}));
    AddEdit(IDC_ITERS_ADDED, MapDialogRect({94, rows[0], 140, rows[0] + 12}));
    m_spin = AddStepSpin(IDC_ITERS_SPIN, MapDialogRect({140, rows[0], 148, rows[0] + 12}), [this](int step) { StepIterations(step); });
    AddStatic("Active Model", MapDialogRect({10, rows[1] + 2, 90, rows[1] + 10}));
    AddEdit(IDC_ACTIVE_MODEL, MapDialogRect({94, rows[1], 148, rows[1] + 12}));
    AddStatic("Model Iterations", MapDialogRect({10, rows[2] + 2, 90, rows[2] + 10}));
    AddEdit(IDC_MODEL_ITERS, MapDialogRect({94, rows[2], 148, rows[2] + 12}));
    AddStatic("Iterations total", MapDialogRect({10, rows[3] + 2, 90, rows[3] + 10}));
    AddEdit(IDC_ITERS_TOTAL, MapDialogRect({94, rows[3], 148, rows[3] + 12}));
    AddStatic("P - Value threshold", MapDialogRect({10, rows[4] + 2, 90, rows[4] + 10}), IDC_PVALUE_LABEL);
    AddEdit(IDC_PVALUE, MapDialogRect({94, rows[4], 148, rows[4] + 12}));
    // Nothing shows "Without Maximization": it stays unticked.
    AddCheck(IDC_WITHOUT_MAX, "Without Maximization", MapDialogRect({10, 94, 148, 104}));
    Show(IDC_WITHOUT_MAX, false);
    AddCheck(IDC_SAVE_STATS_ONLY, "Save Staistics Only", MapDialogRect({10, 106, 148, 116}));
    // The text stays empty until ShowCounters fills it during a critical-value stage.
    AddStatic(QString(), MapDialogRect({10, 117, 148, 126}), IDC_STAGE_PROGRESS);
    Show(IDC_STAGE_PROGRESS, false);
    AddStatic(kGenotypingErrorsOnNote, MapDialogRect({10, 128, 148, 137}), IDC_ERRORS_NOTE);
    Show(IDC_ERRORS_NOTE, false);
    AddStatic(QString(), MapDialogRect({10, 139, 148, 148}), IDC_DROPPED);
    Show(IDC_DROPPED, false);
    const CRect size = MapDialogRect({0, 0, 159, 150});
    SetClientSize(size.right, size.bottom);
}

void CSimulRunDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_ITERS_ADDED, itersAdded);
    DDX_Text(pDX, IDC_ACTIVE_MODEL, activeModel);
    DDX_Text(pDX, IDC_MODEL_ITERS, modelIters);
    DDX_Text(pDX, IDC_ITERS_TOTAL, itersTotal);
    DDX_Check(pDX, IDC_WITHOUT_MAX, withoutMax);
    DDX_Check(pDX, IDC_SAVE_STATS_ONLY, saveStatsOnly);
    DDX_Text(pDX, IDC_PVALUE, pValueThreshold);
}

// The run writes these three counters, so the user may edit only "Iterations added" and the
// threshold. UpdateControls then applies the lock from the members, which are all 0 at this point.
bool CSimulRunDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int id : {IDC_ACTIVE_MODEL, IDC_MODEL_ITERS, IDC_ITERS_TOTAL})
        if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(id))) e->setReadOnly(true);
    UpdateControls();
    return true;
}

void CSimulRunDlg::UpdateControls() {
    bool translated = false;
    const int total = GetDlgItemInt(IDC_ITERS_TOTAL, &translated);
    // The control is checked too because its text can change without the member, for example when
    // the run commands write it directly. If the member is 0 and the control shows "250", the
    // panel is locked. Unparsable text leaves translated false, so only the member counts.
    const bool locked = itersTotal != 0 || (translated && total != 0);
    Enable(IDC_WITHOUT_MAX, !locked);
    Enable(IDC_SAVE_STATS_ONLY, !locked);
    // The threshold becomes read-only rather than disabled, so its value stays readable under the
    // lock. The next line uses the member, as of the last UpdateData, to decide whether the
    // threshold is enabled at all.
    if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PVALUE))) e->setReadOnly(locked);
    Enable(IDC_PVALUE, saveStatsOnly != 0);
    Show(IDC_ERRORS_NOTE, showsGenotypingErrors && GenotypingErrors().on == 1);
}

void CSimulRunDlg::OnSaveStatsOnly() {
    // Reading every control first makes saveStatsOnly reflect the tick the user just changed.
    UpdateData(true);
    Enable(IDC_PVALUE, saveStatsOnly != 0);
}

void CSimulRunDlg::StepIterations(int delta) {
    bool translated = false;
    int v = GetDlgItemInt(IDC_ITERS_ADDED, &translated);
    if (!translated) v = 0;
    // Unparsable text counts as 0. The inner clamp brings typed values into 0–1000 before the
    // step: 5000 stepped by -1 gives 999, 1000 stepped by +1 stays 1000, and 0 stepped by -1 stays
    // 0.
    v = std::clamp(std::clamp(v, 0, kSpinMax) + delta, 0, kSpinMax);
    SetDlgItemInt(IDC_ITERS_ADDED, v);
}

void CSimulRunDlg::ShowCounters(const SerialCounters& c) {
    if (c.reloadMode) {
        saveStatsOnly = c.statisticsOnly;
        pValueThreshold = c.level;
        // The whole panel is rewritten from the members only while no run works.
        if (!c.running) UpdateData(false);
    }
    itersAdded = c.itersAdded;
    activeModel = c.activeModel;
    modelIters = c.modelIters;
    itersTotal = c.itersTotal;
    SetDlgItemInt(IDC_ITERS_ADDED, c.itersAdded);
    SetDlgItemInt(IDC_ACTIVE_MODEL, c.activeModel);
    SetDlgItemInt(IDC_MODEL_ITERS, c.modelIters);
    SetDlgItemInt(IDC_ITERS_TOTAL, c.itersTotal);
    // stageReplicates is zero-based and negative means no stage runs, so 0 reads "replicate 1".
    // The text is set before the label is shown.
    if (c.stageReplicates >= 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Critical values: replicate %i", c.stageReplicates + 1);
        SetDlgItemText(IDC_STAGE_PROGRESS, text);
    }
    Show(IDC_STAGE_PROGRESS, c.stageReplicates >= 0);
    if (c.dropped > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Replicates dropped: %i", c.dropped);
        SetDlgItemText(IDC_DROPPED, text);
    }
    Show(IDC_DROPPED, c.dropped > 0);
    // This runs last so the lock reflects the itersTotal just stored.
    UpdateControls();
}

SerialRunPanel CSimulRunDlg::RunValues() {
    // Only the typed values travel to the run; the three counters stay in the panel.
    UpdateData(true);
    SerialRunPanel p;
    p.itersAdded = itersAdded;
    p.withoutMax = withoutMax;
    p.saveStatsOnly = saveStatsOnly;
    p.pValueThreshold = pValueThreshold;
    return p;
}

}  // namespace orv
