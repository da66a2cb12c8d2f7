/*
 * Decides whether the Simulation window's commands are enabled, from SimDocFacts and
 * SimRuleContext. SimViewRule and SimTreeRule each switch on the command id and return nullopt for
 * an id they do not cover, so the caller falls back to another rule. Both share SimTraitRule for
 * the Add Trait commands. kForwarded lists the ids the tree hands on to the view: SimTreeForwarded
 * exposes it as a pointer and a count, and SimTreeForwards tests membership.
 */
#include "app/simrules.h"

#include <algorithm>
#include <iterator>

#include "res/resource.h"

namespace orv {

namespace {

// Formula, Standardized, Sex as Integer and Bivariate (simulation): a trait model (its
// seven traits) must exist, and once iterations exist only a two-trait model may change.
bool SimTraitRule(const SimDocFacts& f) { return !((f.hasIterations && f.simulatedTraits == 1) || f.traits < 7); }

// SimTreeForwarded reports these in this order; some ids here, such as ID_TRAIT_MODEL and
// ID_SERIAL_RUN, also have a case in SimTreeRule.
constexpr uint32_t kForwarded[] = {
    res::ID_NEW_LH_RATIO,        res::ID_SEGREGATION_CONVENTIONAL, res::ID_TDT,
    res::ID_MARKER_SEGREGATION,  res::ID_LINKAGE_MODEL_BASED,      res::ID_LINKAGE_JSL,
    res::ID_LINKAGE_JSLD,        res::ID_TRAIT_MODEL,              res::ID_NEW_STAT_VALUE,
    res::ID_CLEAR_ITERATIONS,    res::ID_BIVARIATE,                res::ID_MODEL_PARAMETERS,
    res::ID_SIMUL_ANALOG,        res::ID_CORRELATIONS,             res::ID_ADD_TRAIT_FORMULA,
    res::ID_ADD_TRAIT_STANDARDIZED, res::ID_ADD_TRAIT_BIVARIATE_SIM, res::ID_EXTERNAL_QTDT,
    res::ID_EXTERNAL_FBAT,       res::ID_SERIAL_RUN,               res::ID_SERIAL_CANCEL,
    res::ID_VIEW_STATISTICS,     res::ID_EXTERNAL_INTERVAL_LINKAGE,
};

}  // namespace

std::optional<bool> SimViewRule(uint32_t id, const SimDocFacts& f, const SimRuleContext& ctx) {
    switch (id) {
        case res::ID_MODEL_PARAMETERS:
        case res::ID_SIMUL_ANALOG:
        case res::ID_CORRELATIONS:
        // Model parameters, the analogue, correlations and the serial export to Excel need
        // iterations to exist.
        case res::ID_SERIAL_EXPORT_EXCEL: return f.hasIterations;
        // The report is built under the records' lock, so it can be read during a run.
        case res::ID_VIEW_STATISTICS: return f.hasIndividuals;
        case res::ID_SERIAL_RUN: return f.hasModels;
        // Cancel is always enabled by this rule.
        case res::ID_SERIAL_CANCEL: return true;
        // They change or free what a run uses.
        case res::ID_NEW_LH_RATIO:
        case res::ID_CLEAR_ITERATIONS:
        case res::ID_NEW_STAT_VALUE: return !f.busy;
        // A joint build holds the run token: neither starts while it is held.
        case res::ID_NEW_JOINT_DISTRIBUTION:
        case res::ID_NEW_JOINT_TYPE1: return !ctx.simulRunning;
        case res::ID_PEDIGREES_ASCERTAINMENT: return true;
        // Editing pedigrees needs a numeric column and closes once iterations exist.
        case res::ID_PEDIGREES_EDIT: return f.numericColumns > 0 && !f.hasIterations;
        case res::ID_ADD_TRAIT_BIVARIATE_SIM:
        case res::ID_ADD_TRAIT_FORMULA:
        case res::ID_ADD_TRAIT_STANDARDIZED:
        // With 7 traits and no iterations these are enabled; with iterations they stay enabled
        // only if simulatedTraits is not 1; with fewer than 7 traits they are always disabled.
        case res::ID_ADD_TRAIT_SEX: return SimTraitRule(f);
        case res::ID_LINKAGE_MODEL_BASED:
        case res::ID_LINKAGE_JSL:
        case res::ID_LINKAGE_JSLD: return f.hasSegregationModel;
        case res::ID_SEGREGATION_CONVENTIONAL:
        case res::ID_MARKER_SEGREGATION:
        case res::ID_TDT:
        case res::ID_EXTERNAL_INTERVAL_LINKAGE: return f.numericColumns > 0 && !f.hasIterations;
        case res::ID_BIVARIATE:
        // These need at least two numeric columns and no iterations.
        case res::ID_TRIANGLE_MATRIX: return f.numericColumns > 1 && !f.hasIterations;
        case res::ID_LINKAGE_MARKERS:
        case res::ID_ADD_TRAIT_MISSING_MEAN:
        case res::ID_ADD_TRAIT_FACTORIZED:
        case res::ID_ADD_TRAIT_FROM_TEXT:
        case res::ID_ADD_TRAIT_FROM_TABLE:
        case res::ID_HAPLOTYPE_RECOVER:
        case res::ID_VC_UNIVARIATE:
        case res::ID_VC_BIVARIATE:
        case res::ID_PRINCIPAL_PHENOTYPE:
        case res::ID_QUASI_UNIVARIATE:
        case res::ID_QUASI_BIVARIATE:
        case res::ID_SERIAL_ANALYSIS:
        // These are disabled outright in the Simulation view, whatever the facts.
        case res::ID_BI_CROSS_SECTIONAL: return false;
        // nullopt tells the caller the view has no rule of its own for this id.
        default: return std::nullopt;
    }
}

// Differs from the view's rule in places: View Statistics is always enabled here, New Stat Value
// also needs a model, Delete is covered, and Pedigrees Edit, Add Trait Sex and the joint type-1
// command are not.
std::optional<bool> SimTreeRule(uint32_t id, const SimDocFacts& f, const SimRuleContext& ctx) {
    switch (id) {
        case res::ID_VIEW_STATISTICS:
        case res::ID_TRAIT_MODEL:
        case res::ID_EXTERNAL_QTDT:
        case res::ID_EXTERNAL_FBAT:
        // These are enabled unconditionally while the tree has the focus.
        case res::ID_SERIAL_CANCEL: return true;
        case res::ID_SERIAL_RUN: return f.hasModels;
        case res::ID_NEW_LH_RATIO:
        case res::ID_CLEAR_ITERATIONS: return !f.busy;
        case res::ID_EDIT_DELETE:
        // Deleting and adding a statistic need at least one model and no busy run.
        case res::ID_NEW_STAT_VALUE: return f.hasModels && !f.busy;
        case res::ID_SEGREGATION_CONVENTIONAL:
        case res::ID_TDT:
        case res::ID_MARKER_SEGREGATION:
        // The view's rule, so that the menu reads the same whichever pane has the focus.
        case res::ID_EXTERNAL_INTERVAL_LINKAGE: return f.numericColumns >= 1 && !f.hasIterations;
        case res::ID_LINKAGE_MODEL_BASED:
        case res::ID_LINKAGE_JSL:
        case res::ID_LINKAGE_JSLD: return f.hasSegregationModel;
        // numericColumns >= 2 is the same test as the view's > 1.
        case res::ID_BIVARIATE: return f.numericColumns >= 2 && !f.hasIterations;
        case res::ID_MODEL_PARAMETERS:
        case res::ID_SIMUL_ANALOG:
        case res::ID_CORRELATIONS: return f.hasIterations;
        case res::ID_ADD_TRAIT_FORMULA:
        case res::ID_ADD_TRAIT_STANDARDIZED:
        case res::ID_ADD_TRAIT_BIVARIATE_SIM: return SimTraitRule(f);
        case res::ID_SERIAL_ANALYSIS: return false;
        // Only the joint distribution command is covered here; the view also blocks the joint
        // type-1 command during a run.
        case res::ID_NEW_JOINT_DISTRIBUTION: return !ctx.simulRunning;
        default: return std::nullopt;
    }
}

// kForwarded is a static array, so the pointer stays valid for the whole program.
SimForwardList SimTreeForwarded() { return {kForwarded, std::size(kForwarded)}; }

// A linear search over the 23 ids.
bool SimTreeForwards(uint32_t id) { return std::find(std::begin(kForwarded), std::end(kForwarded), id) != std::end(kForwarded); }

}  // namespace orv
