/*
 * Stores and restores a document's results tables. Each Arch_tables object writes its header
 * fields and then its Arch_column variants as an object list. A variant is filled either by
 * SetModel from a dialog's ModelDescription or by LoadVariant. The variant's layout on load
 * depends on the archive's file version. In both directions it also depends on the analysis code
 * held in the settings words, so those words are read before any code-dependent part.
 * UpdateShownRows derives the display flags from the parameter rows. The free functions give typed
 * access to the document's list of plain objects.
 */
#include "results/archtables.h"

#include <algorithm>

namespace orv {

IMPLEMENT_SERIAL(Arch_column, CObject, 0)
IMPLEMENT_SERIAL(Arch_tables, CObject, 0)

namespace {

// Throws a badCount archive exception so that an impossible count aborts the load before any array
// is sized from it.
[[noreturn]] void Corrupt(const char* what) { throw CArchiveException(CArchiveException::badCount, what); }

// Largest N a variant may hold: one error per slot of the 60-slot set.
constexpr int32_t kMaxStdErrors = kSlots60;

// Size of a packed lower triangle including its diagonal, computed in size_t: 27 gives 378, 30
// gives 465 and 60 gives 1830.
size_t Triangle(int32_t n) { return static_cast<size_t>(n) * (static_cast<size_t>(n) + 1) / 2; }

// The eight reserved words of a row in their file order: words 7, 9, 6, 8, 10, 11, 12, 13.
constexpr std::array<int, 8> kReservedOrder = {1, 3, 0, 2, 4, 5, 6, 7};

// The settings words in their file order: 3, 2, 4, 5, 1, then 6 to 16 (0-based indices).
constexpr std::array<int, 16> kSettingsOrder = {2, 1, 3, 4, 0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

// ---- Arch_column

Arch_column::Arch_column() {
    // A position of -1 marks a row as unused; UpdateShownRows and InLinkageModel test for position
    // > -1.
    for (ParamDef& r : m_rows) r.position = -1;
}

// Eleven codes qualify; all others use the shorter layout with 50 rows and no 60-slot set.
bool Arch_column::Stores60(int32_t code) {
    switch (code) {
        case 1: case 3: case 4: case 5: case 8: case 9: case 11: case 14: case 15: case 17: case 18: return true;
        default: return false;
    }
}

// Stores60 codes other than 1, 3 and 4 qualify; for example, code 5 writes links and flags 30..59,
// while code 3 writes the 60-slot set but not that second half.
bool Arch_column::StoresSecondHalf(int32_t code) { return Stores60(code) && code != 1 && code != 3 && code != 4; }

double Arch_column::GetEstimate(int32_t i) const {
    // Bounded by both the vector and N, so a negative index or any i at or beyond N gives
    // kNoEstimate.
    if (i < 0 || static_cast<size_t>(i) >= m_stdErrors.size() || i >= m_nStdErrors) return kNoEstimate;
    return m_stdErrors[static_cast<size_t>(i)];
}

double Arch_column::GetErrorCorrelation(int32_t i) const {
    // The index is into the packed triangle, so element (r, c) with c <= r sits at Triangle(r) +
    // c; for example, (2, 1) is entry 3 + 1 = 4.
    if (m_nStdErrors <= 0 || i < 0 || static_cast<size_t>(i) >= m_correlations.size()) return kNoCorrelation;
    return m_correlations[static_cast<size_t>(i)];
}

// Each part is copied only when its pointer is non-null; an absent part leaves the variant's
// earlier contents, except the errors and the excluded list, which are always reset.
void Arch_column::SetModel(const ModelDescription& d) {
    m_strName = d.name;
    if (d.values != nullptr) {
        for (int i = 0; i < kSlots30; ++i) {
            const size_t s = static_cast<size_t>(i);
            m_values[s] = d.values[i];
            if (d.steps != nullptr) m_steps[s] = d.steps[i];
            if (d.upper != nullptr) m_upper[s] = d.upper[i];
            if (d.lower != nullptr) m_lower[s] = d.lower[i];
            if (d.marks != nullptr) m_marks[s] = d.marks[i];
            // Links and estimate flags are copied for i and i + 30, so both halves are filled even
            // without a 60-slot set.
            if (d.links != nullptr) m_links[s] = d.links[i], m_links[s + 30] = d.links[i + 30];
            if (d.estimate != nullptr) m_estimate[s] = d.estimate[i], m_estimate[s + 30] = d.estimate[i + 30];
            if (d.estimateCopy != nullptr) m_estimateInit[s] = d.estimateCopy[i];
        }
    }
    m_nParams60 = d.nParams60;
    if (d.markerTable != nullptr) {
        // The marker table is a flat array of interleaved pairs: entry 2k goes to list 0 and 2k+1
        // to list 1. The marker list is copied only when the table is present.
        for (size_t k = 0; k < m_pairs.size(); ++k) m_pairs[k] = {d.markerTable[2 * k], d.markerTable[2 * k + 1]};
        if (d.markerList != nullptr) std::copy_n(d.markerList, m_words.size(), m_words.begin());
    }
    if (m_nParams60 > 0) {
        if (d.values60 != nullptr) std::copy_n(d.values60, kSlots60, m_values60.begin());
        // Links and estimate flags for all 60 slots are copied again here, but only when steps60
        // is supplied.
        if (d.steps60 != nullptr) {
            for (size_t i = 0; i < kSlots60; ++i) {
                m_steps60[i] = d.steps60[i];
                if (d.upper60 != nullptr) m_upper60[i] = d.upper60[i];
                if (d.lower60 != nullptr) m_lower60[i] = d.lower60[i];
                if (d.linkFlags != nullptr) m_flags60[i] = d.linkFlags[i];
                if (d.links != nullptr) m_links[i] = d.links[i];
                if (d.estimate != nullptr) m_estimate[i] = d.estimate[i];
            }
        }
    }
    // N is 0 unless the description supplies the errors and their correlations.
    if (d.nStdErrors > 0 && d.stdErrors != nullptr && d.correlations != nullptr) {
        m_nStdErrors = d.nStdErrors;
        m_stdErrors.assign(d.stdErrors, d.stdErrors + d.nStdErrors);
        // The correlations take Triangle(N) values from the description; for example, N = 4 reads
        // 10.
        m_correlations.assign(d.correlations, d.correlations + Triangle(d.nStdErrors));
    } else {
        m_nStdErrors = 0;
        m_stdErrors.clear();
        m_correlations.clear();
    }
    m_fLogLikelihood = d.lnL;
    if (d.settings != nullptr) m_settings = d.settings->words;
    if (d.covariates != nullptr) m_covariates = *d.covariates;
    m_excluded.clear();
    // Holds the index of each nonzero mask entry; for example, mask {0,1,0,1} gives {1,3}.
    if (d.mask != nullptr)
        for (int32_t p = 0; p < d.nPedigrees; ++p)
            if (d.mask[p] != 0) m_excluded.push_back(p);
    for (size_t i = 0; i < kParamRows; ++i) {
        ParamDef& r = m_rows[i];
        // Staged rows take precedence over plain rows. Plain rows carry no reserved words, so
        // those are zeroed. With neither, the row keeps its earlier values.
        if (d.staged != nullptr) {
            const ParamDef& s = d.staged[i];
            r.position = s.position;
            r.link = s.link;
            r.estimate = s.estimate;
            r.aux = s.aux;
            r.reserved = s.reserved;
            r.value = s.value;
            r.step = s.step;
            r.upper = s.upper;
            r.lower = s.lower;
            r.slot = s.slot;
        } else if (d.rows != nullptr) {
            const ParamRow& s = d.rows[i];
            r.position = s.position;
            r.link = s.link;
            r.estimate = s.estimate;
            r.aux = s.aux;
            r.reserved.fill(0);
            r.value = s.value;
            r.step = s.step;
            r.upper = s.upper;
            r.lower = s.lower;
            r.slot = s.slot;
        }
    }
}

void Arch_column::UpdateShownRows() {
    m_shown1.fill(0);
    m_shown2.fill(0);
    // Row 49 has no slot and maps to the first entry of the second set.
    if (m_rows[49].position > -1) m_shown2[0] = 1;
    const int32_t code = GetAnalysisCode();
    const bool vc = IsVarianceComponentCode(code);
    for (int i = 0; i <= 48; ++i) {
        const size_t slot = static_cast<size_t>(kSlotTable[static_cast<size_t>(i)]);
        if (m_rows[static_cast<size_t>(i)].position > -1) m_shown1[slot] = 1;
        // Rows 50..98 are flagged at index i for variance-component codes and at the slot
        // otherwise.
        if (m_rows[static_cast<size_t>(50 + i)].position > -1) m_shown2[vc ? static_cast<size_t>(i) : slot] = 1;
    }
    // Marker segregation never shows slot 29, and hides slots 27 and 28 unless its segregation
    // mode is positive.
    if (code == kCodeMarkerSegregation || code == kCodeMarkerSegregation7) {
        m_shown1[29] = 0;
        if (Settings().Segr().mode <= 0) m_shown1[27] = m_shown1[28] = 0;
    }
}

void Arch_column::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        StoreVariant(ar);
    else
        LoadVariant(ar);
}

// The order of writes must mirror LoadVariant exactly, because nothing in the stream marks where
// an element begins.
void Arch_column::StoreVariant(CArchive& ar) const {
    ar << m_strName;
    for (size_t i = 0; i < kSlots30; ++i)
        ar << m_values[i] << m_steps[i] << m_upper[i] << m_lower[i] << static_cast<uint8_t>(m_marks[i]) << m_links[i]
           << m_estimate[i] << m_estimateInit[i];
    // N is always written before the errors, which is the layout LoadVariant reads for file
    // version 7 on.
    ar << m_nStdErrors;
    if (m_nStdErrors > 0) {
        for (int32_t i = 0; i < m_nStdErrors; ++i) ar << m_stdErrors[static_cast<size_t>(i)];
        for (size_t i = 0; i < Triangle(m_nStdErrors); ++i) ar << m_correlations[i];
    }
    ar << m_fLogLikelihood;
    // The settings words go out in kSettingsOrder, so the first word written is index 2 (word 3).
    for (int w : kSettingsOrder) ar << m_settings[static_cast<size_t>(w)];
    ar << m_covariates.mean << m_covariates.variance << m_covariates.minimum << m_covariates.maximum
       << m_covariates.maleFraction;
    for (float f : m_covariates.freq) ar << f;
    for (const auto& g : m_covariates.centring) ar << g[0] << g[1];
    for (const auto& p : m_pairs) ar << p[0] << p[1];
    for (int32_t w : m_words) ar << w;
    // The code comes from settings words already written. The loader reads the same words before
    // deciding, so both sides choose the same optional parts.
    const int32_t code = GetAnalysisCode();
    if (Stores60(code)) {
        ar << m_nParams60;
        for (size_t i = 0; i < kSlots60; ++i)
            ar << m_values60[i] << m_steps60[i] << m_upper60[i] << m_lower60[i] << m_flags60[i];
    }
    if (StoresSecondHalf(code))
        for (size_t i = 30; i < kSlots60; ++i) ar << m_links[i] << m_estimate[i];
    const size_t rows = Stores60(code) ? kParamRows : kSegregationRows;
    for (size_t i = 0; i < rows; ++i) {
        const ParamDef& r = m_rows[i];
        ar << r.position << r.link << r.estimate << r.aux;
        // Reserved words go out in kReservedOrder, so reserved[1] is written first.
        for (int w : kReservedOrder) ar << r.reserved[static_cast<size_t>(w)];
        ar << r.value << r.step << r.upper << r.lower;
    }
    ar.WriteCount(static_cast<uint32_t>(m_excluded.size()));
    for (int32_t p : m_excluded) ar << p;
}

void Arch_column::LoadVariant(CArchive& ar) {
    const int32_t version = ar.GetFileVersion();
    ar >> m_strName;
    for (size_t i = 0; i < kSlots30; ++i) {
        uint8_t mark = 0;
        ar >> m_values[i] >> m_steps[i] >> m_upper[i] >> m_lower[i] >> mark >> m_links[i] >> m_estimate[i] >>
            m_estimateInit[i];
        // The mark travels as one byte and is widened back to char.
        m_marks[i] = static_cast<char>(mark);
    }
    if (version >= 7) {
        int32_t n = 0;
        ar >> n;
        // Rejects a count outside 0..60 before allocating, which caps the correlations at 1830.
        if (n < 0 || n > kMaxStdErrors) Corrupt("number of standard errors");
        m_nStdErrors = n;
        m_stdErrors.assign(static_cast<size_t>(n), 0.0);
        m_correlations.assign(Triangle(n), 0.0);
        if (n > 0) {
            // Each double is 8 bytes; for example, N = 2 needs (2 + 3) * 8 = 40 bytes to be
            // available.
            ar.EnsureAvailable((static_cast<size_t>(n) + Triangle(n)) * 8);
            for (double& e : m_stdErrors) ar >> e;
            for (double& c : m_correlations) ar >> c;
        }
    } else {
        // Older files keep 27 or 30 errors and 378 or 465 correlations; the rest stays 0.
        m_nStdErrors = 30;
        m_stdErrors.assign(30, 0.0);
        m_correlations.assign(Triangle(30), 0.0);
        const size_t errors = version <= 1 ? 27 : 30;
        const size_t correlations = version <= 2 ? Triangle(27) : Triangle(30);
        ar.EnsureAvailable((errors + correlations) * 8);
        for (size_t i = 0; i < errors; ++i) ar >> m_stdErrors[i];
        for (size_t i = 0; i < correlations; ++i) ar >> m_correlations[i];
    }
    ar >> m_fLogLikelihood;
    for (int w : kSettingsOrder) ar >> m_settings[static_cast<size_t>(w)];
    ar >> m_covariates.mean >> m_covariates.variance >> m_covariates.minimum >> m_covariates.maximum >>
        m_covariates.maleFraction;
    for (float& f : m_covariates.freq) ar >> f;
    for (auto& g : m_covariates.centring) ar >> g[0] >> g[1];
    for (auto& p : m_pairs) ar >> p[0] >> p[1];
    for (int32_t& w : m_words) ar >> w;
    // Decided from the settings just read, matching the choice made in StoreVariant.
    const int32_t code = GetAnalysisCode();
    if (Stores60(code)) {
        int32_t n = 0;
        ar >> n;
        // The count must lie in 0..60 before it is kept.
        if (n < 0 || n > kSlots60) Corrupt("parameter count of the 60-slot set");
        m_nParams60 = n;
        for (size_t i = 0; i < kSlots60; ++i)
            ar >> m_values60[i] >> m_steps60[i] >> m_upper60[i] >> m_lower60[i] >> m_flags60[i];
    }
    if (StoresSecondHalf(code))
        for (size_t i = 30; i < kSlots60; ++i) ar >> m_links[i] >> m_estimate[i];
    const size_t rows = Stores60(code) ? kParamRows : kSegregationRows;
    for (size_t i = 0; i < rows; ++i) {
        ParamDef& r = m_rows[i];
        ar >> r.position >> r.link >> r.estimate >> r.aux;
        for (int w : kReservedOrder) ar >> r.reserved[static_cast<size_t>(w)];
        ar >> r.value >> r.step >> r.upper >> r.lower;
    }
    const uint32_t excluded = ar.ReadCount(4);
    // The list is sized from the stored count and then filled in order.
    m_excluded.assign(excluded, 0);
    for (int32_t& p : m_excluded) ar >> p;
}

// ---- Arch_tables

Arch_tables::Arch_tables() = default;

// Codes 6, 7, 10, 13, 16 and any other unlisted value give "UNKNOWN".
std::string Arch_tables::TypeName(int32_t type) {
    switch (type) {
        case 0: return "SEGREGATION";
        case 1: return "LINKAGE MB";
        case 2: return "MARKER SEGR";
        case 3: return "TDT";
        case 4: return "MARKER LINK";
        case 5: return "BIVAR SEG";
        case 8: return "BI-CROSS-SECT SEG";
        case 9: return "VARIANCE COMP";
        case 11: return "BIVAR VAR COMP";
        case 12: return "INTERVAL LINK";
        case 14: return "VC PRINCIPAL PHENOTYPE";
        case 15: return "QUASI-VARIANCE COMP";
        case 17: return "BIVAR QVC";
        case 18: return "TRIANGLE MATRIX";
        default: return "UNKNOWN";
    }
}

void Arch_tables::SetTraitName(const std::string& name) {
    m_strTraitName = name;
    // The key changes only when the document finds the name; otherwise the previous key stays.
    if (m_pDoc != nullptr)
        if (const int32_t key = m_pDoc->FindTraitKey(name); key != -1) m_nTraitKey = key;
}

void Arch_tables::SetCovariateText(const std::string& text) {
    m_strCovariate = text;
    if (m_pDoc == nullptr) return;
    const size_t comma = text.find(',');
    // The key follows the text before the first comma, so "age,sex" looks up "age". A leading
    // comma makes the whole text the lookup name.
    const std::string first = comma != std::string::npos && comma > 0 ? text.substr(0, comma) : text;
    if (const int32_t key = m_pDoc->FindTraitKey(first); key != -1) m_nCovariateKey = key;
}

// Key 0 means no link. An empty name from the document leaves the stored name. A found name
// overwrites the stored one, which is why the getters are non-const.
std::string Arch_tables::Refreshed(int32_t key, std::string& stored) const {
    if (key != 0 && m_pDoc != nullptr) {
        std::string now = m_pDoc->GetTraitName(key);
        if (!now.empty()) stored = std::move(now);
    }
    return stored;
}

std::string Arch_tables::GetTraitName() { return Refreshed(m_nTraitKey, m_strTraitName); }
std::string Arch_tables::GetSecondColumnName() { return Refreshed(m_nSecondKey, m_strSecondName); }
std::string Arch_tables::GetSecondCovariateName() { return Refreshed(m_nSecondCovKey, m_strSecondCovName); }

std::string Arch_tables::GetCovariateName() {
    // The document's current name is returned even for a list, but the stored text is overwritten
    // only for a single covariate, so GetCovariateList still gives the whole list.
    if (m_nCovariateKey != 0 && m_pDoc != nullptr) {
        std::string now = m_pDoc->GetTraitName(m_nCovariateKey);
        if (!now.empty()) {
            // A list of several covariates keeps its stored text.
            if (m_strCovariate.find(',') == std::string::npos) m_strCovariate = now;
            return now;
        }
    }
    return m_strCovariate;
}

Arch_column* Arch_tables::AddColumn(const ModelDescription& d) {
    // The table owns the new variant; the returned pointer stays valid while the variant remains
    // in m_variants.
    m_variants.push_back(std::make_unique<Arch_column>());
    m_variants.back()->SetModel(d);
    return m_variants.back().get();
}

void Arch_tables::UpdateShownRows() {
    for (auto& v : m_variants) v->UpdateShownRows();
}

void Arch_tables::Serialize(CArchive& ar) {
    // Files before version 4 lack the second covariate name and key, which then keep their
    // defaults of "none" and 0; storing always writes them.
    const bool secondCovariate = ar.IsStoring() || ar.GetFileVersion() >= 4;
    if (ar.IsStoring()) {
        ar << m_strName << m_strTraitName << m_strCovariate << m_strSecondName << m_strSecondCovName << m_nMenuId
           << m_nTraitKey << m_nCovariateKey << m_nSecondKey << m_nType << m_nSecondCovKey;
        StoreObList(ar, m_variants);
        return;
    }
    // The read order mirrors the store order, skipping only the fields guarded by version.
    ar >> m_strName >> m_strTraitName >> m_strCovariate >> m_strSecondName;
    if (secondCovariate) ar >> m_strSecondCovName;
    ar >> m_nMenuId >> m_nTraitKey >> m_nCovariateKey >> m_nSecondKey >> m_nType;
    if (secondCovariate) ar >> m_nSecondCovKey;
    LoadObList(ar, m_variants);
}

// ---- The document's list

Arch_tables* TableAt(CVesku1Doc& doc, size_t position) {
    if (position >= doc.m_tables.size()) return nullptr;
    CObject* obj = doc.m_tables[position].get();
    // An out-of-range position, a null entry or an object of another class all give null.
    return obj != nullptr && obj->IsKindOf(RUNTIME_CLASS(Arch_tables)) ? static_cast<Arch_tables*>(obj) : nullptr;
}

size_t TableCount(const CVesku1Doc& doc) { return doc.m_tables.size(); }

Arch_tables* AppendTable(CVesku1Doc& doc, std::unique_ptr<Arch_tables> table) {
    Arch_tables* t = table.get();
    // The back-pointer is set before ownership moves to the document, whose list then keeps the
    // returned pointer alive.
    t->SetDocument(&doc);
    doc.m_tables.push_back(std::move(table));
    return t;
}

}  // namespace orv
