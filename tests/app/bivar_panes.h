// The panes of the bivariate windows as the program keeps them while such a window is open:
// the segregation window's two trait panes, its two-locus pane and its run pane, and the
// variance-component window's trait and model panes.
#pragma once
#include <string>

#include "app_fixture.h"
#include "models/segrmodel.h"
#include "models/ui/bivarpanedlgs.h"
#include "models/ui/bivarpanes.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "models/varcompmodel.h"
#include "optim/paramtable.h"
#include "optim/ui/paramtabledlg.h"
#include "res/resource.h"

namespace orv_apptest {

// The bivariate segregation window's trait pane i (0 or 1).
inline orv::CBivarTraitDlg* TraitPane(int i) {
    return dynamic_cast<orv::CBivarTraitDlg*>(orv::g_BivarPanes.pSegrPanes[static_cast<size_t>(i)]);
}
inline orv::CBivarLDDlg* LDPane() { return dynamic_cast<orv::CBivarLDDlg*>(orv::g_BivarPanes.pSegrPanes[2]); }
inline orv::CBivarRunDlg* RunPane() { return dynamic_cast<orv::CBivarRunDlg*>(orv::g_BivarPanes.pSegrPanes[3]); }
// The trait of a segregation pane, by its name.
inline void ChooseTrait(orv::CSegrModelDlg* pane, const std::string& name) {
    pane->Choose(orv::segr_ids::kTrait, pane->FindExact(orv::segr_ids::kTrait, name));
}
// Pi - Model's own start values on the first trait's rows 16-18 (slots 12-14): the
// ascertainment probability, estimated from 0.5, and one threshold held at 170 (the default
// probability 0 has no likelihood).
inline void PiModelStart() {
    orv::CParamTable& p = *TraitPane(0)->Panel();
    p.m_rows[16].value = 0.5;
    p.m_rows[16].estimate = 1;
    for (int r : {17, 18}) {
        p.m_rows[r].value = 170.0;
        p.m_rows[r].estimate = 0;
    }
}

// The bivariate variance-component window's trait pane and model pane.
inline orv::CVCBivarTraitDlg* VCTrait() { return dynamic_cast<orv::CVCBivarTraitDlg*>(orv::g_BivarPanes.pVCPanes[0]); }
inline orv::CVCBivarModelDlg* VCModel() { return dynamic_cast<orv::CVCBivarModelDlg*>(orv::g_BivarPanes.pVCPanes[1]); }
// The traits of the variance-component window: trait in the trait pane over model in the
// model pane; false where a pane is missing.
inline bool ChooseVCTraits(const std::string& trait, const std::string& model) {
    if (VCTrait() == nullptr || VCModel() == nullptr) return false;
    VCTrait()->Choose(orv::vc_ids::kTrait, VCTrait()->FindExact(orv::vc_ids::kTrait, trait));
    VCModel()->Choose(orv::vc_ids::kTrait, VCModel()->FindExact(orv::vc_ids::kTrait, model));
    return true;
}
// Variance Component/Bivariate from a sample window, then its traits as ChooseVCTraits.
inline bool OpenVCBivariate(orv::CCmdTarget* view, const std::string& trait, const std::string& model) {
    view->OnCmdMsg(orv::res::ID_VC_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    return ChooseVCTraits(trait, model);
}

}  // namespace orv_apptest
