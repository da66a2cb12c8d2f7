// Dialog 496 "Standardization": the trait to standardise, an optional grouping trait and the
// "Sex sensitive" and "Save group mean" options, and the new trait's name. Its second mode,
// "N of Minor Alleles", picks a marker of at most two alleles and an optional integer
// zygosity trait instead.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/dialog.h"

namespace orv {

class CVesku1Doc;
class TraitChar;

class CStandardizationDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int {
        IDD = 496,
        IDC_NAME_LABEL = 1024,
        IDC_NAME = 1034,
        IDC_TRAIT_LABEL = 1405,
        IDC_TRAIT = 1004,
        IDC_GROUP_LABEL = 1406,
        IDC_GROUP = 1235,
        IDC_SEX_SENSITIVE = 1233,
        IDC_SAVE_GROUP_MEAN = 1234,
    };
    enum Mode : int { kStandardize = 0, kMinorAlleles = 1 };
    static constexpr uint32_t kHelpStandardize = 131568;
    static constexpr uint32_t kHelpMinorAlleles = 44;
    static constexpr const char* kNoneItem = "none";

    // selected: the sample view's selected trait, preselected when the list holds it.
    CStandardizationDlg(CVesku1Doc* doc, TraitChar* selected, int mode = kStandardize, QWidget* parent = nullptr);

    CVesku1Doc* document;
    TraitChar* selectedTrait;
    int mode;
    TraitChar* trait = nullptr;   // the chosen trait (mode 0) or marker (mode 1)
    TraitChar* group = nullptr;   // grouping (mode 0) or zygosity (mode 1) trait; null: "none"
    bool saveGroupMean = false;
    bool sexSensitive = false;
    std::string newName;
    int32_t groupCodes = 0;       // set on OK in mode 0 when a group is chosen

    // The lists of the mode: traits (1004) and groups (1235, after "none").
    std::vector<TraitChar*> TraitItems() const;
    std::vector<TraitChar*> GroupItems() const;

    void OnSelchangeTrait();
    void OnSelchangeGroup();
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void TakeControls();
    void ShowMembers();
    std::vector<TraitChar*> m_traits, m_groups;  // m_groups[0] is "none" (null)
};

}  // namespace orv
