// The painted formula of the curve equation window: where each piece of text of a curve's
// equation goes (fonts, positions), worked out over the text metrics the window gives, so
// that the placement rules are plain code and the window only draws what this returns.
#pragma once
#include <string>
#include <vector>

#include "graphs/curveformula.h"

namespace orv {

// The five fonts of the formula: formula text, numbers, sub- and superscripts, the capital
// sigma and the big "e" of the exponentials.
enum class FormulaFont { Main, Number, Small, Sigma, Big };

struct FormulaSize {
    int cx = 0;
    int cy = 0;
};

// The width and height a text takes in one of the fonts.
class IFormulaMetrics {
public:
    virtual ~IFormulaMetrics() = default;
    virtual FormulaSize Extent(FormulaFont font, const std::string& text) const = 0;
};

// One piece of text with the top-left corner it is drawn at. The sigma's text is "S", the
// letter the symbol font shows as a capital sigma.
struct FormulaPiece {
    FormulaFont font = FormulaFont::Main;
    std::string text;
    int x = 0;
    int top = 0;
    bool operator==(const FormulaPiece&) const = default;
};

// A horizontal line (the logistic curve's fraction bar).
struct FormulaBar {
    int x1 = 0;
    int x2 = 0;
    int y = 0;
};

struct FormulaLayout {
    std::vector<FormulaPiece> pieces;
    std::vector<FormulaBar> bars;
    int maxX = 0;   // the largest x any piece reaches
    int lastY = 0;  // the reference y of the last formula line (growth: one line step lower)
};

// The formula of a curve (type 0 or more), its coefficient lines and the closing line with
// the point count and LH0 (written by fn).
FormulaLayout LayoutCurveFormula(const CurveFormulaData& c, const IFormulaMetrics& metrics, NumberText fn);

}  // namespace orv
