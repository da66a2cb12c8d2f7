/*
 * Builds the result-expression editor's two parameter lists for a model and splits a formula text
 * into typeset terms, replacing each "[model.k]" reference with the label of that model's k-th
 * recorded value. Both paths map a model's paramMap slot to a label-table row through
 * SerialLabelIndex. Labels are rebuilt through Copy, which carries the drawing fields and leaves
 * the rest default.
 */
#include "simul/resultterms.h"

#include <cctype>
#include <cstdlib>

#include "serial/analysismodels.h"

namespace orv {

namespace {

ParamLabel Plain(std::string text) {
    ParamLabel p;
    p.text = std::move(text);
    return p;
}

// The label's drawing fields (not its mark).
ParamLabel Copy(const ParamLabel& l) {
    ParamLabel p;
    p.kind = l.kind;
    p.text = l.text;
    p.subscript = l.subscript;
    p.superscript = l.superscript;
    return p;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

int32_t SerialLabelIndex(int32_t r, const CComputeModel& model) {
    // Worked example: with r = -1, a kind-12 model with nMap 8 gives 8 + 1 - 5 = 4, and any other
    // kind gives 59 + 1 = 60.
    if (r < 0) r = model.kind == 12 ? model.nMap - r - 5 : 59 - r;
    return r >= 0 && r < kSerialLabels ? r : -1;
}

void ResultListEntries(const CComputeModel& model, const ParamLabel* labels, const int32_t* channels,
                       std::vector<ResultListEntry>& values, std::vector<ResultListEntry>& analogues) {
    values.clear();
    analogues.clear();
    if (model.kind != 3) {
        values.push_back({"0", Plain("LH")});
        analogues.push_back({"s0", Plain("LH")});
    }
    // Keys count from 1 because key "0" is the log-likelihood. A value without a label row still
    // gets an entry with an empty label, so keys stay aligned with the value numbers.
    const int32_t n = std::min(model.nMap, CComputeModel::kMaxValues);
    for (int32_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i + 1);
        const int32_t r = SerialLabelIndex(model.paramMap[i], model);
        const ParamLabel label = r >= 0 && labels != nullptr ? Copy(labels[r]) : ParamLabel{};
        values.push_back({k, label});
        if (r >= 0 && channels != nullptr && channels[r] >= 0) analogues.push_back({"s" + k, label});
    }
}

std::vector<ParamLabel> BuildFormulaTerms(const std::string& text, const std::vector<const CComputeModel*>& models,
                                          const SerialLabelsOf& labelsOf, const FormulaTermRules& rules) {
    std::vector<ParamLabel> terms;
    // Without any "[" the whole text is a single plain term.
    if (text.find('[') == std::string::npos) {
        terms.push_back(Plain(text));
        return terms;
    }
    std::string R = text;
    for (;;) {
        const size_t h = R.find('[');
        if (h == std::string::npos) break;
        terms.push_back(Plain(R.substr(0, h)));
        R = R.substr(h);
        const size_t c = R.find(']');
        const size_t d = R.find('.');
        // A "[" with no point after it ends the scan, and the rest, bracket included, becomes the
        // final plain term.
        if (d == std::string::npos) break;
        // A point before the closing bracket, or with no closing bracket at all, marks a model
        // reference. Otherwise the bracketed part is a test reference and stays plain.
        if (d < c) {
            // A model reference: "[" M "." P "]".
            const std::string M = R.substr(1, d - 1);
            std::string P = c == std::string::npos ? R.substr(d + 1) : R.substr(d + 1, c - d - 1);
            size_t a = 0;
            if (rules.analogues && !P.empty() && (P[0] == 'S' || P[0] == 's')) {
                a = 1;
                P = P.substr(1);
            }
            // A non-numeric P parses as 0, so k is -1 and the term is "LH]". For "[m.s3]" under
            // the defaults, the prefix "[m.s " is appended, P is "3" and k is 2.
            const long k = std::atol(P.c_str()) - 1;
            terms.back().text += R.substr(0, d + a + 1) + (rules.blankAfterPoint ? " " : "");
            if (k == -1) {
                terms.push_back(Plain("LH]"));
            } else {
                const CComputeModel* model = nullptr;
                for (const CComputeModel* m : models)
                    if (m != nullptr && (rules.exactNames ? m->GetName() == M : SameNoCase(m->GetName(), M))) {
                        model = m;
                        break;
                    }
                // With this rule an unknown model name yields no terms at all.
                if (model == nullptr && rules.unknownModelClearsAll) return {};
                const ParamLabel* labels = model != nullptr && labelsOf ? labelsOf(*model) : nullptr;
                int32_t e = -1;
                if (model != nullptr && k >= 0 && k < std::min(model->nMap, CComputeModel::kMaxValues))
                    e = SerialLabelIndex(model->paramMap[k], *model);
                // A value the model does not record shows as its number.
                terms.push_back(labels != nullptr && e >= 0 ? Copy(labels[e]) : Plain(P));
                terms.push_back(Plain("]"));
            }
            R = c == std::string::npos ? std::string() : R.substr(c + 1);
        } else {
            terms.push_back(Plain(R.substr(0, c + 1)));
            R = R.substr(c + 1);
        }
        // Text after the last "]" is emitted unchanged as the closing plain term.
        if (R.find(']') == std::string::npos) break;
    }
    terms.push_back(Plain(R));
    return terms;
}

}  // namespace orv
