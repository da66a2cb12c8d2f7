// The model host window of the other analyses: one host class for the model dialog of a
// kind — marker segregation (0), TDT (1), bi-cross-sectional segregation (2), variance
// components (3), interval linkage (4), principal phenotype (5), quasi-variance components
// (6) and the triangle matrix (7). The dialogs come from a factory per kind that the dialogs
// register when they exist; a kind without one opens nothing. Everything else is the model
// host's: the title after the kind, its help context, the refused close during a run and
// Copy and Paste of parameter values with the segregation window.
#pragma once
#include <array>
#include <functional>

#include "models/ui/modelhostwindow.h"

namespace orv {

class CSegrModelDlg;
class CMarSegChild;

// What a kind's dialog factory is given: the window (as parent and for its view, document
// and edited model) and the analysis code the kind presets (-1 none).
struct MarSegDialogArgs {
    CMarSegChild* host = nullptr;
    int32_t presetCode = -1;
};
// Makes the kind's dialog, created modeless as a child of parent; null when it cannot be
// made. A segregation-family dialog (kinds 0 to 2) is a CSegrModelDlg.
using MarSegDialogFactory = std::function<CDialog*(const MarSegDialogArgs& args, QWidget* parent)>;
void RegisterMarSegDialog(int kind, MarSegDialogFactory factory);  // null removes it
bool HasMarSegDialog(int kind);

class CMarSegChild : public CModelHostWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kKinds = 8;
    // Title after the document's title, help context (0: none) and analysis-code preset.
    struct KindInfo {
        const char* title;
        uint32_t helpContext;
        int32_t presetCode;
    };
    static const std::array<KindInfo, kKinds>& Kinds();

    CMarSegChild();
    ~CMarSegChild() override;

    // Set by the creator before the window is made.
    int m_nKind = 0;

    CSegrModelDlg* SegrDialog() const { return m_pSegrDlg; }
    CDialog* Dialog() const { return HostedDialog(); }
    // The hosted dialog's parameter panel, when it has one.
    std::function<CParamTable*()> m_panelOf;
    // What the variance-component kinds' dialogs do for the window: Edit/Add Trait/Adjusted
    // and the reload of an archived variant (other kinds: nothing).
    std::function<void()> m_onAddAdjusted;
    std::function<void(const Arch_column& variant)> m_onLoadVariant;
    // The TDT kind's dialog: Edit/Add Trait/Transmission Status, and the dialog to refresh
    // after Analysis/External/FBAT or QTDT.
    std::function<void()> m_onAddTransmissionStatus;
    std::function<void()> m_onExternalProgram;
    std::function<void()> m_onExternalProgramDone;  // the view did not take the pending dialog

    // Edit/Add Trait/Transmission Status (the TDT kind only).
    void OnAddTransmissionStatus() {
        if (m_nKind == 1 && m_onAddTransmissionStatus) m_onAddTransmissionStatus();
    }
    void OnUpdateAddTransmissionStatus(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nKind == 1); }
    // Analysis/External/FBAT and QTDT: the TDT kind's dialog is refreshed after the switch;
    // the sample view switches. Every kind shows the check marks.
    void OnExternalFbat();
    void OnExternalQtdt();
    void OnUpdateExternalFbat(CCmdUI* pCmdUI);
    void OnUpdateExternalQtdt(CCmdUI* pCmdUI);

    // The rectangle the hosted dialog recorded from its client area when it was made (the
    // launch sizes the window from it); the interval-linkage kind: whether its outside
    // program is running, and a trait of the sample that is about to go.
    CRect m_rcDialog;
    std::function<bool()> m_runningOf;
    std::function<void(const TraitChar& trait)> m_onTraitDeleted;
    CRect DialogRect() const override { return m_rcDialog; }

    void LoadVariant(const Arch_column& variant) override {
        if (m_onLoadVariant) m_onLoadVariant(variant);
    }
    // Sent on to the dialog for kinds 3 and 6; nothing for the other kinds.
    void OnAddTraitAdjusted() {
        if (m_onAddAdjusted) m_onAddAdjusted();
    }
    void OnUpdateAddTraitAdjusted(CCmdUI* pCmdUI);

    // A re-opened variant's allele groups go to the marker segregation and TDT dialogs.
    void CopyMarkerPairs(const std::array<int32_t, 100>& pairs) override;
    // A trait of the sample is about to be deleted: a dialog holding a marker lets go of it.
    void OnTraitDeleted(const TraitChar& trait) override;

protected:
    CDialog* CreateHostedDialog(QWidget* parent) override;
    std::string TitleFormat() const override;
    uint32_t HelpContext() const override;
    CParamTable* Panel() const override;
    // Copy belongs to the marker-segregation kind; Paste to the segregation-family dialogs.
    bool CanCopy() const override { return m_nKind == 0; }
    bool CanPaste() const override { return m_pSegrDlg != nullptr; }
    bool DialogRunning() const override;
    // Serial/Add analysis: the segregation-family kinds add their dialog's model, the
    // variance-component and interval-linkage kinds through m_serialAdd; principal
    // phenotype, quasi-variance components and the triangle matrix cannot be added.
    bool CanAddToSerial() const override;
    SerialAddResult AddToSerial() override;

public:
    // The adding of a kind whose dialog is not of the segregation family (set by its factory).
    std::function<SerialAddResult(SerialAddWindow window, int32_t kind)> m_serialAdd;

private:
    CSegrModelDlg* m_pSegrDlg = nullptr;  // kinds 0 to 2; the same object as the hosted dialog
};

}  // namespace orv
