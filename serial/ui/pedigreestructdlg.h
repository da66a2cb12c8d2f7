// "Pedigree structure" (dialog 429): a pedigree drawn on the canvas and added any number of
// times as pedigrees of a sample ("Constract Pedigree"), or the pedigrees of an open sample
// shown one by one to be taken over whole ("Import from  Sample"). The dialog changes no
// document: it builds its individuals in a list of its own, and its opener applies the
// choice on OK (OpenPedigreeStructDlg).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ui/dialog.h"

class QComboBox;
class QScrollBar;

namespace orv {

class CObInd;
class CPedigreeCanvas;
class CPedigreeCanvasWidget;
class CVesku1Doc;

// What the dialog was confirmed with.
struct PedigreeStructChoice {
    int mode = 1;                  // 0 the pedigrees of a sample, 1 pedigrees built in the dialog
    CVesku1Doc* source = nullptr;  // mode 0: the chosen sample (open, not owned)
    // Mode 1: the individuals "Add" wrote, in order (pedigree numbers from 1, members
    // numbered within their pedigree, proband code 2).
    std::vector<std::unique_ptr<CObInd>> individuals;
};

// Opens dialog 429 modally over parent for target, the document that is to receive the
// pedigrees; the samples offered for import are the other open sample documents with work
// arrays. True on OK with choice filled; target is never changed here.
// editBuiltSet: the target's pedigrees were built in the dialog, and are what it shows first.
bool OpenPedigreeStructDlg(QWidget* parent, const CVesku1Doc& target, PedigreeStructChoice& choice,
                           bool editBuiltSet = false);

// The open documents dialog 429 offers for import: every sample document other than target
// whose work arrays exist, in the order the application holds them.
std::vector<CVesku1Doc*> PedigreeSources(const CVesku1Doc* target);

class CPedigreeStructDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 429;
    static constexpr uint32_t kHelpContext = 0x20000 + IDD;
    enum : int {
        IDC_INDEX = 1080,  // the shown pedigree (import) or the repeat count (construct)
        IDC_ADD = 1086,
        IDC_CHANGE_SEX = 1146,
        IDC_IMPORT = 1149,
        IDC_CONSTRUCT = 1150,
        IDC_SAMPLES = 1151,
        IDC_ADD_OFFSPRING = 1152,
        IDC_ADD_SPOUSE = 1153,
        IDC_FRAME = 1154,
        IDC_ADD_PARENTS = 1155,
        IDC_ROTATE = 1156,
        IDC_DELETE = 1157,
        IDC_ERASE = 1158,
        IDC_ADOPT_SIZE = 1159,
        IDC_SPIN = 1161,
    };
    static constexpr int kMaxIndex = 2000;

    explicit CPedigreeStructDlg(QWidget* parent = nullptr);
    ~CPedigreeStructDlg() override;

    // Set before the dialog opens: the target (not changed) and the samples offered.
    const CVesku1Doc* m_pTarget = nullptr;
    std::vector<CVesku1Doc*> m_sources;
    // Editing a set the dialog built before: it opens in construct mode on the target's first
    // pedigree, repeated as many times as the target has pedigrees.
    bool m_bEditBuiltSet = false;

    // State: the mode (0 import, 1 construct), the chosen sample, the value of edit 1080,
    // the pedigrees added so far and their individuals.
    int m_nMode = 1;
    CVesku1Doc* m_pSource = nullptr;
    int m_nIndex = 0;
    int m_nAdded = 0;
    std::vector<std::unique_ptr<CObInd>> m_individuals;

    CPedigreeCanvasWidget* CanvasWidget() const { return m_pCanvas; }
    CPedigreeCanvas& Canvas() const;

    // Handlers (the buttons' commands).
    void OnImportMode();
    void OnConstructMode();
    void OnSelchangeSamples();
    // Edit 1080 changed: in import mode the pedigree of that index is shown.
    virtual void OnChangeIndex();
    void OnAddOffspring();
    void OnAddSpouse();
    void OnChangeSex();
    void OnAddParents();
    void OnRotateSpouses();
    void OnDelete();
    void OnAdoptSize();
    void OnEraseAll();
    void OnAdd();
    // Import mode: the chosen sample; construct mode: refused with "No pedigrees are added
    // to the sample !" while nothing was added (the dialog stays open).
    void OnOK() override;
    // Closes; nothing the dialog built is kept.
    void OnCancel() override;

    // Shows pedigree k (0-based) of the chosen sample, clamped to its pedigrees; a
    // pedigree the canvas cannot hold shows an empty canvas. Returns the index shown.
    int ShowPedigree(int k);

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    // The editing buttons, the repeat edit and "Add" follow the mode.
    void EnableForMode();
    void Redraw();
    // Sets edit 1080 (and its spin) without running its change handler.
    void SetIndexText(int value);

    QScrollBar* m_spin = nullptr;
    CPedigreeCanvasWidget* m_pCanvas = nullptr;
    bool m_bSettingIndex = false;
};

}  // namespace orv
