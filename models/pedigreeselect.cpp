/*
 * Builds the rows of the pedigree-selection list and writes the user's choice back. Rows reads
 * each pedigree's counts from the document and its mark from the work arrays' mask luk (and, in
 * one-trait modes, from the mask copy). Apply writes luk from the list's selection.
 */
#include "models/pedigreeselect.h"

#include <algorithm>
#include <cstdio>

#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

namespace {

std::string Format(const char* fmt, int32_t v) {
    char b[32];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}

}  // namespace

std::string CPedigreeSelection::Title() const {
    if (TwoTraits()) return "Pedigree Selection - Traits: " + trait1 + " / " + trait2;
    return "Pedigree Selection - Trait: " + trait1;
}

std::vector<std::string> CPedigreeSelection::Columns() const {
    if (TwoTraits()) return {"Pedigree", "Individuals", "Meas.Tr1", "Meas.Tr2", "Meas.1+2", "No.of Prob."};
    return {"Pedigree", "Individuals", "Meas.Tr1", "No.of Prob."};
}

int CPedigreeSelection::ColumnWidth(int clientWidth) const { return (clientWidth - 20) / (TwoTraits() ? 6 : 4); }

std::vector<CPedigreeSelection::Row> CPedigreeSelection::Rows() const {
    std::vector<Row> rows;
    if (doc == nullptr || work == nullptr) return rows;
    // Only pedigrees that both the work arrays and the sample list hold are listed: 12 pedigrees
    // in the arrays and 10 samples give 10 rows.
    const int32_t P = std::min<int32_t>(work->m_nPedigrees, static_cast<int32_t>(doc->sampleList.size()));
    for (int32_t i = 0; i < P; ++i) {
        const CObSample& s = *doc->sampleList[static_cast<size_t>(i)];
        Row r;
        r.pedigree = s.GetCode();
        r.individuals = Format(" %3d", s.GetMemberCount());
        const int32_t k = s.GetNumber() - 1;
        r.measured1 = Format("%3d", doc->CountMeasured(k, key1));
        if (TwoTraits()) {
            r.measured2 = Format("%3d", doc->CountMeasured(k, key2));
            r.measuredBoth = Format("%3d", doc->CountMeasured(k, key1, key2));
        }
        r.probands = std::string(12, ' ');
        const size_t u = static_cast<size_t>(i);
        const bool masked = u < work->luk.size() && work->luk[u] != 0;
        const bool copy = u < work->m_maskCopy.size() && work->m_maskCopy[u] != 0;
        // Two-trait modes show only the live mask; one-trait modes also show as selected the
        // pedigrees that the mask copy leaves out.
        r.selected = TwoTraits() ? masked : (masked || copy);
        rows.push_back(std::move(r));
    }
    return rows;
}

void CPedigreeSelection::Apply(const std::vector<bool>& selected) const {
    if (work == nullptr) return;
    const size_t P = static_cast<size_t>(std::max(work->m_nPedigrees, 0));
    // A short mask is padded with zeros, which take pedigrees in; a negative pedigree count writes
    // nothing.
    if (work->luk.size() < P) work->luk.resize(P, 0);
    for (size_t i = 0; i < P; ++i) {
        if (i < selected.size() && selected[i]) {
            work->luk[i] = 1;
        } else if (!(i < work->m_maskCopy.size() && work->m_maskCopy[i] != 0)) {
            work->luk[i] = 0;
        }
    }
}

}  // namespace orv
