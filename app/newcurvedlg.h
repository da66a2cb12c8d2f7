// Dialog 490 in its new-curve mode: the trait (Y), the covariate (X), the grouping trait
// ("[Sex]" for none) and one of its values (0: all points), and the window's title.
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

    explicit CNewCurveDlg(CVesku1Doc* doc, QWidget* parent = nullptr);

    CVesku1Doc* document;
    TraitChar* trait = nullptr;
    TraitChar* covariate = nullptr;
    TraitChar* group = nullptr;
    int32_t groupValue = 0;
    std::string title, traitText, covariateText, groupText, groupValueText;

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
};

}  // namespace orv
