// The results tables of a Sample document: a table (Arch_tables) holds the saved variants
// (Arch_column) of one analysis type and one trait, each variant a complete record of one
// maximisation. The document owns its tables and stores them in the .smp file; the
// serial-analysis records embed one Arch_column each as their stored model.
//
// File elements (little-endian, archive encodings for texts and counts):
//   table:   name, trait name, covariate text, second column name, second covariate name
//            (version 4 on), menu id (uint32), trait key, covariate key, second column key,
//            analysis type, second covariate key (version 4 on), the variants (object list)
//   variant: name; 30 slot records (value, step, upper, lower, mark byte, link i, estimate
//            flag i, initial estimate flag i); N (version 7 on); N errors and N(N+1)/2
//            correlations; log-likelihood (float); the sixteen settings words (3, 2, 4, 5,
//            1, 6..16); the covariate block (mean, variance, minimum, maximum, male
//            fraction, 100 frequencies, 6 centring values); 50 pairs; 100 words; for some
//            codes the 60-slot set and links/flags 30..59; 50 or 107 parameter rows; the
//            excluded pedigrees (count, ints).
// Before version 7 the variant holds no N: such files carry 27 (versions 0-1) or 30
// errors and 378 (versions 0-2) or 465 correlations, read into arrays of 30 and 465.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/archive.h"
#include "library/interface/vesku_dll.h"
#include "optim/records.h"
#include "sample/vesku1doc.h"

namespace orv {

// One saved model variant.
class Arch_column : public CObject {
    DECLARE_SERIAL(Arch_column)
public:
    Arch_column();

    // Absent standard errors and correlations read as these.
    static constexpr double kNoEstimate = -99999.0;
    static constexpr double kNoCorrelation = -9999.0;
    // Entries of the second display-flag set: one for each of rows 50 to 106.
    static constexpr int kShown2 = kParamRows - kSegregationRows;

    void Serialize(CArchive& ar) override;

    // Fills the variant from what a model dialog describes (absent parts are null).
    void SetModel(const ModelDescription& d);

    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetName() const { return m_strName; }

    // Standard error i; kNoEstimate when none is kept for i.
    double GetEstimate(int32_t i) const;
    // Entry i of the packed lower triangle of the correlations; kNoCorrelation when absent.
    double GetErrorCorrelation(int32_t i) const;
    float GetLogLikelihood() const { return m_fLogLikelihood; }
    int32_t GetAnalysisCode() const { return Settings().Code(); }
    // Copies the sixteen words; the caller's name text is left alone.
    void GetSettings(ModelSettings& settings) const { settings.words = m_settings; }
    // The sixteen words as a record of their own, to be read through its views by name
    // (keep the record while a view of it is used).
    ModelSettings Settings() const {
        ModelSettings s;
        s.words = m_settings;
        return s;
    }
    void GetCovariateSettings(::CovariateStats& block) const { block = m_covariates; }

    double GetValue(int32_t i) const { return m_values[static_cast<size_t>(i)]; }  // 0..29
    int32_t GetLink(int32_t i) const { return m_links[static_cast<size_t>(i)]; }   // 0..59
    int32_t GetEstimateFlag(int32_t i) const { return m_estimate[static_cast<size_t>(i)]; }
    void SetLink(int32_t i, int32_t v) { m_links[static_cast<size_t>(i)] = v; }
    void SetEstimateFlag(int32_t i, int32_t v) { m_estimate[static_cast<size_t>(i)] = v; }
    int32_t GetStdErrorCount() const { return m_nStdErrors; }

    // Recomputes the two display-flag sets from the parameter rows.
    void UpdateShownRows();
    // Whether linkage parameter s (slot s of the 60-slot set, row 50 + s) is a parameter of
    // the variant's linkage model: maximised (its flag 1) or held at its value (its row in
    // the model and fixed, whatever flag a file of an earlier version stored with it).
    bool InLinkageModel(int32_t s) const {
        if (s < 0 || s >= kSlots60) return false;
        if (m_flags60[static_cast<size_t>(s)] == 1) return true;
        const int32_t r = 50 + s;
        return r < kParamRows && IsHeldLinkageRow(m_rows[static_cast<size_t>(r)].position, m_rows[static_cast<size_t>(r)].link);
    }

    // Whether the file element of a variant of this analysis code holds the 60-slot set,
    // links and flags 30..59, and all 107 parameter rows.
    static bool Stores60(int32_t code);
    static bool StoresSecondHalf(int32_t code);

    // ---- Members (the re-run commands, the table window and the sample view read them)
    std::vector<int32_t> m_excluded;               // positions of the pedigrees left out
    std::array<ParamDef, kParamRows> m_rows{};     // the parameter rows of the run
    std::string m_strName;
    // The 30-slot set as saved.
    std::array<double, kSlots30> m_values{}, m_steps{}, m_upper{}, m_lower{};
    std::array<char, kSlots30> m_marks{};          // '*' fixed
    std::array<int32_t, kSlots60> m_links{};       // -1 none
    std::array<int32_t, kSlots60> m_estimate{};    // after the run
    std::array<int32_t, kSlots30> m_estimateInit{};  // as given to the run
    float m_fLogLikelihood = 0.0f;
    std::array<int32_t, 16> m_settings{};          // settings words 1..16 at 0..15
    ::CovariateStats m_covariates{};
    // N standard errors (entry i: optimiser slot i) and the N(N+1)/2 correlations, row by row
    // of the lower triangle, each row ending with its diagonal. Empty when N is 0.
    int32_t m_nStdErrors = 0;
    std::vector<double> m_stdErrors;
    std::vector<double> m_correlations;
    // The 60-slot set.
    std::array<double, kSlots60> m_values60{}, m_steps60{}, m_upper60{}, m_lower60{};
    std::array<int32_t, kSlots60> m_flags60{};
    int32_t m_nParams60 = 0;
    // Two allele lists of a marker-segregation or TDT model: list 0 in [k][0], list 1 in [k][1].
    std::array<std::array<int32_t, 2>, 50> m_pairs{};
    std::array<int32_t, 100> m_words{};
    // Display flags (not stored): slots of the first trait; the second block by row 50 + i.
    std::array<int32_t, kSlots30> m_shown1{};
    std::array<int32_t, kShown2> m_shown2{};

private:
    void StoreVariant(CArchive& ar) const;
    void LoadVariant(CArchive& ar);
};

// One results table: the variants of one analysis type, trait and covariates.
class Arch_tables : public CObject, public IDocumentElement {
    DECLARE_SERIAL(Arch_tables)
public:
    Arch_tables();

    void Serialize(CArchive& ar) override;
    void SetDocument(CVesku1Doc* doc) override { m_pDoc = doc; }
    CVesku1Doc* GetDocument() const { return m_pDoc; }

    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetName() const { return m_strName; }
    // Stores the name and, when the document knows a trait of that name, its key.
    void SetTraitName(const std::string& name);
    // Stores the text; the covariate key follows the first name of it when the document
    // knows that name.
    void SetCovariateText(const std::string& text);
    // Names refreshed from the document through the keys (a deleted trait leaves the
    // stored name).
    std::string GetTraitName();
    std::string GetCovariateName();
    std::string GetSecondColumnName();
    std::string GetSecondCovariateName();
    const std::string& GetCovariateList() const { return m_strCovariate; }
    std::string GetTypeName() const { return TypeName(m_nType); }
    static std::string TypeName(int32_t type);

    // Appends a new variant filled from the description; returns it.
    Arch_column* AddColumn(const ModelDescription& d);
    void UpdateShownRows();
    void SetMenuId(uint32_t id) { m_nMenuId = id; }

    // ---- Members
    CVesku1Doc* m_pDoc = nullptr;  // not owned, not stored
    int32_t m_nTraitKey = 0;
    int32_t m_nCovariateKey = 0;
    int32_t m_nSecondKey = 0;       // second trait, marker, or second covariate
    int32_t m_nSecondCovKey = 0;    // covariate of the second trait, or third covariate
    int32_t m_nType = 0;            // analysis type
    std::vector<std::unique_ptr<Arch_column>> m_variants;
    std::string m_strName;
    std::string m_strTraitName;
    std::string m_strCovariate;
    std::string m_strSecondName = "none";
    std::string m_strSecondCovName = "none";
    uint32_t m_nMenuId = 0;

private:
    // The stored name refreshed through key (see GetTraitName).
    std::string Refreshed(int32_t key, std::string& stored) const;
};

// The document's results tables as tables (the document keeps them as plain objects, as
// its layer cannot know the class). Null when position is out of range.
Arch_tables* TableAt(CVesku1Doc& doc, size_t position);
size_t TableCount(const CVesku1Doc& doc);
// Appends the table to the document's list (the document takes it) and returns it.
Arch_tables* AppendTable(CVesku1Doc& doc, std::unique_ptr<Arch_tables> table);

}  // namespace orv
