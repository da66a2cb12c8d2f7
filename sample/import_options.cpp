/*
 * Turns a document into the state of an import's options dialog and turns the dialog's answers
 * into import-session settings. The constructor collects the key traits once. Caption, HelpContext
 * and KeyChoices read that snapshot, and ChooseKey maps a list position back onto it.
 * ApplyImportOptions checks the chosen key trait again against the document, builds the key table
 * sorted by name, and writes the session only once every check has passed.
 */
#include "sample/import_options.h"

#include "sample/vesku1doc.h"

namespace orv {

namespace {

// Individuals with a code in the trait's text column.
int32_t CountCoded(const CVesku1Doc& doc, const TraitChar& t) {
    // A slot outside 0..kMaxTraitColumns-1, or a slot without a column array, counts as no coded
    // individual, so the column is never indexed out of bounds.
    if (t.m_nSlot < 0 || t.m_nSlot >= kMaxTraitColumns || !doc.ptextmas[static_cast<size_t>(t.m_nSlot)]) return 0;
    const int32_t* column = doc.ptextmas[static_cast<size_t>(t.m_nSlot)].get();
    int32_t n = 0;
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i)
        if (column[i] > 0) ++n;
    return n;
}

bool IsKeyTrait(const CVesku1Doc& doc, const TraitChar& t) {
    if (t.m_nType != TraitChar::kText || !t.Phenotypes) return false;
    const int32_t n = CountCoded(doc, t);
    // For example, 5 coded individuals and 5 codes make a key. n > 0 rejects an empty code list,
    // and distinct names are checked later, in ApplyImportOptions.
    return n > 0 && n == static_cast<int32_t>(t.Phenotypes->m_codes.size());
}

}  // namespace

// m_keyTraits holds raw pointers taken from doc.traitList's elements and is filled only when the
// sample has individuals.
CTraitImportOptions::CTraitImportOptions(const CVesku1Doc& doc) : m_hasIndividuals(!doc.indList.empty()) {
    if (!m_hasIndividuals) return;
    for (const auto& t : doc.traitList)
        if (IsKeyTrait(doc, *t)) m_keyTraits.push_back(t.get());
}

std::string CTraitImportOptions::Caption() const { return m_hasIndividuals ? "Trait Import" : "Sample Import"; }

int32_t CTraitImportOptions::HelpContext() const { return m_hasIndividuals ? kHelpTraitImport : kHelpSampleImport; }

std::vector<std::string> CTraitImportOptions::KeyChoices() const {
    std::vector<std::string> out;
    if (!m_hasIndividuals) return out;
    out.push_back(kSampleKey);
    for (const TraitChar* t : m_keyTraits) out.push_back(t->m_strName);
    return out;
}

void CTraitImportOptions::ChooseKey(size_t index) {
    // Entry 0 of KeyChoices is the sample key, so entry k is m_keyTraits[k - 1]. For example,
    // index 2 picks the second key trait. Index 0, or any index past the list, gives nullptr,
    // which means the pedigree and individual codes.
    keyTrait = index >= 1 && index <= m_keyTraits.size() ? m_keyTraits[index - 1] : nullptr;
}

void CTraitImportOptions::SetProcessMarkerErrors(bool on) {
    processMarkerErrors = on ? 1 : 0;
    // With individuals the log box keeps its value.
    if (!on && !m_hasIndividuals) saveErrorLog = 0;
}

bool ApplyImportOptions(const CVesku1Doc& doc, CImportSession& session, const CTraitImportOptions& options) {
    std::vector<std::string> names;
    std::vector<int32_t> rows;
    if (options.keyTrait != nullptr) {
        const TraitChar& key = *options.keyTrait;
        // A trait that fails here returns false before the session or the tables are touched.
        if (!IsKeyTrait(doc, key)) return false;
        const int32_t* column = doc.ptextmas[static_cast<size_t>(key.m_nSlot)].get();
        for (int32_t i = 0; i < doc.m_nIndividuals; ++i) {
            if (column[i] <= 0) continue;
            names.push_back(key.Phenotypes->GetName(column[i]));
            rows.push_back(i);
        }
        // Insertion sort by bytes: equal names keep their order.
        for (size_t k = 1; k < names.size(); ++k)
            for (size_t j = k; j > 0 && names[j] < names[j - 1]; --j) {
                // Rows swap along with names, so each row index stays paired with its individual's
                // name.
                std::swap(names[j], names[j - 1]);
                std::swap(rows[j], rows[j - 1]);
            }
        // A name held by two individuals would relate a row to either of them: no key.
        for (size_t k = 1; k < names.size(); ++k)
            if (names[k] == names[k - 1]) return false;
    }
    // Reached only after every check has passed, so a false result leaves the session unchanged.
    session.firstVisibleColumn = 1;
    session.errorLog = options.saveErrorLog;
    // 0 means off; otherwise 1 deletes the whole family and 2 deletes the conflicting individuals
    // (deletionChoice 0 or 1, plus 1).
    session.markerErrors = options.processMarkerErrors ? 1 + options.deletionChoice : 0;
    // keyMode is the number of key names: 0 without a key trait, and positive with one, because
    // IsKeyTrait requires at least one coded individual.
    session.keyMode = static_cast<int32_t>(names.size());
    session.keyTrait = options.keyTrait;
    session.keyNames = std::move(names);
    session.keyRows = std::move(rows);
    return true;
}

}  // namespace orv
