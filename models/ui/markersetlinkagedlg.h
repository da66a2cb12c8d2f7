// "Marker Set Linkage" (dialog 562): the modeless popup that the linkage dialog's "Load Set"
// opens. The user lists markers of the sample with their chromosomal positions and scans a
// putative trait locus along that map (models/linkagescan.h): a worker thread drives the
// linkage dialog through blocking calls on the user-interface thread, one fixed-fraction
// run per marker and test position, and maximises the summed log-likelihood.
//
// Run is refused while a scan works; closing stops the scan and waits for its worker before
// anything it reads goes; the window deletes itself when closed.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/dialog.h"
#include "models/linkagescan.h"

namespace orv {

class CLinkageModelDlg;
class CListCtrl;

class CMarkerSetLinkageDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 562;
    enum : int {
        IDC_STEP = 1082,
        IDC_ADD_MARKER = 1086,
        IDC_LRATIO = 1117,
        IDC_LH_REF = 1118,
        IDC_MARKER_LIST = 1142,
        IDC_DELETE_MARKER = 1321,
        IDC_CLEAR_LIST = 1327,
        IDC_ATTACH_VALUE = 1328,
        IDC_MARKER_NAME = 1334,
        IDC_DISEQUILIBRIUM = 1337,
        IDC_LEFT_TO_RELATIVE = 1338,
        IDC_RUN = 1339,
        IDC_STOP = 1340,
        IDC_SAVE = 1341,
        IDC_FIX_FREQUENCIES = 1342,
        IDC_ACTIVE_MARKER = 1346,
        IDC_VALUE = 1348,
        IDC_ITERATION = 1349,
        IDC_POSITION = 1350,
        IDC_CENTRE = 1352,
    };

    explicit CMarkerSetLinkageDlg(CLinkageModelDlg& linkage);
    ~CMarkerSetLinkageDlg() override;

    // Exchanged values.
    double m_dPosition = 0.0;
    int32_t m_nIterations = 0;
    double m_dStep = 0.0;
    double m_dValue = 0.0;
    int m_bDisequilibrium = 0;
    int m_bLeftToRelative = 0;
    int m_bFixFrequencies = 0;
    std::string m_strMarkerName;

    double m_dLhRef = 0.0;
    double m_dCentre = 0.0;

    void OnAddMarker();
    void OnClearList();
    void OnDeleteMarker();
    void OnRun();
    void OnStop();
    void OnAttachValue();
    void OnSelendokMarker();
    void OnCancel() override;
    void OnOK() override {}  // Enter does not close the window

    CListCtrl* List() const { return m_list; }
    // The scan's worker (tests set its pauses).
    CLinkageScanWorker& Worker() { return *m_worker; }
    bool Scanning() const { return m_worker->Running(); }

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Stops the scan and waits for its worker, serving its calls meanwhile.
    void StopAndJoin();
    // The descriptor of the entry of combo 1334 whose text is name; null when none.
    const TraitChar* MarkerNamed(const std::string& name) const;
    void ShowNumber(int id, double value);

    CLinkageModelDlg& m_linkage;
    CListCtrl* m_list = nullptr;
    std::vector<const TraitChar*> m_rowMarkers;  // the list's rows' descriptors
    std::unique_ptr<CLinkageScanWorker> m_worker;
};

}  // namespace orv
