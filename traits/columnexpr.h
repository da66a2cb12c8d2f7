// A new trait column from a formula: the work of the column dialog's OK, without a screen.
// The formula is compiled over the sample; its type gives the trait's type (integer 1,
// real 2, text-coded 3 with a code list of its own), the trait records the formula as its
// origin (kind 1), and every individual's value goes into the new column.
#pragma once
#include <cstdint>
#include <string>

namespace orv {

class CVesku1Doc;
class CMathNode;
class TraitChar;

inline constexpr int32_t kOriginFormula = 1;
inline constexpr const char* kMsgExpressionErrors = "Errors in the expression";

enum class FormulaTraitResult {
    kCreated,     // the trait and its column exist; the views were told to update
    kBadFormula,  // the parser's message (where it gives one), then "Errors in the expression"
    kStoreFull,   // the store of the formula's type has no free column: refused, nothing made
};

// Rows where the formula is missing get the store's missing value (99999999, the float
// 1e8, the code 0). A real value that is not finite in single precision (x/0, 0/0, an
// exp( overflow) is stored as the missing 1e8 too. A text is trimmed; a blank text gets
// the code 0, other texts the code of their name, new names coded in order of first
// appearance.
FormulaTraitResult AddFormulaTrait(CVesku1Doc& doc, const std::string& name, const std::string& formula);

// Writes the compiled formula's value of every individual into the trait's column, by the
// trait's type and with the rules above (a text-coded trait's list gains the new texts).
// Nothing for a trait without a column.
void FillFormulaColumn(CVesku1Doc& doc, TraitChar& trait, CMathNode& root);

}  // namespace orv
