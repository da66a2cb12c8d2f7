/*
 * Decides which table commands apply to a chosen table and variant, and prepares what they need.
 * That covers the standard-error re-run type, the pie diagram's fields, the refusal texts for
 * deleted traits and the staging of a saved variant for a new run. CommandEnabled first checks
 * that the table is still one of the document's tables, so the per-command tests never see a table
 * that has left the document. StageLinkage calls StageVariant and then rewrites the staged rows.
 */
#include "results/tablecommands.h"

#include <algorithm>
#include <cstdio>

#include "archive/formatnumber.h"
#include "sample/workarrays.h"

namespace orv {

// Relies on the enum order: every command declared from Segregation on counts as a re-run.
bool IsRerun(TableCommand c) { return c >= TableCommand::Segregation; }

bool TraitPresent(CVesku1Doc& doc, Arch_tables& table) { return doc.FindTraitKey(table.GetTraitName()) != -1; }

bool CovariatePresent(CVesku1Doc& doc, Arch_tables& table) {
    const std::string cov = table.GetCovariateName();
    // A table saved without a covariate stores "none", which counts as present.
    return cov == "none" || doc.FindTraitKey(cov) != -1;
}

bool HasStandardErrors(const Arch_column& v) {
    // A variant counts as having standard errors when any of its first kSlots30 estimates is
    // positive.
    for (int i = 0; i < kSlots30; ++i)
        if (v.GetEstimate(i) > 0.0) return true;
    return false;
}

bool HasTable(const CVesku1Doc& doc, const Arch_tables* table) {
    if (table == nullptr) return false;
    // Compared by address only, without dereferencing table.
    for (const auto& t : doc.m_tables)
        if (t.get() == static_cast<const CObject*>(table)) return true;
    return false;
}

int VariantPosition(const Arch_tables& table, const Arch_column* v) {
    for (size_t i = 0; i < table.m_variants.size(); ++i)
        if (table.m_variants[i].get() == v) return static_cast<int>(i);
    return -1;
}

// On false, rerun is left unchanged.
bool ErrorFunctionRerun(int32_t type, TableCommand& rerun) {
    switch (type) {
        case 0: case 2: case 7: rerun = TableCommand::Segregation; return true;
        case 9: rerun = TableCommand::VcUnivariate; return true;
        case 15: rerun = TableCommand::QuasiUnivariate; return true;
        default: return false;
    }
}

int32_t ErrorRunType(int32_t type) {
    if (type == 0) return 4;             // segregation with standard errors
    if (type == 2 || type == 7) return 16;  // marker segregation with standard errors
    return 10;                           // variance components with standard errors
}

bool CommandEnabled(TableCommand c, const TableCommandState& s) {
    if (s.doc == nullptr || s.table == nullptr || !HasTable(*s.doc, s.table)) return false;
    CVesku1Doc& doc = *s.doc;
    Arch_tables& t = *s.table;
    const int32_t type = t.m_nType;
    // selected is true only for an index inside the variant list, so the indexing with s.selected
    // below stays in range.
    const bool selected = s.selected >= 0 && s.selected < static_cast<int>(t.m_variants.size());
    auto present = [&] { return TraitPresent(doc, t) && CovariatePresent(doc, t); };
    switch (c) {
        case TableCommand::ExportExcel: return true;
        case TableCommand::ErrorFunction: {
            TableCommand rerun;
            if (s.errorCorrelation || !selected || !ErrorFunctionRerun(type, rerun) || !present()) return false;
            // A variant whose log-likelihood formats to " 0 " is refused.
            return FormatNumber(t.m_variants[static_cast<size_t>(s.selected)]->GetLogLikelihood()) != " 0 ";
        }
        case TableCommand::DeleteColumn:
            return !s.errorCorrelation && selected && type != 11 && type != 14 && type != 17;
        case TableCommand::ErrorsCorelation:
            // How the runs of types 17 and 18 pack their correlations is not known.
            return !s.errorCorrelation && selected && s.selectedHasErrors && type != 17 && type != 18;
        // The diagram needs no selected variant, only a table of type 14.
        case TableCommand::Diagram: return type == 14;
        case TableCommand::Segregation:
        case TableCommand::Bivariate: return type == 0 && selected && present();
        case TableCommand::MarkerSegregation: return type == 2 && selected && present();
        case TableCommand::ModelBased:
        case TableCommand::Jsl:
        case TableCommand::Jsld: return doc.m_nTextColumns > 0 && type == 0 && selected && present();
        case TableCommand::VcUnivariate:
        case TableCommand::VcBivariate: return type == 9 && selected && present();
        case TableCommand::QuasiUnivariate:
        case TableCommand::QuasiBivariate: return type == 15 && selected && present();
    }
    return false;
}

bool DeleteVariant(CVesku1Doc& doc, Arch_tables& table, const Arch_column* v) {
    auto& list = table.m_variants;
    auto it = std::find_if(list.begin(), list.end(), [v](const auto& p) { return p.get() == v; });
    // The document is marked modified even when v was not in the list.
    if (it != list.end()) list.erase(it);
    doc.SetModifiedFlag();
    if (!list.empty()) return false;
    auto& tables = doc.m_tables;
    auto t = std::find_if(tables.begin(), tables.end(),
                          [&](const auto& p) { return p.get() == static_cast<CObject*>(&table); });
    // After a true result the table has been freed, so the caller must not use table again.
    if (t != tables.end()) tables.erase(t);  // frees the table
    return true;
}

namespace {

std::string ShareLabel(double share) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4.1f%c", share * 100.0, '%');
    std::string s = buf;
    // Leading padding is dropped: a share of 0.05 prints " 5.0%" and returns "5.0%".
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

}  // namespace

bool BuildDiagramFields(const Arch_tables& table, const std::string& title, DiagramFields& f) {
    f = DiagramFields{};
    if (table.m_variants.empty()) return false;
    const Arch_column& first = *table.m_variants.front();
    const ModelSettings settings = first.Settings();
    // The first m variants are read as per-trait models and variant m as the joint one, so m+1
    // variants are required. A negative trait count counts as none.
    const int32_t m = std::max(settings.Vc().traitRows, 0);
    int32_t k = settings.Vc().covariates;  // the maximised component
    // A setting of -1 is read as component 3.
    if (k == -1) k = 3;
    if (static_cast<int32_t>(table.m_variants.size()) < m + 1) return false;
    // The slot index is clamped into the 60 values even when the setting is out of range.
    const size_t kk = static_cast<size_t>(std::clamp(k, 0, kSlots60 - 1));
    f.title = title;
    f.component = k;
    f.traits = m;
    for (int32_t j = 0; j < m; ++j) {
        const Arch_column& v = *table.m_variants[static_cast<size_t>(j)];
        const double share = v.m_values60[kk];
        f.names.push_back(v.GetName());
        f.shares.push_back(share);
        // Angles are truncated to whole degrees: a share of 0.257 gives 92.
        f.angles.push_back(static_cast<int32_t>(360.0 * share));
        f.shareLabels.push_back(ShareLabel(share));
    }
    const Arch_column& all = *table.m_variants[static_cast<size_t>(m)];
    f.total = all.m_values60[kk];
    f.totalAngle = static_cast<int32_t>(360.0 * f.total);
    f.totalLabel = ShareLabel(f.total);
    // The joint variant's slots from 10 on hold one coefficient per trait; the loop stops at the
    // end of the 60 slots.
    for (int32_t j = 0; j < m && 10 + j < kSlots60; ++j) {
        const double c = all.m_values60[static_cast<size_t>(10 + j)];
        char buf[64];
        std::snprintf(buf, sizeof buf, " %6.3f ", c);
        f.coefficients.push_back(c);
        f.coefficientTexts.push_back(buf);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Re-runs

std::string RerunRefusal(CVesku1Doc& doc, Arch_tables& table) {
    const std::string trait = table.GetTraitName();
    // An empty result means the re-run may go ahead. The trait is checked before the covariate.
    if (doc.FindTraitKey(trait) == -1) return "Trait <" + trait + ">is deleted !";
    const std::string cov = table.GetCovariateName();
    if (cov != "none" && doc.FindTraitKey(cov) == -1) return "Trait <" + cov + ">is deleted !";
    return std::string();
}

std::string CovariateListRefusal(CVesku1Doc& doc, Arch_tables& table, const Arch_column& v) {
    const ModelSettings settings = v.Settings();
    const int32_t several = settings.Vc().severalCovariates, count = settings.Vc().covariates;
    // Only a variant with several covariates and a count above one is checked.
    if (!(several > 0 && count > 1)) return std::string();
    // At most the second to fifth covariates are checked: a count of 3 checks numbers 2 and 3.
    const int32_t further = std::min(count - 1, 4);
    for (int32_t i = 0; i < further; ++i) {
        const int32_t key = settings.Vc().CovariateKey(1 + i);  // the second to the fifth
        // A key whose name is empty counts as deleted, and the first such key ends the check.
        if (!doc.GetTraitName(key).empty()) continue;
        // The number goes through the format; the stored text is appended as it is.
        char head[96];
        std::snprintf(head, sizeof head, "The Covariate number %i from yhe list<", static_cast<int>(i + 2));
        return head + table.GetCovariateList() + ">is deleted !";
    }
    return std::string();
}

void StageVariantRows(const Arch_column& v, CModelStaging& staging) {
    // Only the first 49 parameter rows are staged.
    for (size_t r = 0; r < 49; ++r) {
        const ParamDef& from = v.m_rows[r];
        ParamDef& to = staging.params[r];
        CopyRowPlaceAndNumbers(from, to);
        to.aux = from.aux;
        to.reserved = from.reserved;
    }
}

void RestorePedigreeSelection(CVesku1Doc& doc, const Arch_column& v) {
    CWorkArrays* wa = doc.Work_Array.get();
    if (wa == nullptr) return;
    // The mask is reset first; then each pedigree the variant excluded is set to 1 in both luk and
    // the mask copy.
    wa->InitPedigreeMask(doc);
    // Bounded by the shorter array so that both writes stay in range.
    const int32_t pedigrees = static_cast<int32_t>(std::min(wa->luk.size(), wa->m_maskCopy.size()));
    for (int32_t p : v.m_excluded) {
        if (p < 0 || p >= pedigrees) continue;  // not a pedigree of this sample
        wa->luk[static_cast<size_t>(p)] = 1;
        wa->m_maskCopy[static_cast<size_t>(p)] = 1;
    }
}

void StageVariant(CVesku1Doc& doc, Arch_tables& table, const Arch_column& v, CModelStaging& staging) {
    staging.variantLoaded = 1;
    staging.traitName = table.GetTraitName();
    staging.covariateName = table.GetCovariateName();
    v.GetSettings(staging.settings);
    StageVariantRows(v, staging);
    RestorePedigreeSelection(doc, v);
}

std::string StageLinkage(CVesku1Doc& doc, Arch_tables& table, const Arch_column& v, int variant,
                         CModelStaging& staging) {
    // A variant whose transmission setting is not 0 is refused before anything is staged.
    if (v.Settings().Segr().transmission != 0) return kMsgNotMendelian;
    StageVariant(doc, table, v, staging);
    if (variant > 0) staging.settings.Linkage().genotypes = variant + 1;  // JSL 2, JSLD 3
    if (doc.Work_Array != nullptr) v.GetCovariateSettings(doc.Work_Array->m_covariateStats);
    // Runs after StageVariant because it reads the staged rows. Each row's default becomes its
    // staged value, and for a variant above 0 its step becomes a tenth of its range, so bounds 0
    // and 1 give 0.1.
    for (size_t r = 0; r < 49; ++r) {
        ParamDef& d = staging.params[r];
        d.defValue = d.value;
        d.defStep = variant > 0 ? (d.upper - d.lower) / 10.0 : d.step;
        d.slot = kSlotTable[r];
    }
    return std::string();
}

}  // namespace orv
