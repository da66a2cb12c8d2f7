// Analysis/Linkage of a Simulation window: a linkage model of the study, built on one of
// the study's segregation models (its window offers them). JSL and JSLD leave their request
// in the staged word 3 (-1 joint linkage and segregation, -2 with a D-gene trait model);
// the linkage dialog turns it into the model's genotypic distribution (2 or 3).
#include "app/launchers.h"
#include "app/simulview.h"
#include "optim/staging.h"

namespace orv {

void CSimulView::OnLinkageModelBased() { LaunchLinkageModel(*this); }

void CSimulView::OnLinkageJsl() {
    m_staging.settings.Linkage().genotypes = -1;
    LaunchLinkageModel(*this);
}

void CSimulView::OnLinkageJsld() {
    m_staging.settings.Linkage().genotypes = -2;
    LaunchLinkageModel(*this);
}

}  // namespace orv
