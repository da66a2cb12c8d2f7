// "Additional trait" (dialog 540): the genes and residual correlations of a Simulation
// document's second trait. The caller fills m_settings from the trait model and stores it
// back after OK; the behaviour is CAdditionalTraitForm's (simul/traitmodelform.h).
#pragma once
#include <functional>
#include <string>

#include "framework/ui/dialog.h"
#include "simul/traitmodelform.h"

namespace orv {

class CAdditionalTraitDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 540;
    static constexpr uint32_t kHelpContext = 0x20000 + IDD;

    explicit CAdditionalTraitDlg(QWidget* parent = nullptr);

    AdditionalTraitSettings m_settings;
    CAdditionalTraitForm& Form() { return m_form; }

    // Asked at OK once the fields are read: a non-empty text refuses them (the text is shown
    // and the dialog stays open).
    std::function<std::string(const AdditionalTraitSettings&)> m_refusal;

    void OnOK() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;

private:
    void OnSelchangeTraitList() { m_form.OnSelchangeTraitList(); }
    void OnMoveToTrait() { m_form.OnMoveToTrait(); }
    void OnMoveToMarkers() { m_form.OnMoveToMarkers(); }
    void OnMoveAllToMarkers() { m_form.OnMoveAllToMarkers(); }
    void OnChangeHerit() { m_form.OnChangeHerit(); }
    void OnChangeDominance() { m_form.OnChangeDominance(); }

    CAdditionalTraitForm m_form{*this, m_settings};
};

}  // namespace orv
