// The interval-linkage model dialog (template 571): the traits and the markers that can be
// added and the two of each chosen, the genotype-variance option and the recombination
// fraction, Run, Cancel and Save, and the report with the likelihood-ratio statistic and the
// elapsed time under it. A modeless child of its model window (kind 4), which scrolls it
// when the window is smaller; the logic is CIntervalLinkageModel's, bound to the controls.
#pragma once
#include <memory>

#include "framework/ui/dialog.h"
#include "models/intervallinkage.h"

namespace orv {

class CIntervalLinkageDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kDesignWidth = 608;
    static constexpr int kDesignHeight = 454;

    explicit CIntervalLinkageDlg(CVesku1Doc& doc, QWidget* parent = nullptr);
    ~CIntervalLinkageDlg() override;

    bool CreateModeless(QWidget* parent) { return CreateAsChild(parent, true); }
    CIntervalLinkageModel& Model() const { return *m_pModel; }
    // The client rectangle at initialisation; the host window sizes itself from it.
    CRect TemplateRect() const { return m_rcTemplate; }

    void OnOK() override {}      // Enter does not end a modeless model dialog

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnAddTraitCmd() { m_pModel->OnAddTrait(); }
    void OnDeleteTraitCmd() { m_pModel->OnDeleteTrait(); }
    void OnAddMarkerCmd() { m_pModel->OnAddMarker(); }
    void OnDeleteMarkerCmd() { m_pModel->OnDeleteMarker(); }
    void OnRunCmd() { m_pModel->OnRun(); }
    void OnCancelCmd() { m_pModel->OnCancelRun(); }
    void OnVariancesCmd() { m_pModel->OnGenotypeVariancesChanged(); }
    void OnFractionCmd() { m_pModel->OnRecombinationChanged(); }
    void LayOutToSize(int width, int height);

    std::unique_ptr<CIntervalLinkageModel> m_pModel;
    CRect m_rcTemplate;
};

}  // namespace orv
