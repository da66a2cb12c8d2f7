// The model-based linkage dialog in the program's linkage window, on a sample of the shell's
// tests: the staging of a segregation model of a trait as a results table's "Model based" stages
// it, and helpers to open the window and wait for a run's end.
#pragma once
#include <QScrollArea>

#include "models/segrmodel.h"
#include "models/ui/linkagemodeldlg.h"
#include "models/ui/linkchild.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "optim/ui/paramtabledlg.h"
#include "segr_fixture.h"

namespace orv_apptest {

// The linkage window of the program (kind 0: the model-based linkage dialog).
using TestLinkageHost = orv::CLinkChild;

class LinkageTest : public SegrTest {
protected:
    // A segregation model of the trait, staged in the sample's view as a saved variant is:
    // the segregation dialog's rows (stored by its panel), settings and names, and the flag.
    static void StageSegregation(orv::CVesku1Doc& doc, const std::string& trait, int32_t genotypes = 0) {
        StageSegregation(doc, ViewOf(&doc)->m_staging, trait, genotypes);
    }
    static void StageSegregation(orv::CVesku1Doc& doc, orv::CModelStaging& staging, const std::string& trait,
                                 int32_t genotypes = 0) {
        orv::CControlMap controls;
        orv::CParamTable panel;
        orv::CSegrModel segr(doc, staging, controls);
        segr.AttachPanel(&panel);
        segr.InitModel();
        if (controls.SelectExact(orv::segr_ids::kTrait, trait)) segr.OnTraitChanged();
        segr.m_settings.Segr().genotypes = genotypes;
        segr.RefreshPanel(orv::kPanelLoad | orv::kPanelShow);
        panel.StoreParameters();
        segr.OnDestroy();
        staging.settings = segr.m_settings;
        staging.traitName = trait;
        staging.covariateName = "none";
        staging.variantLoaded = 1;
    }
    TestLinkageHost* Open(orv::CVesku1Doc* doc) {
        orv::IModelWindow* w = orv::LaunchLinkageModel(*ViewOf(doc));
        Pump();
        return dynamic_cast<TestLinkageHost*>(w);
    }
    // Waits for the end of a run: its message, or the panel no longer running.
    bool WaitForRunEnd(orv::CLinkageModelDlg& dlg, int timeoutMs = 120000) {
        return orv_test::PumpUntil([&] { return !dlg.Panel()->IsRunning(); }, timeoutMs);
    }
};

class LinkageDialog : public LinkageTest {};
class LinkageEndToEnd : public LinkageTest {};

}  // namespace orv_apptest
