// Descriptor of one trait column of a sample: key, name, type, where its values live in
// the document's column stores, how it was made, and for text-coded and marker traits
// the code lists that name its values.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/archive.h"
#include "sample/charcode.h"
#include "sample/columnstore.h"

namespace orv {

class TraitChar : public CObject {
    DECLARE_SERIAL(TraitChar)
public:
    enum : int32_t { kInteger = 1, kReal = 2, kText = 3, kMarker = 4 };

    TraitChar() = default;
    // Number n, name "Trait %2d", integer type, missing-value text " ", grid column n + 5.
    explicit TraitChar(int32_t number);
    TraitChar(const TraitChar&) = delete;
    TraitChar& operator=(const TraitChar&) = delete;

    void Serialize(CArchive& ar) override;
    // Gives a fresh marker descriptor the type, missing-value text, origin kind and, for a
    // marker source, the position and copies of the code lists of source.
    virtual void CopyFrom(const TraitChar& source);

    void SetName(const std::string& name) { m_strName = name; }
    // Creates the code lists when the type becomes coded (3 or 4) and deletes them when it
    // stops being coded; between 3 and 4 they are kept.
    void SetType(int32_t type);
    bool IsCoded() const { return m_nType == kText || m_nType == kMarker; }

    // Display text of the value in row (0-based individual) of the trait's column, taken
    // from the store of its type; empty for a missing value or a trait without a column.
    std::string FormatValue(int32_t row, const IntColumnStore& intStore, const RealColumnStore& realStore,
                            const IntColumnStore& textStore) const;

    int32_t m_nNumber = 0;         // key, unique in the document
    std::string m_strName;
    int32_t m_nType = 0;           // 1 integer, 2 real, 3 text-coded, 4 marker
    std::string m_strMissing;      // token of a missing value in imported text
    int32_t m_nGridColumn = 0;
    int32_t m_nSlot = -1;          // column slot (0..299) in the store of its type; -1 none
    std::unique_ptr<CCharCodeList> Phenotypes;  // types 3 and 4 only
    std::unique_ptr<CLociList> Loci;            // types 3 and 4 only; linked to Phenotypes
    int32_t m_nOriginId = 0;
    std::string m_strOrigin;       // for a formula trait, the formula
    std::string m_strDescription;
    double m_dPosition = 0.0;      // map position of a marker
    int32_t m_nOriginKind = 0;     // negative: no origin record

private:
    void MakeCodeLists();
};

}  // namespace orv
