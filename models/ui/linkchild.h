// The linkage model window: the model host of the two linkage dialogs, chosen by its kind —
// the model-based linkage of a trait's major gene with one marker (0, Analysis/Linkage/Model
// based of a results table or of a serial analysis) or the linkage of two markers (1,
// Analysis/Linkage/Markers of a sample). It titles itself after the kind, answers F1 with
// the kind's help page, refuses to close while its dialog maximises and opens a further
// segregation window on the same sample (Analysis/Segregation/Conventional).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "models/markercheck.h"
#include "models/ui/modelhostwindow.h"

namespace orv {

class CLinkageModelDlg;

class CLinkChild : public CModelHostWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kModelBased = 0;
    static constexpr int kMarkers = 1;
    static constexpr const char* kTitleModelBased = " - Linkage Model Based %i";
    static constexpr const char* kTitleMarkers = " - Markers Linkage %i";
    static constexpr uint32_t kHelpModelBased = 15;
    static constexpr uint32_t kHelpMarkers = 14;

    CLinkChild();
    ~CLinkChild() override;

    // Set by the creator before the window is made.
    int m_nKind = kModelBased;
    // Shows a marker's genotype-error report (the sample view's preview); the window comes
    // back when it ends.
    MarkerErrorPreview m_errorPreview;
    // Opens a further segregation window on the same sample.
    std::function<void()> m_launchSegregation;

    CLinkageModelDlg* Dialog() const { return m_pLinkDlg; }

    void OnSegregationConventional();
    void OnUpdateSegregationConventional(CCmdUI* pCmdUI);

protected:
    CDialog* CreateHostedDialog(QWidget* parent) override;
    std::string TitleFormat() const override;
    uint32_t HelpContext() const override;
    CParamTable* Panel() const override;
    // The linkage windows exchange no parameter values.
    bool CanCopy() const override { return false; }
    bool CanPaste() const override { return false; }
    // Serial/Add analysis: a linkage model (kind 1, both dialogs).
    bool CanAddToSerial() const override { return m_pLinkDlg != nullptr; }
    SerialAddResult AddToSerial() override;

private:
    CLinkageModelDlg* m_pLinkDlg = nullptr;  // the hosted dialog
};

}  // namespace orv
