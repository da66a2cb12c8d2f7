// Formulas over the results of a serial analysis, as the result-expression editor shows
// them: the parameter entries it lists for a model (key and label), and the typeset terms of
// a formula text, where every "[model.k]" reference shows the symbol of the model's k-th
// recorded value. The serial graph labels its values through the same slot mapping.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "optim/records.h"

namespace orv {

class CComputeModel;

// Entries of the label tables (one per parameter number).
inline constexpr int32_t kSerialLabels = 300;

// The label of a model's recorded value whose optimiser slot is r: r itself, or for a
// negative r (values the run derives) nMap - r - 5 in an interval-linkage model (kind 12)
// and 59 - r in every other. -1 when that lies outside the label table.
int32_t SerialLabelIndex(int32_t r, const CComputeModel& model);

// An entry of the editor's two parameter lists.
struct ResultListEntry {
    std::string key;  // "0", "1", ...; "s0", "s1", ... in the analogue list
    ParamLabel label;
};

// The values list (keys "0" LH, then 1..nMap) and the analogues list ("s" keys, only for
// values whose label has an analogue channel) of the model, from its label table and
// channels (kSerialLabels entries each). A TDT model (kind 3) lists no log-likelihood.
void ResultListEntries(const CComputeModel& model, const ParamLabel* labels, const int32_t* channels,
                       std::vector<ResultListEntry>& values, std::vector<ResultListEntry>& analogues);

// The label table of a model (kSerialLabels entries); null when there is none.
using SerialLabelsOf = std::function<const ParamLabel*(const CComputeModel& model)>;

// The typeset terms of a formula text: plain text between the references, and for each
// "[M.k]" the plain "[M. " then the symbol of M's k-th value and a plain "]" ("LH]" for
// k = 0 or a non-number; "[M.s " for an analogue reference); test references ("[T]") stay
// plain. Model names are matched without regard to case. Any number of terms.
// How a caller reads the references: the editor's rules are the defaults; the serial
// graph's caption compares model names exactly, writes "[M." without a blank, knows no
// analogue references and shows no terms at all when a reference names no model.
struct FormulaTermRules {
    bool exactNames = false;
    bool blankAfterPoint = true;
    bool analogues = true;
    bool unknownModelClearsAll = false;
};
std::vector<ParamLabel> BuildFormulaTerms(const std::string& text, const std::vector<const CComputeModel*>& models,
                                          const SerialLabelsOf& labelsOf, const FormulaTermRules& rules = {});

}  // namespace orv
