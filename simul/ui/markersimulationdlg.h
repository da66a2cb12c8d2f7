// "Simulation for Markers" (dialog 584): the minor allele frequency, the number of marker
// blocks and the real trait whose measured individuals are written. OK asks for the file
// and writes the marker files (simul/markerfiles.h); the dialog stays open afterwards and
// Cancel closes it.
#pragma once
#include <string>

#include "framework/ui/dialog.h"
#include "simul/markerfiles.h"

class QProgressBar;
class QScrollBar;

namespace orv {

class CVesku1Doc;

class CMarkerSimulationDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 584;
    enum : int {
        IDC_TRAIT = 1004,
        IDC_BLOCKS_SPIN = 1144,
        IDC_BLOCKS = 1398,
        IDC_MAF = 1399,
        IDC_PROGRESS = 1401,
    };
    static constexpr int32_t kMaxBlocks = 10000;

    explicit CMarkerSimulationDlg(CVesku1Doc& doc, QWidget* parent = nullptr);

    float m_fMaf = 0.0f;
    int32_t m_nBlocks = 0;
    const TraitChar* m_pTrait = nullptr;  // the chosen trait
    std::string m_strPath;                // the chosen file path
    // The writer (tests put a scripted one in).
    std::unique_ptr<CMarkerFileWriter> m_writer = std::make_unique<CMarkerFileWriter>();

    void OnSelchangeTrait();
    void OnOK() override;
    QProgressBar* Progress() const { return m_progress; }

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void StepBlocks(int delta);
    CVesku1Doc& m_doc;
    QScrollBar* m_spin = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace orv
