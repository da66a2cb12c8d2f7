// The nodes of a compiled formula. A formula is a tree of nodes; each node computes, for
// one row (an individual of the sample), four outputs at once: a missing flag, a 32-bit
// integer, a double and a string. Which of them carries the value is the node's type,
// fixed when the tree is built. Nodes never show a message: whatever cannot be computed
// (an absent value, a parent not in the data, the logarithm of zero) comes out missing,
// and a missing operand makes its parent missing, except inside IsMis(, the short cuts of
// & and |, and the branch not taken by if(.
//
// Integer arithmetic wraps (two's complement, 32 bits) without undefined behaviour. The
// integer of a real value is truncated toward zero, saturated at the 32-bit limits, and 0
// for NaN. Division by zero and an exp( overflow give infinite values that are not
// missing; comparisons with NaN are false.
//
// A tree holds pointers into the document (columns, code lists, individuals, pedigree
// arrays) without owning them: build, evaluate and delete it while the document does not
// change. One tree must not be evaluated by two threads at once (PV( writes a scratch
// buffer); every caller builds its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/archive.h"

namespace orv {

class CCharCodeList;
class CObInd;
class CWorkArrays;

// Value types of a node.
enum : int32_t { kMathInt = 0, kMathReal = 1, kMathString = 2 };

// The integer a real value gives: truncated toward zero, saturated, 0 for NaN.
int32_t MathTruncate(double v);

class CMathNode : public CObject {
    DECLARE_SERIAL(CMathNode)
public:
    CMathNode() = default;
    explicit CMathNode(int32_t type) : m_nType(type) {}
    CMathNode(const CMathNode&) = delete;
    CMathNode& operator=(const CMathNode&) = delete;

    // Each getter evaluates the whole subtree once and returns one output; nothing is
    // cached between calls.
    int32_t IsMissing(int32_t row);
    int32_t GetInt(int32_t row);
    double GetDouble(int32_t row);
    std::string GetString(int32_t row);
    // Fills all four outputs for the row; the base does nothing.
    virtual void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row);
    int32_t GetType() const { return m_nType; }

    // Stores and reads nothing: trees are never stored, formulas are stored as text.
    void Serialize(CArchive& ar) override;

protected:
    int32_t m_nType = kMathInt;
};

// A constant: a number, a quoted text or [MissVal]. Never missing.
class CConstNode : public CMathNode {
    DECLARE_SERIAL(CConstNode)
public:
    CConstNode() = default;
    explicit CConstNode(int32_t value);
    explicit CConstNode(double value);
    explicit CConstNode(const std::string& value);

    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
    // Type, integer, real, string.
    void Serialize(CArchive& ar) override;

    int32_t IntValue() const { return m_nValue; }
    double RealValue() const { return m_dValue; }
    const std::string& StringValue() const { return m_strValue; }

private:
    int32_t m_nValue = 0;
    double m_dValue = 0.0;
    std::string m_strValue;
};

// The column of a trait: an integer column, a real column, or a coded column with its code
// list (a coded column without a code list reads as integers). Rows outside 0 .. rows-1,
// or a trait without a column, are missing.
class CColumnNode : public CMathNode {
public:
    CColumnNode(const int32_t* intColumn, int32_t rows);
    CColumnNode(const float* realColumn, int32_t rows);
    CColumnNode(const int32_t* codeColumn, const CCharCodeList* codes, int32_t rows);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;

private:
    const int32_t* m_pInt = nullptr;
    const float* m_pReal = nullptr;
    const CCharCodeList* m_pCodes = nullptr;
    int32_t m_nRows = 0;
};

// [Pedigree] 1, [Individual] 2, [Father] 3, [Mother] 4 (texts), [Sex] 5, [Proband] 6
// (integers) of the individual at the row. Never missing for a row of the list.
class CSpecialNode : public CMathNode {
public:
    CSpecialNode(const std::vector<std::unique_ptr<CObInd>>* individuals, int32_t kind);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;

private:
    const std::vector<std::unique_ptr<CObInd>>* m_pIndividuals;
    int32_t m_nKind;
};

class CSerialResults;

// A bracketed result reference of a serial analysis, read for an iteration (the row):
//   kind 0: value q (1-based) of the model's result, q = 0 its log-likelihood;
//   kind 1: the simulated analogue: q = -1 the result's second value, else statistic
//           channel q of the iteration's sample;
//   kind -df: the P-value of the likelihood-ratio test of model1 (free) against model q
//           (limited) with df degrees of freedom; 1 when the statistic is not above 0.
// Values are rounded to single precision. With more than one result per iteration the
// result read is the g_nCurrentRepetition-th of the model. Missing when the iteration or
// the result does not exist, or when the value read is missing.
class CResultNode : public CMathNode {
public:
    CResultNode(const CSerialResults* results, int32_t model1, int32_t q, int32_t kind, int32_t repetitions);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;

private:
    const CSerialResults* m_pResults;  // not owned
    int32_t m_nModel1;
    int32_t m_nQ;
    int32_t m_nKind;
    int32_t m_nRepetitions;
};

// Base of the operator and function nodes: a left and an optional right operand, owned.
// Type: the left's when there is no right; 0 when both are 0; otherwise 1.
class CBinaryNode : public CMathNode {
public:
    CBinaryNode(CMathNode* left, CMathNode* right);
    ~CBinaryNode() override;

protected:
    CMathNode* m_pLeft;
    CMathNode* m_pRight;
};

class CAddNode : public CBinaryNode {  // type 2 when either operand is a string
public:
    CAddNode(CMathNode* left, CMathNode* right);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CSubNode : public CBinaryNode {
public:
    using CBinaryNode::CBinaryNode;
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CMulNode : public CBinaryNode {
public:
    using CBinaryNode::CBinaryNode;
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CDivNode : public CBinaryNode {  // always real
public:
    CDivNode(CMathNode* left, CMathNode* right);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CNegNode : public CBinaryNode {  // leading minus; the operand's type
public:
    explicit CNegNode(CMathNode* operand) : CBinaryNode(operand, nullptr) {}
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};

// The six comparisons, left against right; integer results 0/1.
class CCompareNode : public CBinaryNode {
public:
    enum Relation { kEqual, kNotEqual, kGreater, kGreaterEqual, kLess, kLessEqual };
    CCompareNode(CMathNode* left, CMathNode* right, Relation relation);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;

private:
    Relation m_relation;
};
class CEqualNode : public CCompareNode {
public:
    CEqualNode(CMathNode* l, CMathNode* r) : CCompareNode(l, r, kEqual) {}
};
class CNotEqualNode : public CCompareNode {
public:
    CNotEqualNode(CMathNode* l, CMathNode* r) : CCompareNode(l, r, kNotEqual) {}
};
class CGreaterNode : public CCompareNode {
public:
    CGreaterNode(CMathNode* l, CMathNode* r) : CCompareNode(l, r, kGreater) {}
};
class CGreaterEqualNode : public CCompareNode {
public:
    CGreaterEqualNode(CMathNode* l, CMathNode* r) : CCompareNode(l, r, kGreaterEqual) {}
};
class CLessNode : public CCompareNode {
public:
    CLessNode(CMathNode* l, CMathNode* r) : CCompareNode(l, r, kLess) {}
};
class CLessEqualNode : public CCompareNode {
public:
    CLessEqualNode(CMathNode* l, CMathNode* r) : CCompareNode(l, r, kLessEqual) {}
};

// & (false dominates) and | (true dominates): three-valued, truth is the integer value.
class CAndNode : public CBinaryNode {
public:
    CAndNode(CMathNode* left, CMathNode* right);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class COrNode : public CBinaryNode {
public:
    COrNode(CMathNode* left, CMathNode* right);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};

// One-operand functions (the operand is kept as the left one).
class CNotNode : public CBinaryNode {  // NOT( and a leading !
public:
    explicit CNotNode(CMathNode* operand);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CIntNode : public CBinaryNode {
public:
    explicit CIntNode(CMathNode* operand);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CExpNode : public CBinaryNode {
public:
    explicit CExpNode(CMathNode* operand);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CLnNode : public CBinaryNode {  // missing below 1e-20
public:
    explicit CLnNode(CMathNode* operand);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CSqrtNode : public CBinaryNode {  // missing below 1e-20
public:
    explicit CSqrtNode(CMathNode* operand);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CIsMisNode : public CBinaryNode {  // never missing
public:
    explicit CIsMisNode(CMathNode* operand);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
class CAbsNode : public CBinaryNode {
public:
    explicit CAbsNode(CMathNode* operand) : CBinaryNode(operand, nullptr) {}
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};

// M(: the operand for the individual's mother; F( for its father. Missing when the parent
// is not in the data or lies outside the rows of the individual's pedigree.
class CMotherNode : public CBinaryNode {
public:
    CMotherNode(CMathNode* operand, const std::vector<std::unique_ptr<CObInd>>* individuals,
                const CWorkArrays* arrays);
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;

protected:
    // Row of the parent (father or mother) of the individual at row; -1 when none.
    int32_t ParentRow(int32_t row, bool father) const;
    // First and one past the last row of the 1-based pedigree p; false when p is not one.
    bool PedigreeRows(int32_t p, int32_t& first, int32_t& end) const;
    const std::vector<std::unique_ptr<CObInd>>* m_pIndividuals;
    const CWorkArrays* m_pArrays;
};
class CFatherNode : public CMotherNode {
public:
    using CMotherNode::CMotherNode;
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};
// S(: the operand for a sib: the first present among the later children of the
// individual's sibship, then the one just before it, then the earlier ones from the first.
// The sibship is the nuclear family of the pedigree in which the individual is a child.
class CSibNode : public CMotherNode {
public:
    using CMotherNode::CMotherNode;
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;
};

// if(condition, then, else). Type 0 when both branches are 0, 2 when both are 2, else 1.
class CIfNode : public CBinaryNode {
public:
    CIfNode(CMathNode* condition, CMathNode* thenBranch, CMathNode* elseBranch);
    ~CIfNode() override;
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;

private:
    CMathNode* m_pCondition;
};

// PV(x1..xn, y1..yn): 1 when the k-th smallest x is at most the k-th smallest y for every k.
class CPVNode : public CMathNode {
public:
    // Takes ownership of the 2n operands.
    CPVNode(int32_t pairs, CMathNode** operands);
    ~CPVNode() override;
    void Eval(int32_t& missing, int32_t& iv, double& dv, std::string& sv, int32_t row) override;

private:
    int32_t m_nPairs;
    std::vector<CMathNode*> m_operands;
    std::vector<double> m_scratch;  // 2n values, written while evaluating
};

}  // namespace orv
