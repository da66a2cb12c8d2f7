// The variance-component dialog on a MarkerSet document: the set runs its univariate model
// on every standardised trait with the set's own covariate and twins codes, so the model
// the dialog defines there has them fixed.
#include "models/varcompmodel.h"

namespace orv {

using namespace vc_ids;

void CVarCompModel::ShowMarkerSetModel(ISerialAnalysisDoc& serial) {
    VcWords vc = m_settings.Vc();
    const std::string twins = serial.MarkerSetTwinsTrait();
    if (!twins.empty()) {
        // The set's twins trait follows "None", before any trait of the sample part.
        std::vector<std::pair<std::string, intptr_t>> rest;
        for (int i = 1; i < C().ItemCount(kTwins); ++i) rest.emplace_back(C().ItemText(kTwins, i), C().ItemData(kTwins, i));
        while (C().ItemCount(kTwins) > 1) C().DeleteItem(kTwins, C().ItemCount(kTwins) - 1);
        C().AddItem(kTwins, twins, kMarkerSetTwinsKey);
        for (const auto& [text, key] : rest) C().AddItem(kTwins, text, key);
        C().SetCurSel(kTwins, 1);
        vc.twins = kMarkerSetTwinsKey;
    }
    C().SetCurSel(kCovariateMode, 1);
    vc.severalCovariates = 1;
    C().Show(kCovariateList, true);
    C().Show(kCovariatesLabel, true);
    C().Show(kCovariateLabel, false);
    C().Show(kCovariate, false);
    m_bMaskUnmeasured = 1;
    C().SetCurSel(kSample, 2);  // "Incl.Singles"
    C().Enable(kSample, false);
    vc.measuredOnly = 0;
    BuildMask();
    ShowSampleCounts();
    C().Enable(kCovariateMode, false);
    C().ResetContent(kCovariateList);
    C().AddItem(kCovariateList, kMarkerSetCovariate, kMarkerSetCovariateKey);
    m_trait.m_strCovariate = kMarkerSetCovariate;
    vc.covariateKey = kMarkerSetCovariateKey;
    vc.covariates = 1;
    RefreshPanel(kPanelLoad | kPanelShow);
}

}  // namespace orv
