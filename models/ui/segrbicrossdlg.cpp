#include "models/ui/segrbicrossdlg.h"

#include <QLabel>

#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "models/ui/pedigreeselectdlg.h"

namespace orv {

namespace {
// The help context of the window this dialog fills (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CSegrBiCrossDlg::kHelpContext, "bi-cross-sectional segregation window");
}  // namespace

BEGIN_COMMAND_MAP(CSegrBiCrossDlg, CSegrModelDlg)
    ON_CBN_SELCHANGE(segr_ids::kSecondTrait, OnSecondTraitCmd)
    ON_CBN_SELCHANGE(segr_ids::kSecondCovariate, OnSecondCovariateCmd)
END_COMMAND_MAP()

CSegrBiCrossDlg::CSegrBiCrossDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent)
    : CSegrBiCross(doc, staging, parent) {
    setObjectName("CSegrBiCrossDlg");
}

void CSegrBiCrossDlg::LayOutCrossSections() {
    using namespace segr_ids;
    auto geometry = [this](int id) { return GetDlgItem(id) != nullptr ? GetDlgItem(id)->geometry() : QRect(); };
    auto place = [this](int id, const QRect& r) {
        if (QWidget* w = GetDlgItem(id)) w->setGeometry(r);
    };
    // The two cross-sections side by side: each list takes half of the first one's width.
    const QRect trait = geometry(kTrait), covariate = geometry(kCovariate);
    const int half = (trait.width() - 4) / 2;
    place(kTrait, QRect(trait.left(), trait.top(), half, trait.height()));
    place(kSecondTrait, QRect(trait.left() + half + 4, trait.top(), half, trait.height()));
    place(kCovariate, QRect(covariate.left(), covariate.top(), half, covariate.height()));
    place(kSecondCovariate, QRect(covariate.left() + half + 4, covariate.top(), half, covariate.height()));
    for (int id : {kMarker, kMarkerLabel, kFactorize}) Show(id, false);
    // The traits group ends 2 pixels below the second covariate list.
    if (QWidget* group = GetDlgItem(1270)) {
        QRect g = group->geometry();
        g.setBottom(geometry(kSecondCovariate).bottom() + 2);
        group->setGeometry(g);
    }
    // The counts: the pedigrees' column keeps two thirds of its width, the individuals'
    // column (three counts each) takes the rest.
    const QRect pedigrees = geometry(kIncludedPedigrees);
    const int x = pedigrees.left() + pedigrees.width() * 2 / 3;
    for (int id : {kIncludedPedigrees, kMaskedPedigrees, 1295}) {
        QRect r = geometry(id);
        r.setRight(x - 1);
        place(id, r);
    }
    for (int id : {kIncludedIndividuals, kMaskedIndividuals, 1296}) {
        QRect r = geometry(id);
        r.setLeft(x + 4);
        place(id, r);
    }
    SetControlText(1295, "Pedig- rees");
    if (auto* label = dynamic_cast<QLabel*>(GetDlgItem(1295))) {
        // Two lines in the narrower column, ending where the one line ended.
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        QRect r = label->geometry();
        r.setTop(r.bottom() - 2 * r.height() + 4);
        label->setGeometry(r);
    }
    SetControlText(1296, "Observed ind.(Tr:1,2,1+2)");
}

void CSegrBiCrossDlg::RunPedigreeSelection() {
    CPedigreeSelectDlg dlg;
    dlg.m_pStaging = &Staging();
    dlg.m_pDoc = &Doc();
    dlg.m_pOwner = &m_trait;
    dlg.m_nMode = 3;
    dlg.m_strSecondTrait = m_second.m_strTrait;
    dlg.m_nSecondKey = m_second.m_nTraitKey;
    RunModal(dlg);
}

}  // namespace orv
