// Dialog 489: the curve picker. It lists the curves stored with a sample so that the user
// picks one: mode 0 to load it into a new graph window, mode 1 to make an adjusted trait
// from it (with the new trait's name), mode 2 to adjust an existing adjusted trait again
// (with that trait chosen from the adjusted ones).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/dialog.h"

namespace orv {

class CGraphDat;
class CVesku1Doc;
class TraitChar;

class CCurveSelectDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int {
        IDD = 489,
        IDC_CURVES = 1085,
        IDC_LOAD_LABEL = 1025,
        IDC_NAME_LABEL = 1024,
        IDC_TRAIT_NAME = 1023,
        IDC_TRAITS = 1004,
    };
    enum Mode : int { kLoad = 0, kCreateAdjusted = 1, kEditAdjusted = 2 };
    static constexpr uint32_t kHelpLoad = 22;
    static constexpr uint32_t kHelpAdjusted = 131561;
    static constexpr const char* kCaptionCreate = "Create adjusted trait";
    static constexpr const char* kCaptionEdit = "Edit adjusted trait";

    explicit CCurveSelectDlg(CVesku1Doc* doc, int mode = kLoad, QWidget* parent = nullptr);

    CVesku1Doc* document;
    int mode;
    CGraphDat* selectedCurve = nullptr;
    TraitChar* selectedTrait = nullptr;  // mode 2
    std::string description;             // of the selected curve
    std::string traitName;               // mode 1; preset by the caller

    // "%i. %s %s  R = %.4f", with " LH= %.4f " appended when the curve has a likelihood.
    static std::string ItemText(const CGraphDat& curve);
    // "%s\r\n %s  R = %.4f" of the name, the caption and R.
    static std::string Description(const CGraphDat& curve);

    void OnSelchangeCurves();
    void OnSelendokTraits();
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::vector<CGraphDat*> m_curves;
    std::vector<TraitChar*> m_traits;
};

}  // namespace orv
