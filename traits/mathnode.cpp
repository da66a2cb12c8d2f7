/*
 * Evaluates formula trees one row at a time. Every Eval fills a record of missing flag, integer,
 * real and text for one row; a parent evaluates its first operand into its own outputs and any
 * further operand into a local Record, then combines them. Each node's type is fixed when it is
 * built, mostly from its operands' types, and decides which part of the record carries the value;
 * the other parts follow it (a real's integer is its truncation, a number's text is empty).
 * Missing values propagate through arithmetic, functions and comparisons, while &, |, IsMis(, the
 * relative nodes and PV( treat them by their own rules. Relative nodes move the row to a parent or
 * sibling through the document's pedigree arrays, and result nodes read serial results for the
 * iteration the row numbers.
 */
#include "traits/mathnode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "framework/core/missing.h"
#include "sample/charcode.h"
#include "sample/obind.h"
#include "sample/workarrays.h"
#include "stats/distributions.h"
#include "traits/serialresults.h"

namespace orv {

IMPLEMENT_SERIAL(CMathNode, CObject, 0)
IMPLEMENT_SERIAL(CConstNode, CMathNode, 0)

namespace {

// Two's-complement arithmetic on 32 bits, computed on unsigned words (no overflow).
int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Like WrapAdd, these work on unsigned words, so 2147483647 + 1 gives -2147483648 and WrapNeg of
// the smallest integer gives that integer back.
int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t WrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// The missing state most nodes use: the sentinels in the numeric parts and an empty text.
void SetMissing(int32_t& missing, int32_t& iv, double& dv, std::string& sv) {
    missing = 1;
    iv = kMissingInt;
    dv = kMissingDouble;
    sv.clear();
}

// Missing with the zero values the relative nodes and PV( give.
void SetMissingZero(int32_t& missing, int32_t& iv, double& dv, std::string& sv) {
    missing = 1;
    iv = 0;
    dv = 0.0;
    sv.clear();
}

// A number's double part mirrors its integer, and its text is empty.
void SetInt(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t value) {
    missing = 0;
    iv = value;
    dv = static_cast<double>(value);
    sv.clear();
}

// The integer part is the saturated truncation, so 2.7 stores 2 and -2.7 stores -2.
void SetReal(int32_t& missing, int32_t& iv, double& dv, std::string& sv, double value) {
    missing = 0;
    iv = MathTruncate(value);
    dv = value;
    sv.clear();
}

// The evaluation record of an operand that is not written into the node's own outputs.
struct Record {
    // A Record starts as not missing with zero values, which is what stays behind when a node's
    // Eval writes nothing.
    int32_t missing = 0;
    int32_t iv = 0;
    double dv = 0.0;
    std::string sv;
    void Eval(CMathNode* node, int32_t row) { node->Eval(missing, iv, dv, sv, row); }
};

std::string IntText(int32_t v) {
    // Sixteen bytes hold the longest value, "-2147483648", with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%i", v);
    return buf;
}

}  // namespace

int32_t MathTruncate(double v) {
    // NaN has no integer value and becomes 0; values beyond the 32-bit range saturate instead of
    // overflowing the cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// ---------------------------------------------------------------------------------------
// CMathNode

int32_t CMathNode::IsMissing(int32_t row) {
    // Each accessor evaluates the whole tree again, so reading the flag and then a value costs two
    // evaluations.
    Record r;
    r.Eval(this, row);
    return r.missing;
}

int32_t CMathNode::GetInt(int32_t row) {
    Record r;
    r.Eval(this, row);
    return r.iv;
}

double CMathNode::GetDouble(int32_t row) {
    Record r;
    r.Eval(this, row);
    return r.dv;
}

std::string CMathNode::GetString(int32_t row) {
    Record r;
    r.Eval(this, row);
    return std::move(r.sv);
}

// The base node writes nothing, so its outputs keep whatever the caller passed in.
void CMathNode::Eval(int32_t&, int32_t&, double&, std::string&, int32_t) {}

void CMathNode::Serialize(CArchive&) {}

// ---------------------------------------------------------------------------------------
// Constants

CConstNode::CConstNode(int32_t value) : CMathNode(kMathInt), m_nValue(value), m_dValue(value) {}
// The integer part of a real constant is fixed at construction, while Eval recomputes it from
// m_dValue.
CConstNode::CConstNode(double value) : CMathNode(kMathReal), m_nValue(MathTruncate(value)), m_dValue(value) {}
CConstNode::CConstNode(const std::string& value) : CMathNode(kMathString), m_strValue(value) {}

// A constant is never missing, the [MissVal] constant included; that one yields kMissingDouble as
// an ordinary value.
void CConstNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t) {
    missing = 0;
    switch (m_nType) {
        case kMathInt: iv = m_nValue; dv = static_cast<double>(m_nValue); sv.clear(); break;
        case kMathReal: iv = MathTruncate(m_dValue); dv = m_dValue; sv.clear(); break;
        default: iv = 0; dv = 0.0; sv = m_strValue; break;
    }
}

void CConstNode::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The type goes first, and loading reads the same order back, so the two lists must change
        // together.
        ar << m_nType << m_nValue << m_dValue << m_strValue;
    } else {
        ar >> m_nType >> m_nValue >> m_dValue >> m_strValue;
    }
}

// ---------------------------------------------------------------------------------------
// Columns and pedigree variables

CColumnNode::CColumnNode(const int32_t* intColumn, int32_t rows)
    : CMathNode(kMathInt), m_pInt(intColumn), m_nRows(rows) {}
CColumnNode::CColumnNode(const float* realColumn, int32_t rows)
    : CMathNode(kMathReal), m_pReal(realColumn), m_nRows(rows) {}
// Without a code list the codes are read as plain integers.
CColumnNode::CColumnNode(const int32_t* codeColumn, const CCharCodeList* codes, int32_t rows)
    : CMathNode(codes != nullptr ? kMathString : kMathInt), m_pInt(codeColumn), m_pCodes(codes), m_nRows(rows) {}

void CColumnNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    // A row outside the column is treated as missing and not read.
    if (row < 0 || row >= m_nRows) {
        SetMissing(missing, iv, dv, sv);
        return;
    }
    // A real column takes precedence; a node with neither column is missing on every row.
    if (m_pReal != nullptr) {
        const float v = m_pReal[row];
        // Qualified so that the free function on a float is found, rather than the member
        // IsMissing(int32_t) that hides it.
        if (orv::IsMissing(v)) SetMissing(missing, iv, dv, sv);
        else SetReal(missing, iv, dv, sv, static_cast<double>(v));
        return;
    }
    if (m_pInt == nullptr) {
        SetMissing(missing, iv, dv, sv);
        return;
    }
    const int32_t v = m_pInt[row];
    if (m_pCodes != nullptr) {
        // A code of 0 is missing; a negative code is a value.
        if (v == 0) {
            SetMissing(missing, iv, dv, sv);
            return;
        }
        missing = 0;
        iv = 0;
        dv = 0.0;
        // A text node's value is the code's name, and its numeric parts are zero.
        sv = m_pCodes->GetName(v);
        return;
    }
    if (orv::IsMissing(v)) SetMissing(missing, iv, dv, sv);
    else SetInt(missing, iv, dv, sv, v);
}

// Kinds follow the order of the names ParseBracketed accepts; only kinds 5 and 6 are integers.
CSpecialNode::CSpecialNode(const std::vector<std::unique_ptr<CObInd>>* individuals, int32_t kind)
    : CMathNode(kind == 5 || kind == 6 ? kMathInt : kMathString), m_pIndividuals(individuals), m_nKind(kind) {}

void CSpecialNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    // Without an individual list, or for a row outside it, the variable is missing.
    if (m_pIndividuals == nullptr || row < 0 || static_cast<size_t>(row) >= m_pIndividuals->size()) {
        SetMissing(missing, iv, dv, sv);
        return;
    }
    const CObInd& ind = *(*m_pIndividuals)[static_cast<size_t>(row)];
    missing = 0;
    iv = 0;
    dv = 0.0;
    switch (m_nKind) {
        case 1: sv = ind.GetPedigreeCode(); break;
        case 2: sv = ind.GetIndividualCode(); break;
        case 3: sv = ind.GetFatherCode(); break;
        case 4: sv = ind.GetMotherCode(); break;
        // Sex and proband are integers. Kinds 1 to 4 set the text and leave the numbers at zero.
        case 5: SetInt(missing, iv, dv, sv, ind.GetSex()); break;
        default: SetInt(missing, iv, dv, sv, ind.GetProband()); break;
    }
}

// ---------------------------------------------------------------------------------------
// Operators

CBinaryNode::CBinaryNode(CMathNode* left, CMathNode* right) : m_pLeft(left), m_pRight(right) {
    // A single operand passes its type on. Two operands give an integer only when both are
    // integers, otherwise a real; subclasses such as comparisons and division override the result
    // afterwards.
    if (right == nullptr) m_nType = left != nullptr ? left->GetType() : kMathInt;
    else m_nType = left->GetType() == kMathInt && right->GetType() == kMathInt ? kMathInt : kMathReal;
}

CBinaryNode::~CBinaryNode() {
    // The node owns its operands; a null one is deleted harmlessly.
    delete m_pLeft;
    delete m_pRight;
}

CAddNode::CAddNode(CMathNode* left, CMathNode* right) : CBinaryNode(left, right) {
    // Any text operand makes the sum a text, which Eval builds by concatenation.
    if (left->GetType() == kMathString || right->GetType() == kMathString) m_nType = kMathString;
}

void CAddNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    // The left operand is evaluated into the node's own outputs and the right into a Record; the
    // right is skipped when the left is missing.
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return SetMissing(missing, iv, dv, sv);
    Record r;
    r.Eval(m_pRight, row);
    if (r.missing != 0) return SetMissing(missing, iv, dv, sv);
    switch (m_nType) {
        case kMathInt: return SetInt(missing, iv, dv, sv, WrapAdd(iv, r.iv));
        case kMathReal: return SetReal(missing, iv, dv, sv, dv + r.dv);
        default: {
            // Each side contributes its text, or the integer of its number.
            std::string left = m_pLeft->GetType() == kMathString ? std::move(sv) : IntText(iv);
            // Numbers join through their integer part, so "a"+2.7 gives "a2" and 3+"b" gives "3b".
            if (m_pRight->GetType() == kMathString) left += r.sv;
            else left += IntText(r.iv);
            missing = 0;
            iv = 0;
            dv = 0.0;
            sv = std::move(left);
            return;
        }
    }
}

void CSubNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return SetMissing(missing, iv, dv, sv);
    Record r;
    r.Eval(m_pRight, row);
    if (r.missing != 0) return SetMissing(missing, iv, dv, sv);
    // The node type chooses between wrapping integer subtraction and real subtraction.
    if (m_nType == kMathInt) SetInt(missing, iv, dv, sv, WrapSub(iv, r.iv));
    else SetReal(missing, iv, dv, sv, dv - r.dv);
}

void CMulNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return SetMissing(missing, iv, dv, sv);
    Record r;
    r.Eval(m_pRight, row);
    if (r.missing != 0) return SetMissing(missing, iv, dv, sv);
    if (m_nType == kMathInt) SetInt(missing, iv, dv, sv, WrapMul(iv, r.iv));
    else SetReal(missing, iv, dv, sv, dv * r.dv);
}

// Division is always real, so 7/2 gives 3.5.
CDivNode::CDivNode(CMathNode* left, CMathNode* right) : CBinaryNode(left, right) { m_nType = kMathReal; }

void CDivNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return SetMissing(missing, iv, dv, sv);
    Record r;
    r.Eval(m_pRight, row);
    if (r.missing != 0) return SetMissing(missing, iv, dv, sv);
    // A zero divisor is not tested: the quotient is infinite or NaN and not missing.
    SetReal(missing, iv, dv, sv, dv / r.dv);
}

void CNegNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return SetMissing(missing, iv, dv, sv);
    // A text operand gives an empty text that is not missing.
    switch (m_nType) {
        case kMathInt: return SetInt(missing, iv, dv, sv, WrapNeg(iv));
        case kMathReal: return SetReal(missing, iv, dv, sv, -dv);
        default: missing = 0; iv = 0; dv = 0.0; sv.clear(); return;
    }
}

CCompareNode::CCompareNode(CMathNode* left, CMathNode* right, Relation relation)
    : CBinaryNode(left, right), m_relation(relation) {
    // Every comparison yields an integer, 0 or 1.
    m_nType = kMathInt;
}

namespace {

// The relation from the sign of a three-way comparison.
bool Holds(int order, CCompareNode::Relation relation) {
    switch (relation) {
        case CCompareNode::kEqual: return order == 0;
        case CCompareNode::kNotEqual: return order != 0;
        case CCompareNode::kGreater: return order > 0;
        case CCompareNode::kGreaterEqual: return order >= 0;
        case CCompareNode::kLess: return order < 0;
        default: return order <= 0;
    }
}

template <class T>
int Order(const T& a, const T& b) {
    // Only operator< is used, so NaN against anything would order as equal; the real branch of
    // Eval screens NaN out first.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

void CCompareNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return SetMissing(missing, iv, dv, sv);
    Record r;
    r.Eval(m_pRight, row);
    if (r.missing != 0) return SetMissing(missing, iv, dv, sv);
    const int32_t lt = m_pLeft->GetType(), rt = m_pRight->GetType();
    bool result = false;
    // Integers compare exactly. An integer against a real compares as doubles, which hold every
    // 32-bit integer exactly.
    if (lt == kMathInt && rt == kMathInt) {
        result = Holds(Order(iv, r.iv), m_relation);
    } else if (lt == kMathString && rt == kMathString) {
        // Byte by byte by unsigned value; a prefix comes first.
        const int c = sv.compare(r.sv);
        result = Holds(c < 0 ? -1 : (c > 0 ? 1 : 0), m_relation);
    } else if (lt != kMathString && rt != kMathString) {
        // Every relation with NaN is false, "!=" included.
        if (!std::isnan(dv) && !std::isnan(r.dv)) result = Holds(Order(dv, r.dv), m_relation);
    }
    // A string against a number: false for every relation.
    SetInt(missing, iv, dv, sv, result ? 1 : 0);
}

CAndNode::CAndNode(CMathNode* left, CMathNode* right) : CBinaryNode(left, right) { m_nType = kMathInt; }

void CAndNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    // Three-valued AND. A known zero on either side gives 0 even when the other side is missing;
    // otherwise any missing side makes the result missing. The right side is not evaluated after a
    // known zero on the left. Truth is the integer part, so 0.5 counts as false.
    if (missing == 0 && iv == 0) return SetInt(missing, iv, dv, sv, 0);
    const int32_t leftMissing = missing;
    Record r;
    r.Eval(m_pRight, row);
    if (r.missing == 0 && r.iv == 0) return SetInt(missing, iv, dv, sv, 0);
    if (leftMissing != 0 || r.missing != 0) return SetMissing(missing, iv, dv, sv);
    SetInt(missing, iv, dv, sv, 1);
}

COrNode::COrNode(CMathNode* left, CMathNode* right) : CBinaryNode(left, right) { m_nType = kMathInt; }

void COrNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    // Three-valued OR, the mirror of AND: a known non-zero on either side gives 1, so missing | 1
    // is 1 while missing | 0 is missing.
    if (missing == 0 && iv != 0) return SetInt(missing, iv, dv, sv, 1);
    const int32_t leftMissing = missing;
    Record r;
    r.Eval(m_pRight, row);
    if (r.missing == 0 && r.iv != 0) return SetInt(missing, iv, dv, sv, 1);
    if (leftMissing != 0 || r.missing != 0) return SetMissing(missing, iv, dv, sv);
    SetInt(missing, iv, dv, sv, 0);
}

// ---------------------------------------------------------------------------------------
// Functions

CNotNode::CNotNode(CMathNode* operand) : CBinaryNode(operand, nullptr) { m_nType = kMathInt; }

void CNotNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return SetMissing(missing, iv, dv, sv);
    // A text operand gives 0; a number gives 1 only when its integer part is zero.
    SetInt(missing, iv, dv, sv, m_pLeft->GetType() != kMathString && iv == 0 ? 1 : 0);
}

CIntNode::CIntNode(CMathNode* operand) : CBinaryNode(operand, nullptr) { m_nType = kMathInt; }

void CIntNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return;  // the operand's missing outputs stand
    int32_t result = 0;
    switch (m_pLeft->GetType()) {
        case kMathReal: result = MathTruncate(dv); break;
        case kMathInt: result = iv; break;
        default: {
            // Skip to the first digit (a sign is skipped too), read the digits that follow;
            // a longer number saturates.
            size_t i = sv.find_first_of("0123456789");
            int64_t value = 0;
            for (; i < sv.size() && sv[i] >= '0' && sv[i] <= '9'; ++i) {
                value = value * 10 + (sv[i] - '0');
                if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
            }
            result = static_cast<int32_t>(value);
            break;
        }
    }
    SetInt(missing, iv, dv, sv, result);
}

namespace {

// The argument of exp(, ln( and sqrt(: the real value of a real operand, else its integer.
double Argument(const CMathNode* operand, int32_t iv, double dv) {
    return operand->GetType() == kMathReal ? dv : static_cast<double>(iv);
}

}  // namespace

CExpNode::CExpNode(CMathNode* operand) : CBinaryNode(operand, nullptr) { m_nType = kMathReal; }

void CExpNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return;
    // exp never makes its own missing value; an overflow gives infinity as an ordinary value.
    SetReal(missing, iv, dv, sv, std::exp(Argument(m_pLeft, iv, dv)));
}

CLnNode::CLnNode(CMathNode* operand) : CBinaryNode(operand, nullptr) { m_nType = kMathReal; }

void CLnNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return;
    // The test uses the real part, which mirrors an integer operand. Positive values below 1e-20
    // are missing too.
    if (!(dv >= 1e-20)) return SetMissing(missing, iv, dv, sv);  // 0, negative or NaN
    SetReal(missing, iv, dv, sv, std::log(Argument(m_pLeft, iv, dv)));
}

CSqrtNode::CSqrtNode(CMathNode* operand) : CBinaryNode(operand, nullptr) { m_nType = kMathReal; }

void CSqrtNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return;
    // As for ln, anything below 1e-20 is missing, zero included, so sqrt(0) is missing rather than
    // 0.
    if (!(dv >= 1e-20)) return SetMissing(missing, iv, dv, sv);
    SetReal(missing, iv, dv, sv, std::sqrt(Argument(m_pLeft, iv, dv)));
}

CIsMisNode::CIsMisNode(CMathNode* operand) : CBinaryNode(operand, nullptr) { m_nType = kMathInt; }

void CIsMisNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    // Never missing itself. The operand is evaluated once through IsMissing, and only its flag is
    // used.
    SetInt(missing, iv, dv, sv, m_pLeft->IsMissing(row) != 0 ? 1 : 0);
}

void CAbsNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return;
    if (m_pLeft->GetType() == kMathReal) return SetReal(missing, iv, dv, sv, std::fabs(dv));
    // A string operand gives 0, not missing.
    const int32_t v = m_pLeft->GetType() == kMathString ? 0 : iv;
    // WrapNeg leaves the smallest integer unchanged, so its absolute value stays negative.
    SetInt(missing, iv, dv, sv, v < 0 ? WrapNeg(v) : v);
}

// ---------------------------------------------------------------------------------------
// Relatives

CMotherNode::CMotherNode(CMathNode* operand, const std::vector<std::unique_ptr<CObInd>>* individuals,
                         const CWorkArrays* arrays)
    : CBinaryNode(operand, nullptr), m_pIndividuals(individuals), m_pArrays(arrays) {}

// ins gives each pedigree p, numbered from 1, its rows [ins[p], ins[p+1]). The size test makes
// ins[p+1] readable for the last pedigree, and the range must lie within the individual list.
bool CMotherNode::PedigreeRows(int32_t p, int32_t& first, int32_t& end) const {
    if (m_pArrays == nullptr || p < 1 || p > m_pArrays->m_nPedigrees ||
        m_pArrays->ins.size() < static_cast<size_t>(m_pArrays->m_nPedigrees) + 2)
        return false;
    first = m_pArrays->ins[p];
    end = m_pArrays->ins[p + 1];
    const int32_t n = m_pIndividuals != nullptr ? static_cast<int32_t>(m_pIndividuals->size()) : 0;
    return first >= 0 && first <= end && end <= n;
}

int32_t CMotherNode::ParentRow(int32_t row, bool father) const {
    if (m_pIndividuals == nullptr || row < 0 || static_cast<size_t>(row) >= m_pIndividuals->size()) return -1;
    const CObInd& ind = *(*m_pIndividuals)[static_cast<size_t>(row)];
    // Parent numbers count from 1 within the pedigree, and 0 means there is none. With a pedigree
    // starting at row 10, mother number 3 is row 12.
    const int32_t m = father ? ind.GetFatherNumber() : ind.GetMotherNumber();
    int32_t first = 0, end = 0;
    if (m < 1 || !PedigreeRows(ind.GetPedigreeNumber(), first, end)) return -1;
    if (m > end - first) return -1;  // outside the pedigree's rows
    return first + m - 1;
}

void CMotherNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    const int32_t parent = ParentRow(row, false);
    if (parent < 0) return SetMissingZero(missing, iv, dv, sv);
    // The operand is evaluated at the parent's row, so F(M(x)) reads x of the father's mother;
    // with no parent the result is missing with zero values.
    m_pLeft->Eval(missing, iv, dv, sv, parent);
}

void CFatherNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    const int32_t parent = ParentRow(row, true);
    if (parent < 0) return SetMissingZero(missing, iv, dv, sv);
    m_pLeft->Eval(missing, iv, dv, sv, parent);
}

void CSibNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    // Missing wherever the operand is missing for the individual itself.
    m_pLeft->Eval(missing, iv, dv, sv, row);
    if (missing != 0) return;
    // From here on the result is missing with zeros until a sibling supplies a value.
    SetMissingZero(missing, iv, dv, sv);
    if (m_pIndividuals == nullptr || row < 0 || static_cast<size_t>(row) >= m_pIndividuals->size()) return;
    const CObInd& ind = *(*m_pIndividuals)[static_cast<size_t>(row)];
    if (ind.GetFatherNumber() == 0) return;  // a founder has no sibship
    const int32_t p = ind.GetPedigreeNumber();
    int32_t first = 0, end = 0;
    // These size tests keep every later read of icvl and ncv inside the arrays.
    if (!PedigreeRows(p, first, end) || m_pArrays->icvl.size() < static_cast<size_t>(p) + 2 ||
        m_pArrays->ncv.size() < static_cast<size_t>(m_pArrays->NcvLength()))
        return;

    // Find the record of the pedigree in which the individual is a child.
    const int32_t* ncv = m_pArrays->ncv.data();
    // The pedigree's records lie in ncv from icvl[p] up to icvl[p+1]. Each record starts with a
    // count, occupies count+2 entries, and lists count-2 children as member numbers from its fifth
    // entry on.
    const int32_t recordsEnd = std::min(m_pArrays->icvl[p + 1], m_pArrays->NcvLength());
    const int32_t* children = nullptr;
    int32_t n = 0, k = 0;
    for (int32_t pos = std::max(0, m_pArrays->icvl[p]); pos + 4 <= recordsEnd && children == nullptr;) {
        const int32_t count = ncv[pos];
        // A count below 2, or a record running past the end, stops the search.
        if (count < 2 || pos + count + 2 > recordsEnd) break;
        for (int32_t j = 0; j < count - 2; ++j)
            if (ncv[pos + 4 + j] + first - 1 == row) {
                children = ncv + pos + 4;
                n = count - 2;
                // k is the individual's 1-based place in the sibship.
                k = j + 1;
                break;
            }
        pos += count + 2;
    }
    if (children == nullptr) return;

    Record r;
    auto tryChild = [&](int32_t i) {  // i is 1-based within the sibship
        const int32_t member = children[i - 1];
        // A member number outside the pedigree is skipped, like a missing value.
        if (member < 1 || member > end - first) return false;
        r.Eval(m_pLeft, first + member - 1);
        if (r.missing != 0) return false;
        missing = 0;
        iv = r.iv;
        dv = r.dv;
        sv = std::move(r.sv);
        return true;
    };
    // The search order is the later sibs, then the one just before, then the earlier ones from the
    // first. With n 5 and k 3 it tries 4, 5, 2, 1, and the first value that is not missing is the
    // result.
    for (int32_t i = k + 1; i <= n; ++i)
        if (tryChild(i)) return;
    if (k >= 2 && tryChild(k - 1)) return;
    for (int32_t i = 1; i <= k - 2; ++i)
        if (tryChild(i)) return;
    SetMissingZero(missing, iv, dv, sv);
}

// ---------------------------------------------------------------------------------------
// if( and PV(

CIfNode::CIfNode(CMathNode* condition, CMathNode* thenBranch, CMathNode* elseBranch)
    : CBinaryNode(thenBranch, elseBranch), m_pCondition(condition) {
    const int32_t a = thenBranch->GetType(), b = elseBranch->GetType();
    // The branches' types agree only when both are integers or both are texts; any other mix is
    // real.
    m_nType = a == kMathInt && b == kMathInt ? kMathInt : (a == kMathString && b == kMathString ? kMathString : kMathReal);
}

// The branches are deleted by CBinaryNode's destructor.
CIfNode::~CIfNode() { delete m_pCondition; }

void CIfNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    m_pCondition->Eval(missing, iv, dv, sv, row);
    // A missing condition leaves the condition's missing outputs in place.
    if (missing != 0) return;
    (iv != 0 ? m_pLeft : m_pRight)->Eval(missing, iv, dv, sv, row);
    // Only the chosen branch was evaluated, and its record is now brought to the node's type. In a
    // real if( an integer branch keeps its mirrored double, and in an integer one the double is
    // rebuilt from the integer. The branch's missing flag is kept.
    switch (m_nType) {
        case kMathInt: dv = static_cast<double>(iv); sv.clear(); break;
        case kMathReal: iv = MathTruncate(dv); sv.clear(); break;
        default: iv = 0; dv = 0.0; break;
    }
}

// The operand pointers are copied into the vector, and the node takes ownership of them; m_scratch
// holds one value per operand.
CPVNode::CPVNode(int32_t pairs, CMathNode** operands)
    : CMathNode(kMathInt), m_nPairs(pairs), m_operands(operands, operands + 2 * pairs),
      m_scratch(static_cast<size_t>(2 * pairs)) {}

CPVNode::~CPVNode() {
    for (CMathNode* node : m_operands) delete node;
}

namespace {

// Ascending by adjacent exchanges, repeated until a pass makes none.
void ExchangeSort(double* v, int32_t n) {
    // Sorts in place; an n of 0 or 1 needs a single pass.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (int32_t i = 0; i + 1 < n; ++i)
            if (v[i] > v[i + 1]) {
                std::swap(v[i], v[i + 1]);
                exchanged = true;
            }
    }
}

}  // namespace

void CPVNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    Record r;
    // Every operand is read through its real part, and any missing one makes the result missing
    // with zeros.
    for (size_t i = 0; i < m_operands.size(); ++i) {
        r.Eval(m_operands[i], row);
        if (r.missing != 0) return SetMissingZero(missing, iv, dv, sv);
        m_scratch[i] = r.dv;
    }
    // x and y point into m_scratch, which Eval overwrites and sorts on every call.
    double* x = m_scratch.data();
    double* y = x + m_nPairs;
    bool holds = true;
    if (m_nPairs == 1) {
        holds = x[0] <= y[0];
    } else {
        // With several pairs, both halves are sorted, and the k-th smallest x must not exceed the
        // k-th smallest y for every k. PV(3,1,2,4) sorts x to 1,3 and y to 2,4 and gives 1.
        ExchangeSort(x, m_nPairs);
        ExchangeSort(y, m_nPairs);
        for (int32_t k = 0; k < m_nPairs && holds; ++k) holds = x[k] <= y[k];
    }
    SetInt(missing, iv, dv, sv, holds ? 1 : 0);
}

}  // namespace orv

// ---------------------------------------------------------------------------------------
// CResultNode

namespace orv {

// Each thread has its own current repetition, starting at 1, which CResultNode reads to choose
// among replicates.
thread_local int32_t g_nCurrentRepetition = 1;

// A kind below zero is a likelihood-ratio test with -kind degrees of freedom against model q; kind
// 0 reads value q of the model, and kind 1 its simulated analogue.
CResultNode::CResultNode(const CSerialResults* results, int32_t model1, int32_t q, int32_t kind, int32_t repetitions)
    : CMathNode(kMathReal), m_pResults(results), m_nModel1(model1), m_nQ(q), m_nKind(kind), m_nRepetitions(repetitions) {}

void CResultNode::Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) {
    // Every early return below leaves this missing state.
    SetMissing(missing, iv, dv, sv);
    if (m_pResults == nullptr) return;
    // The r-th result of a model with several results per iteration; the first otherwise.
    const int32_t repetition = m_nRepetitions > 1 && g_nCurrentRepetition > 1 ? g_nCurrentRepetition : 1;
    SerialResultView result;
    // The row is the iteration whose result is read.
    if (!m_pResults->GetSerialResult(row, m_nModel1, repetition, result)) return;

    float value = 0.0f;
    if (m_nKind < 0) {
        // A likelihood-ratio test: its statistic is missing when either run failed.
        const float l1 = static_cast<float>(result.lnL);
        if (::orv::IsMissing(l1)) return;
        SerialResultView limited;
        if (!m_pResults->GetSerialResult(row, m_nQ, repetition, limited)) return;
        const float l2 = static_cast<float>(limited.lnL);
        if (::orv::IsMissing(l2)) return;
        // The statistic is twice the log-likelihood difference: -100 against -103 gives 6. A
        // statistic of zero or below gives a p-value of 1.
        const float t = static_cast<float>(2.0 * (static_cast<double>(l1) - static_cast<double>(l2)));
        value = t <= 0.0f ? 1.0f : ChiSquarePValue(-m_nKind, t);
        if (::orv::IsMissing(value)) return;  // degrees of freedom out of the tables
    } else if (m_nKind == 0) {
        double v = kMissingDouble;
        // q of 0 is the log-likelihood, and 1 to nValues index the values; any other q leaves
        // kMissingDouble.
        if (m_nQ == 0) v = result.lnL;
        else if (m_nQ > 0 && m_nQ <= result.nValues && result.values != nullptr) v = result.values[m_nQ - 1];
        value = static_cast<float>(v);
        if (::orv::IsMissing(value)) return;
    } else {
        // A q of -1 reads the auxiliary value; otherwise q is a channel of serial statistics.
        const double v = m_nQ == -1 ? result.auxValue : m_pResults->GetSerialStatistic(row, m_nQ);
        value = static_cast<float>(v);
        // An analogue the run could not give is missing like any other result.
        if (::orv::IsMissing(value)) return;
    }
    // The value has passed through float, so it carries only single precision.
    SetReal(missing, iv, dv, sv, static_cast<double>(value));
}

}  // namespace orv
