/*
 * Implements the trait descriptor: a numbered default, type changes, copying a marker's settings,
 * display text of one stored value, and archiving. The code lists (Phenotypes, and Loci linked to
 * it) are made together by MakeCodeLists. SetType and Serialize create them when the type is or
 * becomes text or marker and drop them when it is or becomes neither. FormatValue reads only the
 * store that matches the type, at the descriptor's slot, and names a coded value through
 * Phenotypes.
 */
#include "sample/traitchar.h"

#include <charconv>
#include <cstdio>

#include "framework/core/missing.h"
#include "sample/vesku1doc.h"

namespace orv {

IMPLEMENT_SERIAL(TraitChar, CObject, 0)

namespace {

std::string FormatInt(int32_t v) {
    // Sixteen characters hold any int32_t, whose longest form is 11 characters with the sign.
    char buf[16];
    // to_chars writes no terminator, so the string is built from buf up to res.ptr.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// "%8.4f" without the locale: four decimals, right-aligned in eight characters.
std::string FormatFixed84(double v) {
    char buf[64];
    // to_chars ignores the locale, so the decimal point never depends on it; for example 3.14159
    // gives "3.1416", padded below to "  3.1416".
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string s(buf, res.ptr);
    // Results longer than eight characters are kept whole, not cut.
    if (s.size() < 8) s.insert(0, 8 - s.size(), ' ');
    return s;
}

}  // namespace

TraitChar::TraitChar(int32_t number)
    : m_nNumber(number), m_nType(kInteger), m_strMissing(" "), m_nGridColumn(number + 5) {
    char buf[32];
    // "%2d" pads one digit with a space: number 7 gives "Trait  7".
    std::snprintf(buf, sizeof buf, "Trait %2d", static_cast<int>(number));
    m_strName = buf;
}

void TraitChar::MakeCodeLists() {
    Phenotypes = std::make_unique<CCharCodeList>();
    Loci = std::make_unique<CLociList>();
    // Loci keeps a plain pointer to Phenotypes; both are replaced together here, so the link
    // always names the current list.
    Loci->m_pPhenotypes = Phenotypes.get();
}

void TraitChar::SetType(int32_t type) {
    if (type == m_nType) return;
    const bool wasCoded = IsCoded();
    const bool willBeCoded = type == kText || type == kMarker;
    // Between text (3) and marker (4) the lists stay as they are, codes included.
    if (!(wasCoded && willBeCoded)) {
        if (willBeCoded) {
            MakeCodeLists();
        } else if (wasCoded) {
            Loci.reset();
            Phenotypes.reset();
        }
    }
    m_nType = type;
}

void TraitChar::CopyFrom(const TraitChar& source) {
    // Copying onto itself would let MakeCodeLists discard the source's lists before they are read.
    if (&source == this) return;
    m_nType = source.m_nType;
    m_strMissing = source.m_strMissing;
    m_nOriginKind = source.m_nOriginKind;
    if (m_nType == kMarker) {
        m_dPosition = source.m_dPosition;
        // Any lists this descriptor had are replaced by empty ones before the copies are made.
        MakeCodeLists();
        if (source.Phenotypes) Phenotypes->Copy(*source.Phenotypes);
        if (source.Loci) Loci->CopyLoci(*source.Loci);  // keeps the link MakeCodeLists made
    } else if (IsCoded() && !Phenotypes) {
        // A coded descriptor always has its lists.
        MakeCodeLists();
    }
}

std::string TraitChar::FormatValue(int32_t row, const IntColumnStore& intStore, const RealColumnStore& realStore,
                                   const IntColumnStore& textStore) const {
    // A negative row or a slot outside 0 .. kMaxTraitColumns-1 gives empty text.
    if (row < 0 || m_nSlot < 0 || m_nSlot >= kMaxTraitColumns) return std::string();
    switch (m_nType) {
        case kInteger: {
            if (intStore[m_nSlot] == nullptr) return std::string();
            const int32_t v = intStore[m_nSlot][row];
            return IsMissing(v) ? std::string() : FormatInt(v);
        }
        case kReal: {
            if (realStore[m_nSlot] == nullptr) return std::string();
            const float x = realStore[m_nSlot][row];
            return IsMissing(x) ? std::string() : FormatFixed84(static_cast<double>(x));
        }
        case kText:
        case kMarker: {
            if (textStore[m_nSlot] == nullptr) return std::string();
            const int32_t c = textStore[m_nSlot][row];
            // A missing code, or a coded trait without lists, shows as empty text.
            if (IsMissingCode(c) || !Phenotypes) return std::string();
            return Phenotypes->GetName(c);
        }
        default:
            return std::string();
    }
}

void TraitChar::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The field order is the file format; loading below reads the same fields in the same
        // order.
        ar << m_nNumber << m_strName << m_nType << m_strMissing << m_nGridColumn << m_nSlot << m_nOriginKind;
        // The origin fields are written only for a non-negative origin kind, the same test loading
        // uses.
        if (m_nOriginKind >= 0) ar << m_nOriginId << m_strOrigin << m_strDescription;
        if (m_nType == kMarker) ar << m_dPosition;
        if (IsCoded()) {
            // A coded descriptor always has its lists; should one be missing, empty lists
            // keep the file readable.
            CCharCodeList emptyCodes;
            CLociList emptyLoci;
            (Phenotypes ? *Phenotypes : emptyCodes).Serialize(ar);
            (Loci ? *Loci : emptyLoci).Serialize(ar);
        }
        // Return here so storing never falls through into loading.
        return;
    }

    ar >> m_nNumber >> m_strName >> m_nType >> m_strMissing >> m_nGridColumn >> m_nSlot >> m_nOriginKind;
    if (m_nOriginKind >= 0) ar >> m_nOriginId >> m_strOrigin >> m_strDescription;
    // Lists are made for every type first and dropped below for uncoded ones, so a coded trait
    // always reads into fresh, linked lists.
    MakeCodeLists();
    // Files of version 4 or older hold no position; such a marker keeps the m_dPosition it already
    // had.
    if (m_nType == kMarker && ar.GetFileVersion() > 4) ar >> m_dPosition;
    if (IsCoded()) {
        Phenotypes->Serialize(ar);
        Loci->Serialize(ar);
    } else {
        Loci.reset();
        Phenotypes.reset();
    }
}

}  // namespace orv
