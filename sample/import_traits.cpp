// Trait columns of an import: new traits get a column in the store of their type, filled
// from the import rows; marker columns are completed to genotypes.
#include "sample/import_traits.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sample/import_fields.h"
#include "sample/import_session.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// The first '/' must stand between two characters.
bool IsWellFormedGenotype(const std::string& name) {
    const size_t p = name.find('/');
    return p != std::string::npos && p != 0 && p + 1 < name.size();
}

void SplitGenotype(const std::string& name, std::string& a, std::string& b) {
    const size_t p = name.find('/');
    a = TrimImportField(name.substr(0, p));
    b = p == std::string::npos ? std::string() : TrimImportField(name.substr(p + 1));
}

template <class T>
int32_t FirstFreeSlot(const std::array<std::unique_ptr<T[]>, kMaxTraitColumns>& store) {
    for (int32_t s = 0; s < kMaxTraitColumns; ++s)
        if (!store[static_cast<size_t>(s)]) return s;
    return -1;
}

template <class T>
int32_t NewColumn(std::array<std::unique_ptr<T[]>, kMaxTraitColumns>& store, int32_t length, T missing) {
    const int32_t slot = FirstFreeSlot(store);
    if (slot < 0) return -1;
    auto column = std::make_unique<T[]>(static_cast<size_t>(length));
    std::fill(column.get(), column.get() + length, missing);
    store[static_cast<size_t>(slot)] = std::move(column);
    return slot;
}

}  // namespace

bool CompleteGenotypeNames(TraitChar* trait) {
    if (trait == nullptr || !trait->Phenotypes) return true;
    CCharCodeList& list = *trait->Phenotypes;
    const size_t n = list.m_codes.size();
    struct Slot {
        CCharCode* code = nullptr;
        std::string text;
    } a, b, c;
    bool allWellFormed = true;
    for (const auto& code : list.m_codes) {
        const std::string& name = code->m_strName;
        if (IsWellFormedGenotype(name)) continue;
        allWellFormed = false;
        if (n > 3) return false;
        if (name.size() == 1 || (name.size() == 2 && name[0] == name[1])) {
            Slot& s = a.code == nullptr ? a : (b.code == nullptr ? b : c);
            s.code = code.get();
            s.text = name.substr(0, 1);
        } else {
            c.code = code.get();
            c.text = name;
        }
    }
    if (allWellFormed) return true;
    if (a.code && b.code && a.text.size() == 1 && b.text.size() == 1 && c.code && c.text.size() > 1) {
        a.code->SetName(a.text + "/" + a.text);
        b.code->SetName(b.text + "/" + b.text);
        c.code->SetName(a.text + "/" + b.text);
        return true;
    }
    if (n == 2 && a.code && a.text.size() == 1 && c.code && c.text.size() == 2 &&
        c.text.find(a.text[0]) != std::string::npos) {
        a.code->SetName(a.text + "/" + a.text);
        c.code->SetName(c.text.substr(0, 1) + "/" + c.text.substr(1, 1));
        return true;
    }
    return false;
}

void BuildMarkerLocus(TraitChar* trait) {
    if (trait == nullptr || !trait->Phenotypes) return;
    trait->Loci = std::make_unique<CLociList>();
    CLociList& loci = *trait->Loci;
    loci.m_pPhenotypes = trait->Phenotypes.get();
    loci.AddMember("Marker");
    CCharCodeList& alleles = loci.GetLocus(0)->m_alleles;
    for (const auto& code : trait->Phenotypes->m_codes) {
        std::string left, right;
        SplitGenotype(code->m_strName, left, right);
        for (const std::string& allele : {left, right})
            if (alleles.FindByName(allele) == nullptr) alleles.AddMember(allele);
    }
    const int32_t rows = loci.BuildGenotypeTables();
    for (const auto& code : trait->Phenotypes->m_codes) {
        std::string left, right;
        SplitGenotype(code->m_strName, left, right);
        for (int32_t r = 1; r <= rows; ++r) {
            const std::string x = loci.FormatTableCell(r, 1);
            const std::string y = loci.FormatTableCell(r, 2);
            if (!((x == left && y == right) || (x == right && y == left))) continue;
            int32_t& phenotype = loci.m_records[static_cast<size_t>(r - 1) * 3 + 2];
            if (phenotype == 0) {
                phenotype = code->m_nCode;
            } else if (code->m_nCode >= 0 && code->m_nCode < static_cast<int32_t>(loci.m_indexMap.size())) {
                loci.m_indexMap[static_cast<size_t>(code->m_nCode)] = phenotype;
            }
        }
    }
}

void CImportSession::FillTraitColumns(const MyStrAction& parser, const std::vector<std::string>& rows,
                                      const int32_t* relation, CVesku1Doc& sample) {
    auto& traitList = sample.traitList;
    auto firstNew = std::find_if(traitList.begin(), traitList.end(),
                                 [](const std::unique_ptr<TraitChar>& t) { return t->m_nSlot == -1; });
    if (firstNew == traitList.end()) return;

    const int32_t individuals = sample.m_nIndividuals;
    const int32_t length = individuals + 1;
    std::vector<TraitChar*> ints, reals, texts;
    for (auto it = firstNew; it != traitList.end(); ++it) {
        TraitChar* t = it->get();
        switch (t->m_nType) {
            case TraitChar::kInteger:
                t->m_nSlot = NewColumn(sample.pmas, length, kMissingInt);
                if (t->m_nSlot >= 0) ints.push_back(t);
                break;
            case TraitChar::kReal:
                t->m_nSlot = NewColumn(sample.pxmas, length, kMissingFloat);
                if (t->m_nSlot >= 0) reals.push_back(t);
                break;
            case TraitChar::kText:
            case TraitChar::kMarker:
                t->m_nSlot = NewColumn(sample.ptextmas, length, int32_t{0});
                if (t->m_nSlot >= 0) texts.push_back(t);
                break;
            default:
                break;
        }
    }
    sample.m_nIntColumns += static_cast<int32_t>(ints.size());
    sample.m_nRealColumns += static_cast<int32_t>(reals.size());
    sample.m_nTextColumns += static_cast<int32_t>(texts.size());

    const int32_t rowCount = static_cast<int32_t>(rows.size());
    auto eachRow = [&](auto&& store) {
        for (int32_t k = 0; k < rowCount; ++k) {
            const int32_t target = relation ? relation[k] : k;
            if (target < 0 || target >= individuals) continue;
            store(rows[static_cast<size_t>(k)], target);
        }
    };
    auto field = [&](const std::string& line, const TraitChar* t) {
        return TrimImportField(parser.GetField(line, t->m_nGridColumn));
    };
    eachRow([&](const std::string& line, int32_t target) {
        for (TraitChar* t : ints) {
            const std::string f = field(line, t);
            sample.pmas[static_cast<size_t>(t->m_nSlot)][target] = f == t->m_strMissing ? kMissingInt : ReadImportInt(f);
        }
    });
    eachRow([&](const std::string& line, int32_t target) {
        for (TraitChar* t : reals) {
            const std::string f = field(line, t);
            sample.pxmas[static_cast<size_t>(t->m_nSlot)][target] =
                f == t->m_strMissing ? kMissingFloat : static_cast<float>(ReadImportReal(f));
        }
    });
    eachRow([&](const std::string& line, int32_t target) {
        for (TraitChar* t : texts) {
            const std::string f = field(line, t);
            int32_t code = 0;
            if (f != t->m_strMissing) {
                code = t->Phenotypes->GetCode(f);
                if (code == 0) code = t->Phenotypes->AddMember(f);
            }
            sample.ptextmas[static_cast<size_t>(t->m_nSlot)][target] = code;
        }
    });

    for (TraitChar* t : texts) {
        if (t->m_nType != TraitChar::kMarker) continue;
        if (CompleteGenotypeNames(t))
            BuildMarkerLocus(t);
        else
            t->SetType(TraitChar::kText);
    }
}

}  // namespace orv
