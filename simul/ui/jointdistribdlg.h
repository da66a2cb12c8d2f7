// "Joint Distribution" (dialog 560) of a Simulation document. Joint mode builds a joint
// distribution of the document's iterations from listed test expressions and adds it to the
// document's statistics; type I error mode ("Type I Error Testing") evaluates the document's
// iterations against the distributions of listed simulation files and reports, for P levels,
// the share of iterations below each. The logic is CJointDistribForm
// (simul/jointdistribform.h); the builds run on a CJointBuild worker (simul/jointbuild.h).
#pragma once
#include <memory>
#include <vector>

#include "framework/ui/dialog.h"
#include "simul/jointdistribform.h"

class QProgressBar;

namespace orv {

class CJointBuild;
class CSimulDoc;

class CJointDistribDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 560;
    static constexpr uint32_t kHelpContext = 0x20000 + IDD;
    enum : int {
        IDC_NAME = 1034,
        IDC_ADD = 1086,
        IDC_ADD_DISTRIBUTION = 1087,
        IDC_COMPUTE = 1185,
        IDC_REPORT = 1267,
        IDC_TEST = 1314,
        IDC_OK = 1317,
        IDC_DELETE = 1321,
        IDC_TESTS = 1322,
        IDC_FILES = 1323,
        IDC_DELETE_DISTRIBUTION = 1324,
        IDC_EXPRESSION = 1332,
        IDC_STAGE = 1333,
        IDC_PROGRESS = 1384,
        IDC_NAME_LABEL = 1392,
    };

    CJointDistribDlg(CSimulDoc& doc, bool typeI, QWidget* parent = nullptr);
    ~CJointDistribDlg() override;

    CJointDistribForm form;

    void OnAdd();
    void OnDelete();
    void OnExpression();
    void OnAddDistribution();
    void OnDeleteDistribution();
    void OnInit();
    void OnCompute();
    void OnCancel() override;
    // The worker of the build (tests wait for its end).
    CJointBuild* Build() const { return m_build.get(); }
    bool Running() const;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The window's close box while the worker runs is refused (Cancel stops the worker).
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowLists();
    void ShowReport();
    // The end handler of a build (user-interface thread).
    void EndBuild(int32_t result, bool cancelled);
    // Closes the documents the dialog opened for a type I error build.
    void CloseOpenedDocuments();
    QProgressBar* progress = nullptr;
    std::unique_ptr<CJointBuild> m_build;
    TypeISources m_sources;
    std::vector<CSimulDoc*> m_opened;  // the documents the dialog opened itself
};

}  // namespace orv
