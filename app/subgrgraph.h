// The subgroup graph: a graph window whose points are split by the codes of a subgroup
// trait, with one curve per subgroup beside the overall curve of its parent window, compared
// by their log-likelihoods (graphs/subgroupfit.h). Everything is fitted when it opens.
#pragma once
#include "app/childgraph.h"
#include "graphs/subgroupfit.h"

namespace orv {

class CSubgrGraph : public CChildGraph {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kHelpContext = 40;

    // Set before Create, with the parent's type, nCoef and powers in plot and mode 2.
    TraitChar* subTrait = nullptr;  // null: the sex
    std::string subTraitName;
    std::vector<int32_t> excluded, subgroupCode, subgroupCount;
    SubgroupComparison comparison;

    // Gathers, makes the window and fits; false (nothing opened) as the graph window's Create.
    bool CreateSubgroups(CMDIFrameWnd* mainFrame);
    // Subgroup j's name: its code, or the code's name for a text-coded subgroup trait.
    std::string SubgroupName(int j) const;
    std::string BuildReport() const;

    void OnCurvesInfo() override;
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(false); }
    bool OnHelpInfo() override;

protected:
    void GatherPoints() override;
    const SubgroupComparison* Subgroups() const override { return m_bFitted ? &comparison : nullptr; }

private:
    bool m_bFitted = false;
};

}  // namespace orv
