// Dialog 497: two lists in which the user picks traits of the sample. One dialog for four
// commands, one per mode: 0 "Missings Mean" (a real trait of the means of integer and real
// traits), 1 "Traits for text output" (the list Save As Text writes), 2 "Columns for marker
// alleles" (a marker from two allele columns), 3 "Markers for haplotype" (a complex marker by
// haplotype recovery from two markers). OK does the mode's work (traits/trait_select.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/dialog.h"

namespace orv {

class CVesku1Doc;
class TraitChar;

class CTraitSelectDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int {
        IDD = 497,
        IDC_RIGHT = 1094,
        IDC_LEFT = 1142,
        IDC_ADD = 1127,
        IDC_REMOVE = 1128,
        IDC_RESET = 1129,
        IDC_LIST_LABEL = 1307,
        IDC_NAME_LABEL = 1306,
        IDC_NAME = 1034,
        IDC_UP = 1132,
        IDC_DOWN = 1133,
        IDC_AMBIGUOUS = 1312,
    };
    static constexpr uint32_t kHelpContexts[4] = {131569, 17, 19, 20};

    explicit CTraitSelectDlg(QWidget* parent = nullptr);

    // Set by the caller before the dialog runs.
    CVesku1Doc* document = nullptr;
    int32_t mode = 0;

    // The two lists' traits in their shown order (the left one sorted by name).
    const std::vector<TraitChar*>& LeftTraits() const { return m_left; }
    const std::vector<TraitChar*>& RightTraits() const { return m_right; }

    void OnResetLists();  // "<<"
    void OnAddTrait();    // ">"
    void OnRemoveTrait(); // "<"
    void OnMoveUp();
    void OnMoveDown();
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void ShowLists(int leftSelection, int rightSelection);
    int Selected(int id) const;
    std::string TakeName() const;
    std::vector<TraitChar*> m_left, m_right;
};

}  // namespace orv
