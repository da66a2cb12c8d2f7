// A formula: its text, the node tree compiled from it and the document whose traits and
// individuals its names refer to. Only the text is stored; the tree is built again by
// Compile.
//
//     CMathForm form(text);
//     form.SetDocument(&doc);
//     if (form.Compile())            // false after the parser's message box
//         for (row ...) if (!form.GetRoot()->IsMissing(row)) ... GetInt / GetDouble / GetString
//
// The parser cuts a text at its weakest operator (the rightmost of the weakest class:
// "&|", then "!=<>", then "+-", then "/*"), parses the right side and then the left, and
// recognises constants, trait names, bracketed pedigree variables and functions at the
// leaves. Every error is reported at once in a message box (caption: the application's
// title); the rightmost error of a formula is the one reported. Texts longer than
// kMaxTextLength or nested deeper than kMaxDepth levels are refused with a message of
// their own, so no formula can exhaust the stack or memory. Numbers are read in the "C"
// locale whatever the user's locale is.
//
// Parsing may run on worker threads; it reads the document without a lock, so callers
// compile while the document does not change.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/archive.h"
#include "traits/mathnode.h"

namespace orv {

class CVesku1Doc;
class CSerialResults;

class CMathForm : public CObject {
    DECLARE_SERIAL(CMathForm)
public:
    static constexpr size_t kMaxTextLength = 10000;
    static constexpr int kMaxDepth = 500;

    CMathForm() = default;
    explicit CMathForm(const std::string& text) : m_strText(text) {}
    ~CMathForm() override;
    CMathForm(const CMathForm&) = delete;
    CMathForm& operator=(const CMathForm&) = delete;

    // What a row of this formula is. Trait formulas read individuals: bracketed names are
    // the pedigree variables. Formulas over a serial analysis (statistics, filters,
    // distributions, graphs) read iterations: in a document that keeps serial results a
    // bracketed name is a result reference ([model.k], [model.sk], [test]).
    enum RowKind { kIndividualRows, kIterationRows };
    void SetRowKind(RowKind kind) { m_rowKind = kind; }
    RowKind GetRowKind() const { return m_rowKind; }

    void SetDocument(CVesku1Doc* doc) { m_pDoc = doc; }
    CVesku1Doc* GetDocument() const { return m_pDoc; }
    const std::string& GetText() const { return m_strText; }
    void SetText(const std::string& text) { m_strText = text; }
    CMathNode* GetRoot() const { return m_pRoot; }
    int32_t GetRepetitionCount() const { return m_nRepetitions; }

    // Deletes the tree, parses the text and keeps the new tree; true when one was built.
    bool Compile();
    // The root of a new tree for text (owned by the caller), or null after its message
    // (or silently, for an empty text or operand and a few type failures).
    virtual CMathNode* Parse(const std::string& text);

    // The text alone.
    void Serialize(CArchive& ar) override;

    // Our own refusals of texts too long or too deeply nested.
    static std::string TooLongMessage();
    static std::string TooDeepMessage();

private:
    CMathNode* ParsePart(std::string_view text, int depth);
    CMathNode* ParseSplit(std::string_view text, size_t p, int depth);
    CMathNode* ParseComparison(std::string_view text, size_t p, int depth);
    CMathNode* ParseBracketed(std::string_view text);
    CMathNode* ParseFunction(std::string_view text, int depth);
    CMathNode* ParseIf(std::string_view args, int depth);
    CMathNode* ParsePV(std::string_view args, int depth);
    CMathNode* ParseNumberOrName(std::string_view text);
    CMathNode* ParseResultReference(std::string_view text, std::string_view name, const CSerialResults& results);

    std::string m_strText;
    CMathNode* m_pRoot = nullptr;   // owned
    CVesku1Doc* m_pDoc = nullptr;   // not owned
    int32_t m_nRepetitions = 0;
    RowKind m_rowKind = kIndividualRows;
};

}  // namespace orv
