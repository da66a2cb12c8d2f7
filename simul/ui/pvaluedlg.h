// "Compute P-Value" (dialog 561) on a joint distribution of a Simulation document: a list
// of observed P-values gives the joint regions, an FDR level the rising-bound count; the
// distribution's rows are built on a worker when they are missing, and a whole list of
// P-values can be read from a text file through the sample import. The logic is
// CPValueForm (simul/pvaluereport.h); this window shows it.
#pragma once
#include <functional>
#include <memory>

#include "framework/ui/dialog.h"
#include "simul/pvaluereport.h"

class QProgressBar;

namespace orv {

class CJointBuild;
class CJointDistrib;
class CSimulDoc;

class CPValueDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 561;
    static constexpr uint32_t kHelpContext = 0x20000 + IDD;
    enum : int {
        IDC_LIST_FROM_FILE = 1186,
        IDC_COMPUTE = 1185,
        IDC_ADD = 1086,
        IDC_INITIALISE = 1317,
        IDC_PVALUE_LIST = 1323,
        IDC_HEADER = 1324,
        IDC_PVALUE = 1325,
        IDC_CLEAR_LIST = 1327,
        IDC_REPORT = 1329,
        IDC_FDR = 1331,
        IDC_STAGE = 1333,
    };

    // context: the document's P-value import hand-over, which the list import takes.
    CPValueDlg(CSimulDoc& doc, CJointDistrib& joint, CPValueContext& context, QWidget* parent = nullptr);
    ~CPValueDlg() override;

    CPValueForm form;
    CPValueContext& context;
    // Starts the sample import of a P-value list of nTests tests on the document's sample
    // view (set by the window that opens the dialog); true when the import is under way.
    std::function<bool(int32_t nTests)> startImport;

    void OnInitialise();
    void OnFdr();
    void OnAdd();
    void OnClearList();
    void OnCompute();
    void OnListFromFile();
    void OnCancel() override;
    // The build's worker, while the rows are being built (tests wait for it).
    CJointBuild* Build() const { return m_build.get(); }
    QProgressBar* progress = nullptr;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void ApplyLook();
    void EndBuild(bool built);
    std::unique_ptr<CJointBuild> m_build;
    std::unique_ptr<CJointDistrib> m_work;  // the rows being built
};

}  // namespace orv
