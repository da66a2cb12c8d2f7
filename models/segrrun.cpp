/*
 * Turns the panel's segregation rows into a filled optimiser when no run precedes a save, and
 * wraps an optimiser's arrays into a ModelDescription. DescribeSegrModel points at the optimiser's
 * storage, so the optimiser must outlive the description.
 */
#include "models/segrrun.h"

namespace orv {

void FillDefaultOptim(COptim& o, const ParamRow* rows, int32_t transmission) {
    o.m_lnL = 0.0;
    for (int s = 0; s < kSlots30; ++s) {
        o.m_estimate[s] = 0;
        o.m_estimateCopy[s] = 0;
        o.m_links[s] = -1;
    }
    for (int r = 0; r < kSegregationRows; ++r) {
        const ParamRow& row = rows[r];
        // Rows out of the model (position -1 or lower) leave their slot's limits, value and step
        // untouched; only estimate and link were cleared above.
        if (row.position <= -1) continue;
        const int32_t s = SlotOfRow(r);
        if (s < 0 || s >= kSlots30) continue;
        o.m_upper[s] = row.upper;
        o.m_lower[s] = row.lower;
        o.m_values[s] = row.value;
        o.m_steps[s] = row.step;
        o.m_estimate[s] = row.estimate;
        o.m_estimateCopy[s] = row.estimate;
        // A link is stored as the linked row's slot, not its row; a link outside rows 0-49 leaves
        // -1.
        if (row.link > -1 && row.link < kSegregationRows) o.m_links[s] = SlotOfRow(row.link);
    }
    // Slots not estimated are marked fixed; this runs before the transmission switch, which may
    // overwrite the marks of slots 27-29.
    for (int s = 0; s < kSlots30; ++s) o.m_marks[s] = o.m_estimate[s] == 0 ? '*' : ' ';
    // A mark of 0 keeps the mark set above, as case -1 uses it.
    auto set = [&](int s, int32_t est, int32_t link, char mark) {
        o.m_estimate[s] = est;
        o.m_estimateCopy[s] = est;
        o.m_links[s] = link;
        if (mark) o.m_marks[s] = mark;
    };
    // Code 0 fixes slots 27-29; -1 estimates 28 and links 27 and 29 to it; 2 estimates 27 and 29
    // and fixes 28 with link -3; 3 fixes all three with link -3; 1 or any other code keeps what
    // the rows gave.
    switch (transmission) {
        case 0:
            for (int s = 27; s <= 29; ++s) set(s, 0, -1, '*');
            break;
        case -1:
            set(27, 0, 28, 0);
            set(28, 1, -1, 0);
            set(29, 0, 28, 0);
            break;
        case 2:
            set(27, 1, -1, ' ');
            set(28, 0, -3, '*');
            set(29, 1, -1, ' ');
            break;
        case 3:
            for (int s = 27; s <= 29; ++s) set(s, 0, -3, '*');
            break;
        default:
            break;
    }
}

std::unique_ptr<ModelDescription> DescribeSegrModel(const std::string& name, COptim& o, bool fromRun,
                                                    ModelSettings* settings, ::CovariateStats* covariates,
                                                    ParamRow* rows, int32_t* mask, int32_t nPedigrees) {
    auto d = std::make_unique<ModelDescription>();
    d->name = name;
    d->values = o.m_values.data();
    d->steps = o.m_steps.data();
    d->upper = o.m_upper.data();
    d->lower = o.m_lower.data();
    d->marks = o.m_marks.data();
    d->links = o.m_links.data();
    d->estimate = o.m_estimate.data();
    d->estimateCopy = o.m_estimateCopy.data();
    d->lnL = static_cast<float>(o.m_lnL);
    d->settings = settings;
    d->covariates = covariates;
    // Standard errors only when the optimiser actually ran with run type 4 or 16; otherwise the
    // count is 0 and the pointer null.
    const bool withErrors = fromRun && (o.m_nRunType == 4 || o.m_nRunType == 16);
    d->nStdErrors = withErrors ? kSlots30 : 0;
    d->stdErrors = withErrors ? o.m_stdErrors.data() : nullptr;
    d->correlations = o.m_correlations.data();
    d->markerTable = nullptr;
    d->markerList = nullptr;
    d->nParams60 = 0;
    d->values60 = o.m_values60.data();
    d->steps60 = o.m_steps60.data();
    d->upper60 = o.m_upper60.data();
    d->lower60 = o.m_lower60.data();
    d->linkFlags = o.m_linkFlags.data();
    d->staged = nullptr;
    d->rows = rows;
    d->mask = mask;
    d->nPedigrees = nPedigrees;
    d->fromRun = fromRun ? 1 : 0;
    return d;
}

}  // namespace orv
