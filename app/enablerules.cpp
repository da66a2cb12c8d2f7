/*
 * Turns a sample document into plain counts, then maps a command id to its enabled state and check
 * mark while the navigator tree has the focus. CountSample reads the document's column counts,
 * trait list, individual and pedigree lists, curves, import session and selected traits. It leaves
 * markedPedigree at -1 and showInternal at 1, so a caller must fill these from the view before
 * asking TreeCommandRule, or Save as metafile stays disabled.
 */
#include "app/enablerules.h"

#include "res/resource.h"
#include "sample/import_session.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {

SampleCounts CountSample(const CVesku1Doc& doc) {
    SampleCounts c;
    c.individuals = doc.m_nIndividuals;
    c.intColumns = doc.m_nIntColumns;
    c.realColumns = doc.m_nRealColumns;
    c.textColumns = doc.m_nTextColumns;
    c.traits = static_cast<int32_t>(doc.traitList.size());
    for (const auto& t : doc.traitList) {
        // Only types 1 to 4 get a slot, so index 0 stays zero and a trait of any other type counts
        // in traits alone.
        if (t->m_nType >= 1 && t->m_nType <= 4) ++c.traitsOfType[static_cast<size_t>(t->m_nType)];
        if (t->m_nOriginKind == 2) ++c.adjustedTraits;
    }
    c.hasIndividuals = !doc.indList.empty();
    c.hasPedigrees = !doc.sampleList.empty();
    c.curves = static_cast<int32_t>(doc.m_curves.list.size());
    c.importing = doc.m_pImport != nullptr;
    c.selectedTraits = static_cast<int32_t>(doc.selectedTraits.size());
    return c;
}

// A rule starts enabled with no check, and each case narrows that; an id with no case gives
// nullopt.
std::optional<TreeRule> TreeCommandRule(uint32_t id, const SampleCounts& c) {
    using namespace res;
    const bool anyNumeric = c.intColumns > 0 || c.realColumns > 0;
    // With 1 integer and 1 real column, numeric is 2, which is enough for the bivariate commands
    // below; anyNumeric needs only one such column.
    const int numeric = c.intColumns + c.realColumns;
    TreeRule r;
    switch (id) {
        case ID_SAMPLE_IMPORT:
        case ID_PEDIGREES_CONSTRUCT: r.enabled = c.individuals == 0; break;
        case ID_SEGREGATION_CONVENTIONAL:
        case ID_VC_UNIVARIATE:
        case ID_QUASI_UNIVARIATE:
        case ID_QUASI_BIVARIATE:
        case ID_TRIANGLE_MATRIX: r.enabled = anyNumeric; break;
        case ID_MARKER_SEGREGATION:
        case ID_TDT: r.enabled = c.textColumns > 0 && anyNumeric; break;
        case ID_SAVE_AS_METAFILE: r.enabled = c.markedPedigree >= 1; break;
        case ID_EDIT_COPY_PICTURE:
        case ID_EDIT_DELETE:
        case ID_SAMPLE_PRINT:
        // These keep the default rule, so they are enabled whatever the counts.
        case ID_SAMPLE_PRINT_PREVIEW: break;
        case ID_VIEW_STATISTICS:
        case ID_ADD_TRAIT_FORMULA:
        case ID_ADD_TRAIT_STANDARDIZED:
        case ID_ADD_TRAIT_SEX:
        case ID_CURVES_NEW: r.enabled = c.hasIndividuals; break;
        case ID_ADD_TRAIT_ADJUSTED:
        case ID_CURVES_LOAD: r.enabled = c.curves > 0; break;
        case ID_EDIT_TRAIT_ADJUSTED: r.enabled = c.adjustedTraits > 0; break;
        case ID_ADD_TRAIT_MISSING_MEAN: r.enabled = numeric != 0; break;
        case ID_ADD_TRAIT_FACTORIZED: r.enabled = c.traitsOfType[4] > 0; break;
        case ID_SAVE_AS_TEXT:
            r.enabled = c.hasIndividuals && !c.importing;
            // The check is set even when the command is disabled.
            r.check = c.selectedTraits > 0 ? 1 : 0;
            break;
        case ID_INTERNAL_PARAMETERS:
            // While importing, the command is disabled and its check is left unset.
            if (c.importing)
                r.enabled = false;
            else
                r.check = c.showInternal != 0 ? 1 : 0;
            break;
        case ID_LINKAGE_MARKERS: r.enabled = c.textColumns > 0; break;
        case ID_BIVARIATE:
        case ID_VC_BIVARIATE:
        case ID_PRINCIPAL_PHENOTYPE: r.enabled = numeric >= 2; break;
        case ID_GENETIC_CORRELATION:
        // Counts traits by their type in the trait list, not data columns.
        case ID_BI_CROSS_SECTIONAL: r.enabled = c.traitsOfType[1] + c.traitsOfType[2] >= 2; break;
        case ID_ADD_TRAIT_FROM_TEXT: r.enabled = c.individuals != 0; break;
        case ID_EDIT_TRAIT_LIST_SELECTED: r.enabled = c.traits >= 2; break;
        case ID_MARKER_FROM_ALLELES: r.enabled = c.traitsOfType[1] + c.traitsOfType[3] >= 2; break;
        case ID_HAPLOTYPE_RECOVER: r.enabled = c.traitsOfType[4] >= 2; break;
        case ID_ADD_TRAIT_FROM_TABLE: r.enabled = c.hasPedigrees; break;
        case ID_FILE_SAVE:
        case ID_FILE_SAVE_AS: r.enabled = c.individuals != 0 && !c.importing; break;
        default: return std::nullopt;
    }
    return r;
}

}  // namespace orv
