// View/Statistics of a Simulation window: the modal report "Iteration Statistics" (dialog
// 469) of the document's serial analysis (simul/iterationreport.h), built when the dialog
// opens and again by Compute with the level typed in "P-vaue". In a statistics-only
// analysis the level is the analysis's own and cannot be edited.
//
// A MarkerSet document shows its trait and marker statistics in the same dialog instead:
// its creator sets traitReport, and the dialog then shows that text alone under the title
// "Trait Statistics", without the level and the buttons.
#pragma once
#include <functional>
#include <string>

#include "framework/ui/dialog.h"

class QPlainTextEdit;

namespace orv {

class CSimulDoc;

class CIterationStatDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 469;
    enum : int {
        IDC_LEVEL = 1080,
        IDC_REPORT = 1184,
        IDC_COMPUTE = 1185,
        IDC_LEVEL_LABEL = 1404,
    };
    // Help contexts: the Simulation report's, and the marker set's.
    static constexpr uint32_t kHelpContext = 0x20000 + IDD;
    static constexpr uint32_t kTraitHelpContext = 41;

    explicit CIterationStatDlg(CSimulDoc& doc, QWidget* parent = nullptr);

    // The P-value level (exchanged with "P-vaue") and the report shown.
    float level = 0.05f;
    std::string text;
    // Set by a MarkerSet document's creator: the report that replaces the iteration report.
    std::function<std::string()> traitReport;

    // Compute: the level taken from its edit, the report built again.
    void OnCompute();
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CSimulDoc& m_doc;
    QPlainTextEdit* m_box = nullptr;
};

}  // namespace orv
