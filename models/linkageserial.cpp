// The linkage dialog on a Simulation document: the serial analysis's segregation model that
// a linkage model of the study is built on. The segregation part of a linkage model is held
// from a saved segregation model; in a study that model is one of the study's own, chosen
// under "Take Initial Values from", and the serial run then starts the linkage model's
// segregation slots from that model's estimates in each iteration.
#include <algorithm>
#include <utility>

#include "models/linkagemodel.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "results/archtables.h"
#include "results/tablecommands.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/analysismodels.h"
#include "serial/models.h"

namespace orv {

using namespace link_ids;

namespace {

const CComputeModel* FindStart(const ISerialAnalysisDoc::ModelList& list, int32_t id) {
    for (const auto& m : list)
        if (m->kind == kSerialSegregation && m->modelId == id) return m.get();
    return nullptr;
}

}  // namespace

ISerialAnalysisDoc::ModelList& CLinkageModel::SerialStartList(ISerialAnalysisDoc& serial) {
    if (ISerialAnalysisDoc::ModelList* own = serial.MarkerSetModels()) return *own;
    return serial.SerialModels();
}

bool CLinkageModel::ShowSerialStart(ISerialAnalysisDoc& serial) {
    C().Show(kStartModelLabel, true);
    C().Show(kStartModel, true);
    C().ResetContent(kStartModel);
    m_nInitialModel = 0;
    const CComputeModel* first = nullptr;
    for (const auto& m : SerialStartList(serial)) {
        if (m->kind != kSerialSegregation) continue;
        C().AddItem(kStartModel, m->GetName(), m->modelId);
        if (first == nullptr) first = m.get();
    }
    if (first == nullptr) return false;
    C().SetCurSel(kStartModel, 0);
    m_nInitialModel = first->modelId;
    StageSerialStart(*first, true);
    return true;
}

void CLinkageModel::StageSerialStart(const CComputeModel& model, bool ownMask) {
    const Arch_column& v = model.variant;
    CModelStaging& staged = Staging();
    // JSL and JSLD leave their request (-1, -2) in the staged word 3 before the window opens.
    const int32_t request = staged.settings.Linkage().genotypes;
    staged.variantLoaded = 1;
    staged.traitName = model.traitName;
    staged.covariateName = model.secondName;
    v.GetSettings(staged.settings);
    if (request < 0) staged.settings.Linkage().genotypes = -request + 1;

    // The segregation words come with the model; the linkage words (marker, options) stay
    // the dialog's, and the analysis code stays that of a linkage model.
    const int32_t code = m_settings.Code();
    std::copy_n(staged.settings.words.begin(), 8, m_settings.words.begin());
    m_settings.SetCode(code);

    if (Doc().Work_Array) v.GetCovariateSettings(Doc().Work_Array->m_covariateStats);
    for (int r = 0; r < kSegregationRows - 1; ++r) {
        const ParamDef& from = v.m_rows[static_cast<size_t>(r)];
        ParamRow& to = m_rows[static_cast<size_t>(r)];
        CopyRowPlaceAndNumbers(from, to);
        to.aux = from.aux;
        to.slot = SlotOfRow(r);
    }

    if (!ownMask) {
        RestorePedigreeSelection(Doc(), v);
        return;
    }
    CWorkArrays* w = m_trait.m_pWork.get();
    if (w == nullptr) return;
    w->InitPedigreeMask(Doc());
    const size_t P = std::min(w->luk.size(), w->m_maskCopy.size());
    for (int32_t p : v.m_excluded) {
        if (p < 0 || static_cast<size_t>(p) >= P) continue;  // not a pedigree of this sample
        w->luk[static_cast<size_t>(p)] = 1;
        w->m_maskCopy[static_cast<size_t>(p)] = 1;
    }
}

void CLinkageModel::OnInitialModelChanged() {
    ISerialAnalysisDoc* serial = SerialAnalysisOf(&Doc());
    if (serial == nullptr || m_settings.Code() != kCodeLinkage) return;
    const ISerialAnalysisDoc::ModelList& list = SerialStartList(*serial);
    if (list.empty()) return;
    const CComputeModel* model = FindStart(list, static_cast<int32_t>(C().SelectedData(kStartModel, 0)));
    if (model == nullptr) return;
    m_nInitialModel = model->modelId;
    // A joint model (JSL, JSLD) stays one whichever segregation model it is built on.
    const int32_t genotypes = m_settings.Linkage().genotypes;
    StageSerialStart(*model, false);
    if (genotypes > 1) {
        Staging().settings.Linkage().genotypes = genotypes;
        m_settings.Linkage().genotypes = genotypes;
    }
    RestoreSelections(Staging().settings);
    ShowParamTable();
    Staging().variantLoaded = 0;
    C().Enable(kGeneralDistribution, m_settings.Linkage().genotypes == 0);
}

}  // namespace orv
