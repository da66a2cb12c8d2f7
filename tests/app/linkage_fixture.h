// The model-based linkage dialog in a model host window of the program, on a sample of the
// shell's tests: a host kind made here (the linkage window's class registers the real one),
// the staging of a segregation model of a trait as a results table's "Model based" stages
// it, and helpers to open the window and wait for a run's end.
#pragma once
#include <QScrollArea>

#include "models/segrmodel.h"
#include "models/ui/linkagemodeldlg.h"
#include "models/ui/modelhostwindow.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "optim/ui/paramtabledlg.h"
#include "segr_fixture.h"

namespace orv_apptest {

// A model host window whose dialog is the model-based linkage dialog.
class TestLinkageHost : public orv::CModelHostWindow {
public:
    orv::CLinkageModelDlg* Dialog() const { return m_pLinkDlg; }
    std::function<void(orv::CLinkageModelDlg&)> m_beforeCreate;

protected:
    orv::CDialog* CreateHostedDialog(QWidget* parent) override {
        auto* d = new orv::CLinkageModelDlg(*m_pDoc, *m_pStaging);
        if (m_beforeCreate) m_beforeCreate(*d);
        if (!d->CreateModeless(parent)) {
            delete d;
            return nullptr;
        }
        d->m_onHelp = [this] { OnHelpInfo(); };
        // The marker's error report is the sample view's; the window comes back after it.
        if (auto* view = dynamic_cast<orv::CVesku1View*>(m_pSampleView))
            d->m_errorPreview = [this, view](const orv::TraitChar& marker) {
                const bool shown = view->PreviewMarkerErrors(marker);
                show();
                MDIActivate();
                return shown;
            };
        m_pLinkDlg = d;
        return d;
    }
    std::string TitleFormat() const override { return " - Linkage Model Based %i"; }
    uint32_t HelpContext() const override { return 15; }
    orv::CParamTable* Panel() const override { return m_pLinkDlg != nullptr ? m_pLinkDlg->Panel() : nullptr; }

private:
    orv::CLinkageModelDlg* m_pLinkDlg = nullptr;
};

class LinkageTest : public SegrTest {
protected:
    void SetUp() override {
        SegrTest::SetUp();
        orv::RegisterModelWindow(orv::ModelWindowClass::LinkChild, [](const orv::ModelWindowArgs& a) -> orv::IModelWindow* {
            auto* w = new TestLinkageHost();
            w->m_pSampleView = a.view;
            w->m_pStaging = a.view != nullptr ? &a.view->m_staging : nullptr;
            w->m_pDoc = a.doc;
            return w;
        });
    }
    void TearDown() override {
        SegrTest::TearDown();
        orv::RegisterModelWindow(orv::ModelWindowClass::LinkChild, nullptr);
    }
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
        orv::IModelWindow* w = orv::LaunchModelWindow(*ViewOf(doc), orv::ModelWindowClass::LinkChild, 0, orv::LaunchSpec{});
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
