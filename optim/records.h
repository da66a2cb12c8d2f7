// The records every model window describes its model with: the model settings (a name and
// sixteen words), the parameter table of 107 rows with their drawn labels, the sample
// view's staging rows, and the table that maps the segregation rows to optimiser slots.
// The row numbering is fixed and shared by the panel, the optimiser and the archive:
// rows 0-49 belong to the segregation family, rows 50-106 to the variance-component family
// and to the linkage and test dialogs' own parameters.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/core/dc.h"
#include "framework/core/missing.h"
#include "library/interface/vesku_dll.h"

namespace orv {

inline constexpr int kParamRows = 107;
inline constexpr int kSegregationRows = 50;  // rows 0-49
inline constexpr int kSlots30 = 30;
inline constexpr int kSlots60 = 60;
// The step of a held row; shown as an empty cell.
inline constexpr double kHeldStep = kMissingDouble;

// Analysis codes (settings word 9).
enum AnalysisCode : int32_t {
    kCodeSegregation = 0,
    kCodeLinkage = 1,
    kCodeMarkerSegregation = 2,
    kCodeTdt = 3,
    kCodeTwoMarkers = 4,
    kCodeBivariate = 5,
    kCodeTwoLocus = 6,
    kCodeMarkerSegregation7 = 7,
    kCodeBiCross = 8,
    kCodeVarComp = 9,
    kCodeVCBivariate = 11,
    kCodeIntervalLinkage = 12,
    kCodePrincipal = 14,
    kCodeQuasiVC = 15,
    kCodeQuasiVCBivariate = 17,
    kCodeTriangle = 18,
};

// ---- The settings words by name: one view for each analysis family, so that no code reads
// a word by its number. A view refers to the words of the record it was taken from (a
// const record gives read-only words). Word 9, the analysis code, is read through Code().
template <class Word>
struct SegrWordsOf {  // the segregation family (analysis codes 0, 2, 5-8)
    Word& covariate;         // 1: the covariate trait's key; 0 none
    Word& ascertainment;     // 2: 0 "None", 1 "AMF", 2 "Pi - Model", 3-6 the AMF variants
    Word& genotypes;         // 3: 0 "Hardy-Weinberg", 1 "Arbitrary" (2: the two-locus model)
    Word& assortative;       // 4: assortative mating, 0/1
    Word& sexEffect;         // 5: sex effect on genotypic values, 0/1
    Word& maleDependence;    // 6: covariate dependence of males (of both sexes without 5)
    Word& femaleDependence;  // 7: covariate dependence of females
    Word& transmission;      // 8: 0 Mendelian, -1 Equal, 1 Arbitrary, 2 *Arbitrary, 3 *Equal
    Word& markerKey;         // 10: the marker of a marker segregation; 0 otherwise
    Word& alleleCount;       // 11: its number of alleles
    Word& mode;              // 13: prediction mode (2 genotypes); marker segregation 7: the
                             //     transmission rows
    Word& secondTrait;       // 15: bivariate (5) and bivariate cross (8): the second trait's key
    Word& secondCovariate;   // 16: their second trait's covariate key, 0 none
};
template <class Word>
struct LinkageWordsOf {  // model-based linkage (1) and the linkage of two markers (4)
    Word& genotypes;          // 3: trait genotypic distribution; 3 and 4 gene interaction
    Word& sexEffect;          // 5: sex effect on genotypic values
    Word& markerKey;          // 10: the marker's key
    Word& alleleCount;        // 11: alleles of the (first) marker
    Word& sexRecombination;   // 12: sex effect on recombination, 0/1
    Word& haplotypes;         // 13: linkage: 0 the 57-parameter haplotype model; two markers:
                              //     alleles of the second marker
    Word& disequilibrium;     // 14: 1 the disequilibrium rows (the larger parameter count)
    Word& secondMarker;       // 15: two markers: the second marker's number
};
template <class Word>
struct TdtWordsOf {  // the transmission disequilibrium test (3)
    Word& sampling;      // 3: 0 "Random", 1 "Extreme", 2 "Mean"
    Word& transmission;  // 8: 0
    Word& qtdt;          // 13: 1 the QTDT run
    Word& fbat;          // 14: 1 the FBAT run
};
template <class Word>
struct VcWordsOf {  // variance components (9, 11, 14, 15, 17, 18)
    Word& severalCovariates;  // 1: 0 one covariate, 1 several
    Word& maleDependence;     // 6: covariate dependence of males (or of both sexes)
    Word& femaleDependence;   // 7: covariate dependence of females
    Word& sampleUnit;         // 8: the sample unit
    Word& traitRows;          // 10: principal phenotype: its trait rows; triangle: 3 the larger model
    Word& measuredOnly;       // 10: one trait: 0 the sample of measured members only, -1 all
    Word& totalVariance;      // 11: 0 "Equal", 1 "Addit. Effects"
    Word& sexEffect;          // 12: two sex-specific mean rows
    Word& twins;              // 13: the twins trait
    Word& covariates;         // 14: the covariate count; principal phenotype: the maximised
                              //     component (3 plus its index)
    Word& traitKey;           // 15: the trait's key
    Word& covariateKey;       // 16: the covariate's key (several: the first); triangle: the second trait
    Word& covariateKey2;      // 2: several covariates: the second; triangle: the third trait
    Word& covariateKey3;      // 3: several covariates: the third
    Word& covariateKey4;      // 4: several covariates: the fourth
    Word& covariateKey5;      // 5: several covariates: the fifth
    // The i-th covariate's key of several (0 the first).
    Word& CovariateKey(int i) {
        Word* keys[5] = {&covariateKey, &covariateKey2, &covariateKey3, &covariateKey4, &covariateKey5};
        return *keys[i];
    }
};
template <class Word>
struct BivarWordsOf {  // the second trait of the bivariate segregation (5) and bivariate cross (8)
    Word& secondSource;       // 10: a serial bivariate model: the second trait's initial-value source
    Word& assortative2;       // 11: assortative mating of the second trait
    Word& sexEffect2;         // 12: its sex effect
    Word& maleDependence2;    // 13: its covariate dependence of males
    Word& femaleDependence2;  // 14: its covariate dependence of females
    Word& secondTrait;        // 15: the second trait's key
    Word& secondCovariate;    // 16: its covariate's key, 0 none
};
template <class Word>
struct IntervalWordsOf {  // interval linkage (12)
    Word& traits;          // 1: number of selected traits (1 or 2)
    Word& fraction;        // 3: recombination fraction x 10^8
    Word& markers;         // 8: number of selected markers
    Word& marker1;         // 10: key of the first marker
    Word& marker2;         // 11: key of the second marker
    Word& equalVariances;  // 13: 1 the QTL genotype variances equal, 0 free
    Word& trait1;          // 15: key of the first trait
    Word& trait2;          // 16: key of the second trait
};
using SegrWords = SegrWordsOf<int32_t>;
using LinkageWords = LinkageWordsOf<int32_t>;
using TdtWords = TdtWordsOf<int32_t>;
using VcWords = VcWordsOf<int32_t>;
using ConstSegrWords = SegrWordsOf<const int32_t>;
using ConstLinkageWords = LinkageWordsOf<const int32_t>;
using ConstTdtWords = TdtWordsOf<const int32_t>;
using ConstVcWords = VcWordsOf<const int32_t>;
using BivarWords = BivarWordsOf<int32_t>;
using ConstBivarWords = BivarWordsOf<const int32_t>;
using IntervalWords = IntervalWordsOf<int32_t>;
using ConstIntervalWords = IntervalWordsOf<const int32_t>;

// The model's name and its sixteen settings words. Words are numbered from 1 as the
// analyses name them; code reads them through the views of its family (Segr(), Linkage(),
// Tdt(), Vc(), Bivar(), Interval()) and the code through Code()/SetCode(); W(n) is for the
// records that store or hand on all sixteen. Every dialog sets all sixteen to -1 and then
// its analysis code before use.
struct ModelSettings {
private:
    // The views over a record, const or not (W is the word type: int32_t or const int32_t).
    template <class Self>
    static auto SegrOf(Self& s) {
        using W = std::remove_reference_t<decltype(s.W(1))>;
        return SegrWordsOf<W>{s.W(1), s.W(2), s.W(3),  s.W(4),  s.W(5),  s.W(6),  s.W(7),
                              s.W(8), s.W(10), s.W(11), s.W(13), s.W(15), s.W(16)};
    }
    template <class Self>
    static auto LinkageOf(Self& s) {
        using W = std::remove_reference_t<decltype(s.W(1))>;
        return LinkageWordsOf<W>{s.W(3), s.W(5), s.W(10), s.W(11), s.W(12), s.W(13), s.W(14), s.W(15)};
    }
    template <class Self>
    static auto TdtOf(Self& s) {
        using W = std::remove_reference_t<decltype(s.W(1))>;
        return TdtWordsOf<W>{s.W(3), s.W(8), s.W(13), s.W(14)};
    }
    template <class Self>
    static auto VcOf(Self& s) {
        using W = std::remove_reference_t<decltype(s.W(1))>;
        return VcWordsOf<W>{s.W(1),  s.W(6),  s.W(7),  s.W(8),  s.W(10), s.W(10), s.W(11), s.W(12),
                            s.W(13), s.W(14), s.W(15), s.W(16), s.W(2),  s.W(3),  s.W(4),  s.W(5)};
    }
    template <class Self>
    static auto BivarOf(Self& s) {
        using W = std::remove_reference_t<decltype(s.W(1))>;
        return BivarWordsOf<W>{s.W(10), s.W(11), s.W(12), s.W(13), s.W(14), s.W(15), s.W(16)};
    }
    template <class Self>
    static auto IntervalOf(Self& s) {
        using W = std::remove_reference_t<decltype(s.W(1))>;
        return IntervalWordsOf<W>{s.W(1), s.W(3), s.W(8), s.W(10), s.W(11), s.W(13), s.W(15), s.W(16)};
    }

public:
    std::string name;
    std::array<int32_t, 16> words{};

    int32_t& W(int word) { return words[static_cast<size_t>(word - 1)]; }
    const int32_t& W(int word) const { return words[static_cast<size_t>(word - 1)]; }
    int32_t Code() const { return W(9); }
    void SetCode(int32_t code) { W(9) = code; }

    SegrWords Segr() { return SegrOf(*this); }
    ConstSegrWords Segr() const { return SegrOf(*this); }
    LinkageWords Linkage() { return LinkageOf(*this); }
    ConstLinkageWords Linkage() const { return LinkageOf(*this); }
    TdtWords Tdt() { return TdtOf(*this); }
    ConstTdtWords Tdt() const { return TdtOf(*this); }
    VcWords Vc() { return VcOf(*this); }
    ConstVcWords Vc() const { return VcOf(*this); }
    BivarWords Bivar() { return BivarOf(*this); }
    ConstBivarWords Bivar() const { return BivarOf(*this); }
    IntervalWords Interval() { return IntervalOf(*this); }
    ConstIntervalWords Interval() const { return IntervalOf(*this); }

    void Clear(int32_t code) {
        words.fill(-1);
        W(9) = code;
    }
    bool operator==(const ModelSettings&) const = default;
};

// The variance-component family, whose panels work on rows 50-106 only.
inline bool IsVarianceComponentCode(int32_t code) {
    return code == 9 || code == 11 || code == 14 || code == 15 || code == 17 || code == 18;
}
// The linkage analyses, whose rows 50-106 carry their own maximise flags.
inline bool IsLinkageCode(int32_t code) { return code == kCodeLinkage || code == kCodeTwoMarkers; }

// One drawn cell of a parameter row.
struct ParamLabel {
    int32_t kind = 0;          // 0 italic serif text, 1 symbol (Greek) text
    std::string text;          // symbol, or a constraint tag: "Fix", "Add", "Con", "=" + symbol
    std::string subscript;
    std::string superscript;
    char pressed = 0;          // 1 drawn as a pushed button
    bool operator==(const ParamLabel&) const = default;
};

// The four shared templates: the empty (pressed) constraint cell and the three tags.
const ParamLabel& EmptyLabel();
const ParamLabel& ConLabel();
const ParamLabel& AddLabel();
const ParamLabel& FixLabel();
// "=" followed by another row's symbol, with its kind, subscript and superscript.
ParamLabel EqualsLabel(const ParamLabel& symbol);

// One row of a 107-row parameter table.
struct ParamRow {
    ParamLabel symbol;
    ParamLabel constraint;
    int32_t position = -1;    // line in the panel from 0; -1 not in the model
    int32_t link = -1;        // -1 none, a row = equals it, -2 fixed, -3 additive / computed
    int32_t estimate = 0;     // 1 maximised, 0 held at its value
    double value = 0.0;
    double step = 0.0;        // kHeldStep marks a held row
    double upper = 0.0;       // "Max"
    double lower = 0.0;       // "Min"
    const char* longName = "";  // tooltip and FormatParameters
    int32_t aux = 0;
    double defValue = 0.0, defStep = 0.0, defUpper = 0.0, defLower = 0.0;
    // Rows 0-49: 0 free, -2 fixed, -1 additive, a row = equal to it. Rows 50-106 of the
    // linkage and test analyses: the row's own maximise flag.
    int32_t constraintCode = 0;
    int32_t slot = 0;         // optimiser slot
    int32_t held = 0;         // 1 constrained (read-only); 2 value-only (the test's first rows)
    int32_t referenced = 0;   // takes part in a constraint: no constraint menu
    int32_t free = 1;         // 1 nothing to release
    CRect cell{0, 0, 42, 0};  // the symbol cell; also the tooltip's area
};

// The sample view's staging row: what the panel stores for the optimiser and the archive.
// Named fields over the 38 32-bit words of the stored record, which the archive writes in
// this order: words 0-1 unused, 2 position, 3 link, 4 estimate, 5 unused, 6-7 value,
// 8-9 step, 10-11 upper, 12-13 lower, 14 long name, 15 aux, 16-17 defValue, 18-19 defStep,
// 20-21 defUpper, 22-23 defLower, 24-29 reserved[0..5], 30 constraintCode, 31 slot,
// 32-33 reserved[6..7], 34-37 unused.
struct ParamDef {
    int32_t position = -1;
    int32_t link = -1;
    int32_t estimate = 0;
    double value = 0.0;
    double step = 0.0;
    double upper = 0.0;
    double lower = 0.0;
    const char* longName = "";
    int32_t aux = 0;
    double defValue = 0.0, defStep = 0.0, defUpper = 0.0, defLower = 0.0;
    int32_t constraintCode = 0;  // constraint code, or the linkage row's maximise flag
    int32_t slot = 0;
    std::array<int32_t, 8> reserved{};
};

// The maximise flag that a linkage row (50-106 of analysis codes 1 and 4) hands to the
// library: 0 for a row in the model that is held at its value. A held linkage row shows
// "Fix" and has link -1 where a maximised one has link 0; its own flag is 0 too, but files
// of earlier versions stored a fixed linkage row with its flag still 1, and the row's shown
// state is what the user asked for.
inline bool IsHeldLinkageRow(int32_t position, int32_t link) { return position >= 0 && link == -1; }
template <class Row>
int32_t LinkageMaximiseFlag(const Row& r) {
    return IsHeldLinkageRow(r.position, r.link) ? 0 : r.constraintCode;
}

// A row's place in the model and its numbers (panel line, link, estimate flag, value, step
// and limits): what every hand-over of a row between its stored, staged and panel forms
// carries. Callers add the fields their hand-over needs besides.
template <class From, class To>
void CopyRowPlaceAndNumbers(const From& from, To& to) {
    to.position = from.position;
    to.link = from.link;
    to.estimate = from.estimate;
    to.value = from.value;
    to.step = from.step;
    to.upper = from.upper;
    to.lower = from.lower;
}

// What a model dialog hands to the results archive (and the serial analysis) when a variant
// is saved. The pointers lend the optimiser's and the dialog's arrays; nothing is copied.
struct ModelDescription {
    std::string name;
    // The 30-slot parameter set.
    double* values = nullptr;
    double* steps = nullptr;
    double* upper = nullptr;
    double* lower = nullptr;
    char* marks = nullptr;            // '*' = fixed
    int32_t* links = nullptr;
    int32_t* estimate = nullptr;
    int32_t* estimateCopy = nullptr;
    float lnL = 0.0f;
    ModelSettings* settings = nullptr;
    ::CovariateStats* covariates = nullptr;
    // 30 for the segregation runs with errors, 60 for the variance-component runs with
    // errors, else 0; the errors and the packed lower triangle of their correlations.
    int32_t nStdErrors = 0;
    double* stdErrors = nullptr;
    double* correlations = nullptr;
    int32_t* markerTable = nullptr;   // 50 pairs of the marker-segregation dialog, or null
    int32_t* markerList = nullptr;    // its 100-entry companion list, or null
    // Parameters of the 60-slot set to keep: 0, 20, 30 or 60, or the linkage count.
    int32_t nParams60 = 0;
    double* values60 = nullptr;
    double* steps60 = nullptr;
    double* upper60 = nullptr;
    double* lower60 = nullptr;
    int32_t* linkFlags = nullptr;
    ParamDef* staged = nullptr;       // the view's 107 staged rows, or null
    ParamRow* rows = nullptr;         // the panel's 107 rows
    int32_t* mask = nullptr;          // the work arrays' pedigree mask
    int32_t nPedigrees = 0;
    // 1: the arrays come from an optimiser that ran; 0: from a default optimiser filled
    // from the panel rows.
    int32_t fromRun = 0;
};

// Optimiser slot of each segregation row 0-49 (row 49, the bi-cross-sectional self
// correlation, is placed in slot 30 of the 60-slot set by the optimiser itself).
extern const std::array<int32_t, kSegregationRows> kSlotTable;
// The optimiser slot of any row: the slot table below 50, row - 50 from there on.
inline int32_t SlotOfRow(int row) { return row < kSegregationRows ? kSlotTable[static_cast<size_t>(row)] : row - 50; }

}  // namespace orv
