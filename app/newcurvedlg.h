// Dialog 490 in its new-curve mode: the trait (Y), the covariate (X), the grouping trait
// ("[Sex]" for none) and one of its values (0: all points), and the window's title. In its
// subgroup mode (the caller presets the covariate) a graph window's traits are shown fixed
// and the user picks the trait whose codes split the plotted rows into subgroups.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/dialog.h"

namespace orv {

class CVesku1Doc;
class TraitChar;

class CNewCurveDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int {
        IDD = 490,
        IDC_TITLE = 1008,
        IDC_TRAIT = 1004,
        IDC_COVARIATE = 1005,
        IDC_GROUP = 1006,
        IDC_GROUP_VALUE = 1016,
        IDC_SUBGROUP = 1007,
        IDC_TITLE_LABEL = 1206,
    };
    static constexpr const char* kSexItem = "[Sex]";
    static constexpr int kMaxGroupValues = 2000;
    static constexpr uint32_t kHelpNewCurve = 131562;
    static constexpr uint32_t kHelpSubgroup = 38;
    static constexpr const char* kMsgTooFewSubgroups =
        "Count of appropriate subgroup codes is less than 2! Select another subgroup or click <Cancel>.";

    explicit CNewCurveDlg(CVesku1Doc* doc, QWidget* parent = nullptr);

    CVesku1Doc* document;
    TraitChar* trait = nullptr;
    TraitChar* covariate = nullptr;
    TraitChar* group = nullptr;
    int32_t groupValue = 0;
    std::string title, traitText, covariateText, groupText, groupValueText;

    // Subgroup mode. Set by the caller: the plotted rows (1-based) and the count a code must
    // exceed to be a subgroup. Read after OK: the subgroup trait (null: sex), its text, the
    // subgroup codes ascending with their row counts, and the other codes.
    TraitChar* subgroup = nullptr;
    std::vector<int32_t> rows;
    int32_t minimumCount = 0;
    std::vector<int32_t> subgroupCodes, subgroupCounts, otherCodes;
    int32_t nSubgroups = 0, nOtherCodes = 0;
    std::string subgroupText;
    bool IsSubgroupMode() const { return m_bSubgroupMode; }
    // The subgroup list: "[Sex]" (null) unless the group is "[Sex]", then every trait not
    // real whose name differs from the group text.
    std::vector<TraitChar*> SubgroupTraits() const;
    void OnSelchangeSubgroup();

    // The lists of the new-curve mode: traits of type 1, 2, 3 for Y and X; "[Sex]" then
    // every trait not real for the grouping.
    std::vector<TraitChar*> AxisTraits() const;
    std::vector<TraitChar*> GroupTraits() const;
    // The distinct values of a grouping trait ascending (missing ones included), each with
    // its text; "[Sex]" (null) gives 1 and 2.
    struct GroupValue {
        int32_t value;
        std::string text;
    };
    std::vector<GroupValue> GroupValues(const TraitChar* groupTrait) const;
    // "%s ( %s  vs.  %s )", or with ", Grouping %s=%s" when a group value is chosen.
    std::string WindowTitle() const;

    void OnSelchangeGroup();
    void OnSelchangeGroupValue();
    void OnSelchangeTrait();
    void OnSelchangeCovariate();
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void TakeControls();
    std::vector<TraitChar*> m_axis, m_groups;  // the groups' entry 0 is "[Sex]" (null)
    std::vector<GroupValue> m_values;
    std::vector<TraitChar*> m_subgroups;
    bool m_bSubgroupMode = false;
    bool InitSubgroupMode();
};

}  // namespace orv
