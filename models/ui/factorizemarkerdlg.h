// The "Factorize Marker" dialog (template 434): the alleles of group "A" (list 1142) and of
// group "a" (list 1094) with ">", "<" and "<<" between them. The caller fills the logic's
// groups and names, runs the dialog modally and takes the groups back on OK.
#pragma once
#include "framework/ui/dialog.h"
#include "models/factorizemarker.h"

namespace orv {

class CFactorizeMarkerDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kHelpTopic = CFactorizeMarker::kHelpTopic;

    explicit CFactorizeMarkerDlg(QWidget* parent = nullptr);

    CFactorizeMarker m_logic;

    void OnOK() override;
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;

private:
    void OnMoveToa() { m_logic.OnMoveToa(); }
    void OnMoveToA() { m_logic.OnMoveToA(); }
    void OnAllToA() { m_logic.OnAllToA(); }
};

}  // namespace orv
