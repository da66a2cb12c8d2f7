// "Simulation properties" (dialog 420): the trait model of Serial/Trait Model. The caller
// fills m_settings (a new model keeps its defaults) and reads it back after OK; the
// dialog's behaviour is CSimulPropForm's (simul/traitmodelform.h) over its own controls.
#pragma once
#include <functional>
#include <string>

#include "framework/ui/dialog.h"
#include "simul/traitmodelform.h"

class QScrollBar;

namespace orv {

class CSimulPropDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 420;
    // F1 opens the dialog's own help page (the class library's context of a dialog).
    static constexpr uint32_t kHelpContext = 0x20000 + IDD;

    explicit CSimulPropDlg(QWidget* parent = nullptr);

    TraitModelSettings m_settings;
    CSimulPropForm& Form() { return m_form; }

    // Asked at OK once the fields are read: a non-empty text refuses them (the text is shown
    // and the dialog stays open).
    std::function<std::string(const TraitModelSettings&)> m_refusal;

    void OnOK() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;

private:
    void OnSelchangeMarkerList() { m_form.OnSelchangeMarkerList(); }
    void OnSelchangeTraitList() { m_form.OnSelchangeTraitList(); }
    void OnMoveToTrait() { m_form.OnMoveToTrait(); }
    void OnMoveToMarkers() { m_form.OnMoveToMarkers(); }
    void OnMoveAllToMarkers() { m_form.OnMoveAllToMarkers(); }
    void OnChangeAlleles() { m_form.OnChangeAlleles(); }
    void OnChangeHerit() { m_form.OnChangeHerit(); }
    void OnChangeDominance() { m_form.OnChangeDominance(); }
    void OnSelchangeFreqMode() { m_form.OnSelchangeFreqMode(); }
    void OnSelchangeFrequency() { m_form.OnSelchangeFrequency(); }
    void OnSelchangeInterval() { m_form.OnSelchangeInterval(); }
    void OnChangeProbability() { m_form.OnChangeProbability(); }
    void OnSelchangeTraitGene() { m_form.OnSelchangeTraitGene(); }
    void OnSelchangeOtherGene() { m_form.OnSelchangeOtherGene(); }
    void OnSelchangeHaplotype() { m_form.OnSelchangeHaplotype(); }
    void OnChangeDComponent() { m_form.OnChangeDComponent(); }

    CSimulPropForm m_form{*this, m_settings};
    QScrollBar* m_spin = nullptr;
};

}  // namespace orv
