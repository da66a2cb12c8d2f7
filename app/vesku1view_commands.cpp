// The sample view's enable rules (the rules themselves are plain functions of the
// sample's counts, app/enablerules.h).
#include "app/enablerules.h"
#include "app/vesku1view.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// ApplyRule enables a command only when the view has a document and the rule returns true for the
// counts that CountSample takes from it. With no document, every command routed through here is
// disabled.
template <class Rule>
void ApplyRule(const CVesku1View& view, CCmdUI* ui, Rule rule) {
    const CVesku1Doc* doc = view.GetDocument();
    ui->Enable(doc != nullptr && rule(CountSample(*doc)));
}

}  // namespace

// Each handler below differs only in the sheet_rules function it passes, so a command's enabling
// is changed in that rule, not here.
void CVesku1View::OnUpdateNeedsTrait(CCmdUI* ui) const { ApplyRule(*this, ui, sheet_rules::NeedsTrait); }
void CVesku1View::OnUpdateNeedsTwoTraits(CCmdUI* ui) const { ApplyRule(*this, ui, sheet_rules::NeedsTwoTraits); }
void CVesku1View::OnUpdateBiCross(CCmdUI* ui) const { ApplyRule(*this, ui, sheet_rules::BiCross); }
void CVesku1View::OnUpdateNeedsTextColumn(CCmdUI* ui) const { ApplyRule(*this, ui, sheet_rules::NeedsTextColumn); }
void CVesku1View::OnUpdateNeedsMarkerAndTrait(CCmdUI* ui) const {
    ApplyRule(*this, ui, sheet_rules::NeedsMarkerAndTrait);
}
void CVesku1View::OnUpdateImport(CCmdUI* ui) const { ApplyRule(*this, ui, sheet_rules::Import); }
void CVesku1View::OnUpdateFileSave(CCmdUI* ui) const { ApplyRule(*this, ui, sheet_rules::FileSave); }

}  // namespace orv
