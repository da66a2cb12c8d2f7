/*
 * Works out where each piece of text of a curve's painted formula goes, using the font extents
 * that the window's IFormulaMetrics reports. A FormulaWriter holds the pen position (x and the
 * reference line ref) and appends pieces to the caller's FormulaLayout, widening maxX as it goes.
 * The per-type functions drive it to write the equation and then one line per coefficient.
 * LayoutCurveFormula picks the function by curve type, records lastY and adds the closing count
 * line. Positions are pixels with y growing downward, so raising a piece means subtracting from
 * its top.
 */
#include "graphs/formulalayout.h"

#include <algorithm>
#include <cmath>

#include "framework/core/missing.h"

#include "framework/core/text.h"

namespace orv {

namespace {

inline constexpr int kLeft = 10;
inline constexpr int kFirstLine = 50;
inline constexpr int kLineStep = 30;

// Lays pieces along lines: every piece sits on the current reference y (its top at the
// reference y less its height, plus the font's offset) and moves x past it and one pixel.
class FormulaWriter {
public:
    FormulaWriter(const IFormulaMetrics& metrics, FormulaLayout& out) : m_metrics(metrics), m_out(out) {}

    int x = kLeft;
    int ref = kFirstLine;

    FormulaSize Extent(FormulaFont font, const std::string& text) const { return m_metrics.Extent(font, text); }

    // Place records a piece without moving the pen; it only widens maxX.
    void Place(FormulaFont font, const std::string& text, int px, int top) {
        const FormulaSize s = Extent(font, text);
        m_out.pieces.push_back({font, text, px, top});
        m_out.maxX = std::max(m_out.maxX, px + s.cx);
    }

    // A positive offset moves the piece down from sitting on ref, and gap is the space left after
    // it. The sizes of the last Main and Number pieces are kept for Sup and PlusMinus.
    FormulaSize Put(FormulaFont font, const std::string& text, int offset = 0, int gap = 1) {
        const FormulaSize s = Extent(font, text);
        Place(font, text, x, ref - s.cy + offset);
        x += s.cx + gap;
        if (font == FormulaFont::Main) m_lastMain = s;
        if (font == FormulaFont::Number) m_lastNumber = s;
        return s;
    }
    void Text(const std::string& text) { Put(FormulaFont::Main, text); }
    void Sub(const std::string& text) { Put(FormulaFont::Small, text, 1); }
    // The ")" closing a "(X-L" group stands against what follows.
    void CloseGroup() { Put(FormulaFont::Main, ")", 0, 0); }
    // A superscript half above the preceding formula piece.
    void Sup(const std::string& text) {
        const FormulaSize s = Extent(FormulaFont::Small, text);
        // Sup measures against the last Main piece written through Put, so after CloseGroup it
        // sits against the ")": with ")" 20 high and the small text 10 high, its top is ref - 25.
        Place(FormulaFont::Small, text, x, ref - m_lastMain.cy - s.cy / 2);
        x += s.cx + 1;
    }
    void Number(const char* format, double value) { Put(FormulaFont::Number, FormatWideExponent(format, value)); }
    void Coefficient(double value) { Number("%.3e ", value); }
    void BreakPoint(double value) { Number("%.6f ", value); }
    // The plus-minus sign: a "-" lowered under the "+" of the signed error drawn at the same x.
    // An error that is not known (missing or not finite) is left out with its sign.
    void PlusMinus(double error) {
        if (!IsKnown(error)) return;
        // The "-" goes at the same x as the signed error that follows and 3 pixels below a
        // number's top, so it lands under that error's "+", which the %+ format writes.
        Place(FormulaFont::Number, "-", x, ref - m_lastNumber.cy + 3);
        Number("%+.3e ", error);
    }
    void NewLine(int step = kLineStep) {
        x = kLeft;
        ref += step;
    }
    // "(X-L", sub "0", ")", the group every exponent and logarithm carries.
    void Group0() {
        Text("(X-L");
        Sub("0");
        CloseGroup();
    }
    // "a", sub index, " = " or " : ", the start of a coefficient line.
    void CoefficientLabel(const char* letter, const std::string& sub, const char* sep) {
        Text(letter);
        Sub(sub);
        Text(sep);
    }

private:
    const IFormulaMetrics& m_metrics;
    FormulaLayout& m_out;
    FormulaSize m_lastMain;
    FormulaSize m_lastNumber;
};

int OptimisedSlot(const CurveFormulaData& c, int i) {
    for (int j = 0; j < c.nOptBreaks && j < 2; ++j)
        if (c.optBreak[j] == i) return j;
    return -1;
}

void Polynomial(const CurveFormulaData& c, FormulaWriter& w) {
    w.Text("Y(X) = ");
    // The sum sign with its limits: "i = 0" below, "n" with subscript "k" above.
    const int sx = w.x;
    const FormulaSize sigma = w.Extent(FormulaFont::Sigma, "S");
    w.Place(FormulaFont::Sigma, "S", sx, w.ref - sigma.cy + 2);
    const FormulaSize below = w.Extent(FormulaFont::Small, "i = 0");
    w.Place(FormulaFont::Small, "i = 0", sx + (sigma.cx - below.cx) / 2, w.ref - 1);
    const FormulaSize n = w.Extent(FormulaFont::Main, "n");
    const int nx = sx + (sigma.cx - n.cx) / 2;
    w.Place(FormulaFont::Main, "n", nx, w.ref - sigma.cy - n.cy + 7);
    const FormulaSize k = w.Extent(FormulaFont::Small, "k");
    w.Place(FormulaFont::Small, "k", nx + n.cx + 1, w.ref - sigma.cy - k.cy + 8);
    // The pen skips past the sigma; the pieces above and below it do not move the pen.
    w.x = sx + sigma.cx + 1;
    w.Text("a");
    w.Sub("ik");
    w.Text("(X-L");
    w.Sub("k");
    w.CloseGroup();
    w.Sup("i");
    w.Text(", L");
    w.Sub("k");
    w.Text("< X < L");
    w.Sub("k+1");

    // The same clamp and row order as CurveEquationText, so the painted and text views list the
    // same breaks and coefficients.
    const int nBreaks = std::min(std::max(c.nIntervals, 0), kCurveBreaks - 1);
    w.NewLine();
    w.CoefficientLabel("L", "k", " : ");
    for (int i = 0; i <= nBreaks; ++i) {
        w.BreakPoint(c.breaks[i]);
        const int slot = OptimisedSlot(c, i);
        if (slot >= 0) w.PlusMinus(c.optBreakErr[slot]);
        if (c.nOptBreaks > 0) w.Put(FormulaFont::Number, ", ");
    }
    w.NewLine();
    w.CoefficientLabel("a", "00", " : ");
    w.Coefficient(c.coef[1]);
    w.PlusMinus(c.coefErr[1]);
    // a00 is always followed by a comma piece, whatever comes next.
    w.Put(FormulaFont::Number, ", ");
    int at = 2;
    for (int interval = 1; interval <= nBreaks; ++interval) {
        w.NewLine();
        w.CoefficientLabel("a", std::to_string(interval) + "k", " : ");
        for (int j = 0; j < c.powers[interval - 1] && at < kCurveCoefficients; ++j, ++at) {
            w.Coefficient(c.coef[at]);
            w.PlusMinus(c.coefErr[at]);
            w.Put(FormulaFont::Number, ", ");
        }
    }
}

// The lines a0, a1, ... of the exponent, normal, logarithm and logistic curves.
void CoefficientLines(const CurveFormulaData& c, int count, FormulaWriter& w) {
    // Each coefficient line begins with NewLine, so callers leave the pen on the line before.
    for (int i = 0; i < count && 1 + i < kCurveCoefficients; ++i) {
        w.NewLine();
        w.CoefficientLabel("a", std::to_string(i), " = ");
        w.Coefficient(c.coef[1 + i]);
        w.PlusMinus(c.coefErr[1 + i]);
    }
}

// Writes on the current line; callers call NewLine first.
void L0Line(const CurveFormulaData& c, FormulaWriter& w) {
    w.CoefficientLabel("L", "0", " = ");
    w.BreakPoint(c.breaks[0]);
}

void Exponent(const CurveFormulaData& c, FormulaWriter& w, bool normal) {
    w.Text("Y(X) = ");
    // The big "e" is lowered 2 pixels. The exponent after it is written on a reference raised by
    // half the e's height, and ref is restored before " + C0".
    const FormulaSize e = w.Put(FormulaFont::Big, "e", 2);
    const int line = w.ref;
    w.ref = line - e.cy / 2;
    if (normal) {
        w.Text("a");
        w.Sub("2");
        w.Group0();
        w.Sup("2");
        w.Text("+");
    }
    w.Text("a");
    w.Sub("1");
    w.Group0();
    w.Text("+a");
    w.Sub("0");
    w.ref = line;
    w.Text(" + C");
    w.Sub("0");
    w.NewLine();
    w.CoefficientLabel("C", "0", " = ");
    w.Coefficient(c.yMin - 1);
    w.NewLine();
    L0Line(c, w);
    CoefficientLines(c, c.nCoef, w);
}

void Logarithm(const CurveFormulaData& c, FormulaWriter& w) {
    w.Text("Y(X) = Ln(");
    w.Text("a");
    w.Sub("1");
    w.Group0();
    w.Text("+a");
    w.Sub("0");
    w.Text(")");
    w.NewLine();
    L0Line(c, w);
    CoefficientLines(c, c.nCoef, w);
}

void Logistic(const CurveFormulaData& c, FormulaWriter& w, FormulaLayout& out) {
    // The logistic's reference line starts 15 pixels higher. Its denominator hangs one "+" height
    // below, and NewLine(45) later takes a larger step than the default 30.
    w.ref -= 15;
    const int line = w.ref;
    w.Text("Y(X) = a");
    w.Sub("2");
    const FormulaSize plus = w.Put(FormulaFont::Main, "+");
    // The denominator, one "+" height below the line, its exponent a third of the "e" higher.
    const int start = w.x;
    w.ref = line + plus.cy;
    // The "1+" is lifted 2 pixels.
    w.Put(FormulaFont::Main, "1+", -2);
    const FormulaSize e = w.Put(FormulaFont::Big, "e", 2);
    w.ref -= e.cy / 3;
    w.Text("-(a");
    w.Sub("1");
    w.Group0();
    w.Text("+a");
    w.Sub("0");
    w.Text(")");
    // The bar over the denominator, the numerator "a" with its "3" centred above it.
    const int end = w.x;
    // The bar sits just above the middle of the "+" of "a2 +" and spans the whole denominator. Its
    // end widens maxX by hand because bars are not pieces.
    const int barY = line - plus.cy / 2 - 1;
    out.bars.push_back({start, end, barY});
    out.maxX = std::max(out.maxX, end);
    const FormulaSize a = w.Extent(FormulaFont::Main, "a");
    const FormulaSize three = w.Extent(FormulaFont::Small, "3");
    // The numerator "a3" is centred over the bar: with start 100, end 200, "a" 8 wide and "3" 5
    // wide, ax = 100 + (100 - 14) / 2 = 143.
    const int ax = start + (end - start - a.cx - 1 - three.cx) / 2;
    w.Place(FormulaFont::Main, "a", ax, barY - a.cy);
    w.Place(FormulaFont::Small, "3", ax + a.cx + 1, barY - three.cy + 1);
    w.ref = line;
    w.NewLine(45);
    L0Line(c, w);
    CoefficientLines(c, 4, w);
}

}  // namespace

FormulaLayout LayoutCurveFormula(const CurveFormulaData& c, const IFormulaMetrics& metrics, NumberText fn) {
    FormulaLayout out;
    FormulaWriter w(metrics, out);
    // Types 8 and 9 write no Number pieces, so their closing line uses the Main font instead.
    FormulaFont closing = FormulaFont::Number;
    switch (c.type) {
        case 0: case 4: case 5: case 6: Polynomial(c, w); break;
        case 1: Exponent(c, w, false); break;
        case 7: Exponent(c, w, true); break;
        case 2: Logarithm(c, w); break;
        case 3: Logistic(c, w, out); break;
        case 8: {
            w.Text("Y(X) = B(t-t");
            w.Sub("m");
            w.Text(") + (B/q)(1-q)");
            const FormulaSize s = w.Extent(FormulaFont::Small, "(t-t0)");
            // The exponent "(t-t0)" is placed without moving the pen, its top raised about two
            // small-text heights above the line.
            w.Place(FormulaFont::Small, "(t-t0)", w.x, w.ref - 2 * s.cy + 1);
            closing = FormulaFont::Main;
            break;
        }
        case 9: {
            w.Text("Y(t) = A + B*t + C*Ln(t+1)");
            if (c.nIntervals == 2) {
                w.Text(", t<=T");
                w.NewLine();
                const FormulaSize t = w.Put(FormulaFont::Main, "Y(t) = A+B*T+C*Ln(T+1) + D(t-T) + E(t-T)");
                const FormulaSize s = w.Extent(FormulaFont::Small, "2");
                // The square's "2" sits half the formula's height up, and the pen is moved past it
                // by hand because Place does not move it.
                w.Place(FormulaFont::Small, "2", w.x, w.ref - t.cy / 2 - s.cy + 1);
                w.x += s.cx + 1;
                w.Text(", t>T");
            }
            // The growth curve's layout ends one line step below its last formula line.
            w.ref += kLineStep;
            closing = FormulaFont::Main;
            break;
        }
        default: break;
    }
    // lastY is taken before the closing line, which goes one line step below it at the left
    // margin. An unknown type gives only this line, with its top at 80.
    out.lastY = w.ref;
    const std::string counts = "N=" + std::to_string(c.nPoints) + "  LH0=" + fn(static_cast<double>(c.lh0));
    w.Place(closing, counts, kLeft, out.lastY + kLineStep);
    return out;
}

}  // namespace orv
