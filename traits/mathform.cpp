/*
 * Turns formula text into a tree of CMathNode objects by recursive descent over string views.
 * ParsePart trims a piece and finds the rightmost operator of the weakest class outside quotes,
 * brackets and parentheses, then hands the piece to ParseSplit or ParseComparison; with no such
 * operator it treats the piece as a quoted text, a bracketed name, a function call, or a number or
 * name. Each Parse* method returns a new subtree owned by its caller, or null, and deletes any
 * subtrees it already built before returning null. Compile is the entry point that replaces the
 * owned root. m_pDoc and m_rowKind decide how names resolve, and result references store their
 * replicate count in m_nRepetitions as a side effect.
 */
#include "traits/mathform.h"

#include <locale.h>
#include <stdlib.h>

#include <limits>
#include <vector>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "sample/vesku1doc.h"
#include "traits/serialresults.h"

namespace orv {

IMPLEMENT_SERIAL(CMathForm, CObject, 0)

namespace {

// Whitespace test that does not depend on the locale, over the same six characters that isspace
// accepts in the "C" locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Narrows the view at both ends without copying; an all-blank text becomes an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Operator class of a character, weakest first: "&|", "!=<>", "+-", "/*"; -1 for none.
int OperatorClass(char c) {
    // ParsePart cuts at the lowest class, so the lower the class the weaker the binding: in
    // "a+b*c" the '+' (class 2) wins over the '*' (class 3) and the text is cut there.
    switch (c) {
        case '&': case '|': return 0;
        case '!': case '=': case '<': case '>': return 1;
        case '+': case '-': return 2;
        case '/': case '*': return 3;
        default: return -1;
    }
}

// The parser's messages go to the application's message box, whatever thread parses.
// Every text is built by concatenation; only numbers are formatted.
void Report(const std::string& text) { MessageBox(text, std::string(), MB_OK); }

// Copies a view into a std::string so it can be concatenated into a message.
std::string Str(std::string_view s) { return std::string(s); }

// The decimal digits of text, saturated at the largest 32-bit integer.
int32_t ReadInteger(std::string_view digits) {
    // Before each test the 64-bit accumulator holds at most ten times the 32-bit maximum plus 9,
    // so it cannot overflow. Reading stops at the first non-digit, so an empty text gives 0, and
    // "99999999999" gives 2147483647.
    int64_t value = 0;
    for (char c : digits) {
        if (!IsDigit(c)) break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// The leading part of text read as a double (sign, digits, point, exponent), in the "C"
// locale whatever LC_NUMERIC says.
double ReadReal(std::string_view text) {
    // Created on first use. A function-local static is initialised only once even when several
    // threads parse, and it is kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod_l needs a terminated string, which a string_view does not guarantee, hence the copy.
    const std::string copy(text);
    // Conversion stops at the first character that cannot continue a number; a text with no number
    // gives 0.
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

}  // namespace

// The form is the tree's only owner, which is why copying is deleted.
CMathForm::~CMathForm() { delete m_pRoot; }

std::string CMathForm::TooLongMessage() {
    return "Expression is longer than " + std::to_string(kMaxTextLength) + " characters !";
}

std::string CMathForm::TooDeepMessage() {
    return "Expression is nested deeper than " + std::to_string(kMaxDepth) + " levels !";
}

bool CMathForm::Compile() {
    // The old tree is freed and the pointer cleared before parsing, so a failed compile leaves a
    // null root rather than a dangling one.
    delete m_pRoot;
    m_pRoot = nullptr;
    // Reset here because ParseResultReference only raises the count, and only when a reference has
    // more than one replicate.
    m_nRepetitions = 0;
    m_pRoot = Parse(m_strText);
    return m_pRoot != nullptr;
}

CMathNode* CMathForm::Parse(const std::string& text) {
    // Only the whole text is measured; nesting is limited separately by the depth that ParsePart
    // checks.
    if (text.size() > kMaxTextLength) {
        Report(TooLongMessage());
        return nullptr;
    }
    // Depth starts at 1 and each operand adds one, so at most kMaxDepth levels are parsed.
    return ParsePart(text, 1);
}

void CMathForm::Serialize(CArchive& ar) {
    // Loading restores only the text; the caller must Compile again to get a tree.
    if (ar.IsStoring()) ar << m_strText;
    else ar >> m_strText;
}

CMathNode* CMathForm::ParsePart(std::string_view text, int depth) {
    // Tested first, so a text nested too deeply is refused before its piece is scanned.
    if (depth > kMaxDepth) {
        Report(TooDeepMessage());
        return nullptr;
    }
    const std::string_view t = Trim(text);
    // An empty piece, such as the absent right operand of "a+", fails without a message.
    if (t.empty()) return nullptr;

    // Find the rightmost operator of the weakest class outside quotations, brackets and
    // parentheses.
    bool quoted = false;
    int brackets = 0, parens = 0;
    size_t split = std::string_view::npos;
    int splitClass = 4;
    // The scan runs from the right and keeps a class only when it is strictly weaker, which leaves
    // the rightmost operator of the weakest class. Operators of one class therefore group to the
    // left: "a-b-c" is cut at the second '-' and becomes (a-b)-c.
    for (size_t i = t.size(); i-- > 0;) {
        const char c = t[i];
        // Quote marks have no escape; every '"' toggles the state.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        // The counts run backwards, so closing marks increase them. Brackets are tested before
        // parentheses, so parentheses inside brackets are not counted.
        if (c == ']') { ++brackets; continue; }
        if (c == '[') { --brackets; continue; }
        if (brackets != 0) continue;
        if (c == ')') { ++parens; continue; }
        if (c == '(') { --parens; continue; }
        if (parens != 0) continue;
        const int cls = OperatorClass(c);
        if (cls < 0) continue;
        // The sign of a number's exponent (1e-5, 2.5E+3) is no operator.
        if ((c == '+' || c == '-') && i >= 2 && (t[i - 1] == 'e' || t[i - 1] == 'E') &&
            (IsDigit(t[i - 2]) || t[i - 2] == '.'))
            continue;
        // The strict comparison keeps the first operator found of the weakest class, which is the
        // rightmost one.
        if (cls < splitClass) {
            splitClass = cls;
            split = i;
        }
    }
    // A count left over, or an open quote, means an unmatched mark somewhere in the piece.
    if (quoted || brackets != 0 || parens != 0) {
        Report("Quotation mark or brackets are not closed <" + Str(t) + "> !");
        return nullptr;
    }
    // Comparisons need their own handling of two-character operators and of a leading '!'; every
    // other class goes to ParseSplit.
    if (split != std::string_view::npos)
        return splitClass == 1 ? ParseComparison(t, split, depth) : ParseSplit(t, split, depth);

    // With no operator outside marks, the last character decides the kind of leaf.
    switch (t.back()) {
        case '"':
            // Balanced quotes that do not open the piece, as in a"b", fall through to the message
            // about an unclosed quotation mark.
            if (t.size() >= 2 && t.front() == '"') return new CConstNode(Str(t.substr(1, t.size() - 2)));
            Report("Quotation mark is not closed <" + Str(t) + "> !");
            return nullptr;
        // Only a piece that also starts with '[' is accepted there; "x[1]" is reported.
        case ']': return ParseBracketed(t);
        // A closing parenthesis means a parenthesised group or a function call.
        case ')': return ParseFunction(t, depth);
        default: return ParseNumberOrName(t);
    }
}

// The right operand is parsed before the left. An error on the right is therefore reported first,
// and the left side is then never parsed.
CMathNode* CMathForm::ParseSplit(std::string_view t, size_t p, int depth) {
    const char o = t[p];
    CMathNode* right = ParsePart(t.substr(p + 1), depth + 1);
    if (right == nullptr) return nullptr;
    CMathNode* left = nullptr;
    // A leading operator is allowed only as unary minus, which binds weaker than * and /: "-a*b"
    // is cut at the '-' and becomes -(a*b).
    if (p > 0) {
        left = ParsePart(t.substr(0, p), depth + 1);
        if (left == nullptr) {
            delete right;
            return nullptr;
        }
    } else if (o != '-') {
        delete right;
        Report("Left sign must be only <-> ! <" + Str(t) + ">");
        return nullptr;
    }
    // Only '+' accepts a text operand, as concatenation; a unary minus skips this test.
    if (left != nullptr && o != '+' && (left->GetType() == kMathString || right->GetType() == kMathString)) {
        delete left;
        delete right;
        Report("Incompatible types in <" + Str(t) + ">");
        return nullptr;
    }
    // ParseSplit only receives '|', '&', '+', '-', '*' and '/', so the default is division.
    switch (o) {
        case '|': return new COrNode(left, right);
        case '&': return new CAndNode(left, right);
        case '+': return new CAddNode(left, right);
        case '-': return left != nullptr ? static_cast<CMathNode*>(new CSubNode(left, right)) : new CNegNode(right);
        case '*': return new CMulNode(left, right);
        default: return new CDivNode(left, right);
    }
}

// As in ParseSplit, the right side is parsed first.
CMathNode* CMathForm::ParseComparison(std::string_view t, size_t p, int depth) {
    const char o = t[p];
    CMathNode* right = ParsePart(t.substr(p + 1), depth + 1);
    if (right == nullptr) return nullptr;
    // The split lands on '!' only when no '=', '<' or '>' stands to its right. So "a!=b" never
    // comes here, but "!a" and "a!b" do.
    if (o == '!') {
        // A leading ! is NOT( of an integer operand; anywhere else it is out of place.
        if (right->GetType() != kMathInt) {
            delete right;
            return nullptr;
        }
        if (p == 0) return new CNotNode(right);
        delete right;
        Report("Wrong substring <" + Str(t) + ">");
        return nullptr;
    }
    size_t leftEnd = p;
    char two = 0;  // first character of a two-character operator
    // The split is at the rightmost '=', so its left neighbour forms a two-character operator: in
    // "a<=b", p is 2, two is '<' and the left side is "a".
    if (o == '=' && p > 0 && (t[p - 1] == '!' || t[p - 1] == '=' || t[p - 1] == '<' || t[p - 1] == '>')) {
        two = t[p - 1];
        if (two == '=') {
            delete right;
            Report("Double <=> ! <" + Str(t) + ">");
            return nullptr;
        }
        leftEnd = p - 1;
    }
    // An empty left side fails without a message.
    CMathNode* left = ParsePart(t.substr(0, leftEnd), depth + 1);
    if (left == nullptr) {
        delete right;
        return nullptr;
    }
    // A two-character operator takes precedence; otherwise the single character decides.
    switch (two) {
        case '!': return new CNotEqualNode(left, right);
        case '<': return new CLessEqualNode(left, right);
        case '>': return new CGreaterEqualNode(left, right);
        default: break;
    }
    switch (o) {
        case '=': return new CEqualNode(left, right);
        case '<': return new CLessNode(left, right);
        // Only '>' remains here.
        default: return new CGreaterNode(left, right);
    }
}

CMathNode* CMathForm::ParseBracketed(std::string_view t) {
    // Reached only when the piece ends in ']' with no operator outside marks; a name written
    // before the bracket is refused.
    if (t.front() != '[') {
        Report("Wrong substring <" + Str(t) + "> !");
        return nullptr;
    }
    // The name is not trimmed, so "[ Sex]" matches nothing.
    const std::string_view name = t.substr(1, t.size() - 2);
    // Over the iterations of a serial analysis a bracketed name is a result reference.
    if (m_rowKind == kIterationRows)
        if (const auto* results = dynamic_cast<const CSerialResults*>(m_pDoc)) return ParseResultReference(t, name, *results);

    // Over individuals a bracketed name is a pedigree variable or [MissVal], compared with case.
    static const char* const kSpecial[] = {"Pedigree", "Individual", "Father", "Mother", "Sex", "Proband"};
    // kind is the 1-based position in kSpecial. CSpecialNode gives kinds 5 and 6 (Sex, Proband) an
    // integer type and the others a text type.
    for (int32_t kind = 1; kind <= 6; ++kind)
        if (name == kSpecial[kind - 1]) return new CSpecialNode(m_pDoc != nullptr ? &m_pDoc->indList : nullptr, kind);
    // [MissVal] is a real constant holding kMissingDouble. ParseIf recognises it as the missing
    // value that may stand opposite a text.
    if (name == "MissVal") return new CConstNode(kMissingDouble);
    Report("Special parameter name is wrong <" + Str(t) + "> !");
    return nullptr;
}

CMathNode* CMathForm::ParseFunction(std::string_view t, int depth) {
    // A plain parenthesised group adds one level of depth and is parsed as a whole.
    if (t.front() == '(') return ParsePart(t.substr(1, t.size() - 2), depth + 1);
    // if( and PV( receive their arguments without the parentheses and keep the current depth; they
    // add one level for each argument.
    if (t.starts_with("if(")) return ParseIf(t.substr(3, t.size() - 4), depth);
    if (t.starts_with("PV(")) return ParsePV(t.substr(3, t.size() - 4), depth);

    // Names are matched as case-sensitive prefixes that include the opening parenthesis, so
    // "SQRT(x)" is no function.
    enum Fn { kSqrt, kExp, kInt, kLn, kIsMis, kAbs, kNot, kFather, kMother, kSib };
    static const struct {
        const char* name;
        Fn fn;
    } kFunctions[] = {{"sqrt(", kSqrt}, {"exp(", kExp},     {"int(", kInt},   {"ln(", kLn}, {"IsMis(", kIsMis},
                      {"abs(", kAbs},   {"NOT(", kNot},     {"F(", kFather},  {"M(", kMother}, {"S(", kSib}};
    for (const auto& f : kFunctions) {
        const std::string_view name(f.name);
        if (!t.starts_with(name)) continue;
        // The inner text stops before the final ')'. The operand is parsed before any type check.
        const std::string_view inner = t.substr(name.size(), t.size() - name.size() - 1);
        CMathNode* operand = ParsePart(inner, depth + 1);
        if (operand == nullptr) return nullptr;
        // Without a document the relative nodes get null pointers, which leave their results
        // missing.
        const std::vector<std::unique_ptr<CObInd>>* individuals = m_pDoc != nullptr ? &m_pDoc->indList : nullptr;
        const CWorkArrays* arrays = m_pDoc != nullptr ? m_pDoc->Work_Array.get() : nullptr;
        switch (f.fn) {
            case kSqrt:
            case kExp:
            case kLn:
                // A text operand fails here without a message.
                if (operand->GetType() == kMathString) {
                    delete operand;
                    return nullptr;
                }
                if (f.fn == kSqrt) return new CSqrtNode(operand);
                if (f.fn == kExp) return new CExpNode(operand);
                return new CLnNode(operand);
            // int( accepts texts too and reads their digits.
            case kInt: return new CIntNode(operand);
            case kIsMis: return new CIsMisNode(operand);
            case kAbs: return new CAbsNode(operand);
            case kNot:
                // Of all the functions, only NOT( demands an integer operand and reports a wrong
                // one.
                if (operand->GetType() != kMathInt) {
                    delete operand;
                    Report("Wrong type for logical NOT <" + Str(Trim(inner)) + "> !");
                    return nullptr;
                }
                return new CNotNode(operand);
            case kFather: return new CFatherNode(operand, individuals, arrays);
            case kMother: return new CMotherNode(operand, individuals, arrays);
            case kSib: return new CSibNode(operand, individuals, arrays);
        }
    }
    // A parenthesised name that matches no function, such as "foo(x)", is looked up as a trait
    // name and is normally reported as not found.
    return ParseNumberOrName(t);
}

CMathNode* CMathForm::ParseIf(std::string_view args, int depth) {
    // The commas are found by plain search: the condition and the then-branch cannot hold
    // a comma of their own, the else-branch can.
    const size_t c1 = args.find(',');
    // Fewer than two commas give the arity messages; any further comma belongs to the else-branch.
    if (c1 == std::string_view::npos) {
        Report("Function if(,,) does not accept 1 parameter ! <" + Str(args) + ">");
        return nullptr;
    }
    const size_t c2 = args.find(',', c1 + 1);
    if (c2 == std::string_view::npos) {
        Report("Function if(,,) does not accept 2 parameters ! <" + Str(args) + ">");
        return nullptr;
    }
    // A condition that fails to parse gets the same type message as one that is not an integer.
    CMathNode* condition = ParsePart(args.substr(0, c1), depth + 1);
    if (condition == nullptr || condition->GetType() != kMathInt) {
        delete condition;
        Report("Wrong expression type of first parameter in <if>!");
        return nullptr;
    }
    // The else-branch is parsed only after the then-branch succeeded, so on failure at most one
    // branch is non-null.
    CMathNode* branches[2] = {ParsePart(args.substr(c1 + 1, c2 - c1 - 1), depth + 1), nullptr};
    if (branches[0] != nullptr) branches[1] = ParsePart(args.substr(c2 + 1), depth + 1);
    if (branches[0] == nullptr || branches[1] == nullptr) {
        delete condition;
        delete branches[0];
        return nullptr;
    }
    // A text in one branch allows only a missing value in the other, which becomes "".
    const bool text0 = branches[0]->GetType() == kMathString, text1 = branches[1]->GetType() == kMathString;
    if (text0 != text1) {
        // A reference into the array, so the replacement below lands in the branch itself. For
        // if(c,"yes",[MissVal]) the else-branch becomes the constant "".
        CMathNode*& other = text0 ? branches[1] : branches[0];
        const auto* constant = dynamic_cast<const CConstNode*>(other);
        // The other branch must be a constant whose real or integer value is the missing one. Any
        // other number, or any computed operand, makes the types incompatible.
        if (constant == nullptr || (constant->RealValue() != kMissingDouble && constant->IntValue() != kMissingInt)) {
            delete condition;
            delete branches[0];
            delete branches[1];
            Report("Incompatible types of parameters in <if>!");
            return nullptr;
        }
        delete other;
        other = new CConstNode(std::string());
    }
    return new CIfNode(condition, branches[0], branches[1]);
}

CMathNode* CMathForm::ParsePV(std::string_view args, int depth) {
    std::vector<std::string_view> items;
    // Every comma separates items, including commas inside nested parentheses. "PV()" gives one
    // empty item, which counts as odd.
    for (size_t start = 0;;) {
        const size_t comma = args.find(',', start);
        items.push_back(args.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Values come in pairs. The first half are the x values and the second half the y values that
    // CPVNode compares, as in PV(x1,x2,y1,y2).
    if (items.size() % 2 != 0) {
        Report("Function PV() does not accept odd number of parameters ! <" + Str(args) + ">");
        return nullptr;
    }
    std::vector<CMathNode*> operands;
    for (size_t i = 0; i < items.size(); ++i) {
        CMathNode* node = ParsePart(items[i], depth + 1);
        // A failed parse and a text operand both report the item's 1-based position; the operands
        // built so far are deleted.
        if (node == nullptr || node->GetType() == kMathString) {
            delete node;
            for (CMathNode* n : operands) delete n;
            Report("Wrong expression type of " + std::to_string(i + 1) + " parameter in <PV>!");
            return nullptr;
        }
        operands.push_back(node);
    }
    // The node takes over the operand pointers; the local vector only held them.
    return new CPVNode(static_cast<int32_t>(operands.size() / 2), operands.data());
}

CMathNode* CMathForm::ParseNumberOrName(std::string_view t) {
    bool sign = false, point = false, exponent = false, real = false, name = false;
    // Classifies the piece from right to left. Digits are skipped, and a sign is accepted only
    // when no sign, point or exponent letter lies to its right. Only one point is allowed. An 'e'
    // or 'E' with a point to its right, or a second one, makes the piece a name, as does any other
    // character, which also ends the scan.
    for (size_t i = t.size(); i-- > 0 && !name;) {
        const char c = t[i];
        if (IsDigit(c)) continue;
        switch (c) {
            case '+':
            case '-':
                // In "1e+5.0" the sign is met after the point has been seen, so it is reported.
                if (sign || point || exponent) {
                    Report(std::string("Sign <") + c + "> is not on correct place ! <" + Str(t) + ">");
                    return nullptr;
                }
                real = sign = true;
                break;
            case '.':
                if (point) {
                    Report("Sign <.> is not on correct place ! <" + Str(t) + ">");
                    return nullptr;
                }
                real = point = true;
                break;
            case 'e':
            case 'E':
                if (exponent || point) name = true;
                else real = exponent = true;
                break;
            default: name = true; break;
        }
    }
    // Pure digits give a saturated integer constant; any sign, point or exponent gives a real
    // constant. "12" becomes integer 12 and "2.5E+3" becomes real 2500.
    if (!name) return real ? new CConstNode(ReadReal(t)) : new CConstNode(ReadInteger(t));

    // A trait, by name in any case.
    if (m_pDoc != nullptr)
        for (const auto& trait : m_pDoc->traitList) {
            // Trait names match without regard to case, and the first match wins. Without a
            // document every name is reported as not found.
            if (!EqualNoCase(trait->m_strName, t)) continue;
            const int32_t slot = trait->m_nSlot;
            // A slot out of range gives a column node with no data, which is missing on every row.
            const bool hasSlot = slot >= 0 && slot < kMaxTraitColumns;
            const int32_t rows = m_pDoc->m_nIndividuals;
            switch (trait->m_nType) {
                // Integer traits read pmas and real traits the float columns of pxmas. Other
                // traits read the code columns of ptextmas together with their phenotype names,
                // which makes a text node when the trait has a code list.
                case TraitChar::kInteger: return new CColumnNode(hasSlot ? m_pDoc->pmas[slot].get() : nullptr, rows);
                case TraitChar::kReal: return new CColumnNode(hasSlot ? m_pDoc->pxmas[slot].get() : nullptr, rows);
                default:
                    return new CColumnNode(hasSlot ? m_pDoc->ptextmas[slot].get() : nullptr, trait->Phenotypes.get(),
                                           rows);
            }
        }
    Report("Trait <" + Str(t) + "> is not found !");
    return nullptr;
}

CMathNode* CMathForm::ParseResultReference(std::string_view t, std::string_view name, const CSerialResults& results) {
    const std::string n(name);
    // The search for '.' starts at the second character, so a leading dot is part of a test name.
    const size_t dot = name.find('.', 1);
    if (dot == std::string_view::npos) {
        // A likelihood-ratio test, by its name.
        SerialTestInfo test;
        // A test whose free model id is not positive counts as not found.
        if (!results.FindSerialTest(n, test) || test.freeModelId <= 0) {
            Report("LH Ratio <" + n + "> is not found !");
            return nullptr;
        }
        const int32_t repetitions = results.SerialReplicates(test.freeModelId);
        // The count is only raised here, never cleared, so the last reference with several
        // replicates decides it.
        if (repetitions > 1) m_nRepetitions = repetitions;
        // The negative kind tells CResultNode to compute a likelihood-ratio p-value with test.df
        // degrees of freedom, and q carries the limited model's id.
        return new CResultNode(&results, test.freeModelId, test.limitedModelId, -test.df, repetitions);
    }

    // model "." parameter, "s" before the parameter for its simulated analogue.
    const std::string model(name.substr(0, dot));
    std::string_view parameter = name.substr(dot + 1);
    int32_t kind = 0;
    // A leading 's' or 'S' selects the simulated analogue: "[m.s3]" has kind 1 and parameter "3".
    if (!parameter.empty() && (parameter.front() == 's' || parameter.front() == 'S')) {
        kind = 1;
        parameter.remove_prefix(1);
    }
    if (parameter.empty()) {
        Report("Parameter number  <" + n + "> is not present !");
        return nullptr;
    }
    for (char c : parameter)
        if (!IsDigit(c)) {
            Report("Wrong parameter number  <" + n + ">  !");
            return nullptr;
        }
    // Only digits remain by now, so the read cannot stop early; it can only saturate.
    int32_t q = ReadInteger(parameter);

    SerialModelInfo info;
    // An unknown model is tried as a trait whose name is the bracketed text, brackets included.
    if (!results.FindSerialModel(model, info)) return ParseNumberOrName(t);
    if (info.nReplicates > 1) m_nRepetitions = info.nReplicates;
    // Parameter 0 stands for the model's log-likelihood.
    if (q == 0 && info.kind == kSerialKindTdt) {
        Report("For TDT model <" + model + "> LH is not computed !");
        return nullptr;
    }
    // Parameter numbers from 0 to nParameters are accepted.
    if (q > info.nParameters) {
        Report("Parameter number is greater then count of parameters for model <" + model + "> !");
        return nullptr;
    }
    // For an analogue, parameter 0 becomes -1. Any other parameter becomes the channel that
    // SerialAnalogChannel returns for its 0-based index, so "[m.s3]" asks for index 2. A negative
    // channel is reported.
    if (kind == 1) {
        if (q == 0) {
            q = -1;  // the result's second value
        } else {
            q = results.SerialAnalogChannel(info.id, q - 1);
            if (q < 0) {
                Report("Simulated Analog for parameter <" + n + "> is not initialized !");
                return nullptr;
            }
        }
    }
    return new CResultNode(&results, info.id, q, kind, info.nReplicates);
}

}  // namespace orv
