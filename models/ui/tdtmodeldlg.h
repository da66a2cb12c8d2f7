// The TDT model dialog (template 130 as the TDT window shows it): the marker segregation
// dialog rearranged for the transmission disequilibrium test — trait and marker side by
// side, "Type of Sampling", "Compute for Levels" and "Auto" — with the results of the four
// sampling levels in its panel. The logic is CTdtModelT's.
#pragma once
#include <string>

#include "models/tdtmodel.h"
#include "models/ui/markersegrdlg.h"

class QProgressBar;

namespace orv {

class CTdtModelDlg : public CTdtModelT<CMarkerSegrDlg> {
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kHelpContext = 13;
    static constexpr int kProgressId = 99999;

    CTdtModelDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr);
    ~CTdtModelDlg() override;

    void ShowPanelWindow(bool show) override;
    void SetAutoProgress(int32_t position, int32_t count) override;
    bool OnHelpInfo() override;

protected:
    bool OnInitDialog() override;

private:
    void OnAutoCmd() { OnAuto(); }
    void Rearrange();
    QProgressBar* m_pProgress = nullptr;
};

// The TDT dialog whose window forwarded Analysis/External/FBAT or QTDT: the switch's handler
// refreshes it, then clears it. User-interface thread only.
extern CTdtModelDlg* g_pPendingTdtDlg;

enum class ExternalProgram { kFbat, kQtdt };
// The titles of the file dialogs that ask where the programs are.
inline constexpr const char* kFbatPickerTitle = "Find the FBAT program";
inline constexpr const char* kQtdtPickerTitle = "Find the QTDT program";

// The check commands Analysis/External/FBAT and QTDT: a switched-on program is switched
// off; otherwise the program named in the profile ("Additional" / "FBAT path" or "QTDT
// path"; empty: the default name in startupDir) is taken when it exists, else a file dialog
// asks for it (Cancel: nothing changes, nothing is said; OK: the path is kept in the
// profile). Then the pending TDT dialog, if any, is updated and cleared. Runs on the
// user-interface thread: a call from another thread is carried over to it.
void OnExternalProgram(ExternalProgram which, const std::string& startupDir, QWidget* parent);

// The factory of the TDT window's dialog (host kind 1).
void RegisterTdtDialog();

}  // namespace orv
