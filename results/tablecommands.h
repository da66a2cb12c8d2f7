// What the commands of a results-table window decide, without the window: when each one is
// offered, Delete, the fields of the principal-phenotype diagram, and the re-runs' checks and
// staging of a saved variant into the sample view's staged model.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "optim/staging.h"
#include "results/archtables.h"

namespace orv {

// The commands of a results-table window (the menu ids are the window's own business).
enum class TableCommand {
    ExportExcel,
    ErrorFunction,
    DeleteColumn,
    ErrorsCorelation,
    Diagram,
    // The re-runs.
    Segregation,       // Analysis/Segregation/Conventional
    MarkerSegregation, // Analysis/Linkage/Marker Segregation
    ModelBased,        // Analysis/Linkage/Model based
    Jsl,               // Analysis/Linkage/JSL
    Jsld,              // Analysis/Linkage/JSLD
    Bivariate,         // Analysis/Bivariate
    VcUnivariate,
    VcBivariate,
    QuasiUnivariate,
    QuasiBivariate,
};
bool IsRerun(TableCommand c);

inline constexpr const char* kMsgAreYouSure = "Are you sure ?";
inline constexpr const char* kMsgInsufficientColumns = "Insufficient number of columns !";
inline constexpr const char* kMsgNotMendelian = "Selected model is not Mendelian !";
inline constexpr const char* kMsgLoadTraitModel =
    "Do you wont to load model for upper trait window? For the lower  press <No> ";
inline constexpr const char* kCaptionLoadTraitModel = "Load trait model";

// The table's trait, and its covariate when it is not "none", are traits of the document.
bool TraitPresent(CVesku1Doc& doc, Arch_tables& table);
bool CovariatePresent(CVesku1Doc& doc, Arch_tables& table);
// One of the variant's standard errors 0 to 29 is above 0.
bool HasStandardErrors(const Arch_column& v);

// What a window tells the enable rules.
struct TableCommandState {
    CVesku1Doc* doc = nullptr;
    Arch_tables* table = nullptr;
    int selected = -1;            // selected column, -1 none
    bool errorCorrelation = false;  // the window is an error-correlation window
    bool selectedHasErrors = false; // set by the click
};
// Whether the command is offered (a re-run also needs its window class, which the caller
// checks).
bool CommandEnabled(TableCommand c, const TableCommandState& s);
// The re-run that Error Function runs for a table type; false for a type it does not serve.
bool ErrorFunctionRerun(int32_t type, TableCommand& rerun);
// The run type a re-run with standard errors gives its panel.
int32_t ErrorRunType(int32_t type);

// Removes variant v from the table and frees it; when it was the last one the table goes
// from the document too (freed) and the result is true. Marks the document modified.
bool DeleteVariant(CVesku1Doc& doc, Arch_tables& table, const Arch_column* v);
// True while the table is one of the document's.
bool HasTable(const CVesku1Doc& doc, const Arch_tables* table);
// Position of the variant in the table's list; -1 when it is not there.
int VariantPosition(const Arch_tables& table, const Arch_column* v);

// The fields the principal-phenotype diagram is given.
struct DiagramFields {
    std::string title;
    int32_t component = 3;   // k
    int32_t traits = 0;      // m
    std::vector<std::string> names;
    std::vector<double> shares;
    std::vector<int32_t> angles;
    std::vector<std::string> shareLabels;
    double total = 0.0;
    int32_t totalAngle = 0;
    std::string totalLabel;
    std::vector<double> coefficients;
    std::vector<std::string> coefficientTexts;
};
// Fills the fields from the table; false when it has fewer than m + 1 variants.
bool BuildDiagramFields(const Arch_tables& table, const std::string& title, DiagramFields& f);

// ---- Re-runs

// The common checks: the refusal text ("Trait <...>is deleted !"), empty when the table's
// trait and covariate are there.
std::string RerunRefusal(CVesku1Doc& doc, Arch_tables& table);
// The check of the further covariates of a variance-component variant; the refusal text
// names the covariate's place in the model's list (the table's covariate is 1).
std::string CovariateListRefusal(CVesku1Doc& doc, Arch_tables& table, const Arch_column& v);
// Rows 0 to 48 of the variant into the staged rows: in-model flag, link, estimate flag, the
// further word, the reserved words, value, step, upper and lower limit.
void StageVariantRows(const Arch_column& v, CModelStaging& staging);
// The work arrays' pedigree masks from the pedigrees' own flags, then the variant's left-out
// pedigrees (positions outside the pedigree list are ignored).
void RestorePedigreeSelection(CVesku1Doc& doc, const Arch_column& v);
// Stages everything a re-run through the sample view passes: the loading flag, the names,
// the settings and rows 0 to 48, and the pedigree selection.
void StageVariant(CVesku1Doc& doc, Arch_tables& table, const Arch_column& v, CModelStaging& staging);
// The linkage re-run's staging (variant 0 Model based, 1 JSL, 2 JSLD): refused, with
// nothing staged, for a non-Mendelian variant (the text is returned). The staged settings
// word 3 becomes 2 for JSL and 3 for JSLD; each row's defaults are its value and step, the
// step for JSL and JSLD being a tenth of the range; the covariate block goes to the work
// arrays.
std::string StageLinkage(CVesku1Doc& doc, Arch_tables& table, const Arch_column& v, int variant,
                         CModelStaging& staging);

}  // namespace orv
