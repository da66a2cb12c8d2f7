// Trait columns of an import: new traits get a column in the store of their type, filled
// from the import rows; marker columns are completed to genotypes.
#include "sample/import_traits.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "sample/import_fields.h"
#include "sample/import_session.h"
#include "sample/trait_addition.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// The free slots of a store, ascending.
template <class T>
std::vector<int32_t> FreeSlots(const std::array<std::unique_ptr<T[]>, kMaxTraitColumns>& store) {
    std::vector<int32_t> out;
    for (int32_t s = 0; s < kMaxTraitColumns; ++s)
        if (!store[static_cast<size_t>(s)]) out.push_back(s);
    return out;
}

template <class T>
std::unique_ptr<T[]> MissingColumn(int32_t length, T missing) {
    auto column = std::make_unique<T[]>(static_cast<size_t>(std::max(length, 1)));
    std::fill(column.get(), column.get() + std::max(length, 1), missing);
    return column;
}

}  // namespace

namespace {

// A short form holds no "/": the completion joins its characters with one, so a "/" of its
// own would give an allele "/" or an empty one (A/ with A would become A// and A/A).
bool IsShortForm(const std::string& name) { return name.find('/') == std::string::npos; }

// A name that stands for one allele in the short forms: one character, or the same
// character twice ("A", "AA").
bool IsSingleAllele(const std::string& name) {
    return IsShortForm(name) && (name.size() == 1 || (name.size() == 2 && name[0] == name[1]));
}

}  // namespace

bool CompleteGenotypeNames(TraitChar* trait) {
    if (trait == nullptr || !trait->Phenotypes) return true;
    return CompleteGenotypeNames(*trait->Phenotypes);
}

bool CompleteGenotypeNames(CCharCodeList& list) {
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
        if (n > 3 || !IsShortForm(name)) return false;
        if (IsSingleAllele(name)) {
            Slot& s = a.code == nullptr ? a : (b.code == nullptr ? b : c);
            s.code = code.get();
            s.text = name.substr(0, 1);
        } else {
            c.code = code.get();
            c.text = name;
        }
    }
    if (allWellFormed) return true;
    // The names are given only when each of them is a real genotype.
    auto rename = [](std::initializer_list<std::pair<CCharCode*, std::string>> names) {
        for (const auto& [code, name] : names)
            if (!IsWellFormedGenotype(name)) return false;
        for (const auto& [code, name] : names) code->SetName(name);
        return true;
    };
    // C must be the pair A B itself (either order): any other text would be renamed to a
    // genotype it never said.
    if (a.code && b.code && a.text.size() == 1 && b.text.size() == 1 && c.code &&
        (c.text == a.text + b.text || c.text == b.text + a.text))
        return rename({{a.code, a.text + "/" + a.text}, {b.code, b.text + "/" + b.text}, {c.code, a.text + "/" + b.text}});
    if (n == 2 && a.code && a.text.size() == 1 && c.code && c.text.size() == 2 &&
        c.text.find(a.text[0]) != std::string::npos)
        return rename({{a.code, a.text + "/" + a.text}, {c.code, c.text.substr(0, 1) + "/" + c.text.substr(1, 1)}});
    return false;
}

std::function<bool(const std::string&)> KeptFromBeingMarker(const std::vector<std::string>& texts, bool shortForms) {
    auto noPair = [](const std::string& text) { return !IsWellFormedGenotype(text); };
    // Each text of the column with the number of its rows; the rows of each kind.
    std::map<std::string, size_t> rows;
    size_t pairRows = 0, shortRows = 0;
    for (const std::string& text : texts) {
        ++rows[text];
        if (IsWellFormedGenotype(text)) ++pairRows;
        if (IsShortForm(text)) ++shortRows;
    }
    // A column of allele pairs: the texts that are no pair are the odd ones.
    if (pairRows >= shortRows) return noPair;
    if (!shortForms) return [](const std::string& text) { return !IsShortForm(text); };

    // Short forms complete as the two-character text of a pair with one or both of its
    // single-allele texts (A and AB; A, B and AB): every such set of the column is tried,
    // and the one of the most rows is taken as the column's genotypes.
    std::map<char, std::vector<std::string>> singles;
    for (const auto& [text, n] : rows)
        if (IsSingleAllele(text)) singles[text[0]].push_back(text);
    const std::vector<std::string> none;
    auto singlesOf = [&](char c) -> const std::vector<std::string>& {
        const auto it = singles.find(c);
        return it != singles.end() ? it->second : none;
    };
    std::set<std::string> genotypes;
    size_t genotypeRows = 0;
    auto consider = [&](std::initializer_list<std::string> set) {
        size_t n = 0;
        for (const std::string& text : set) n += rows.at(text);
        if (n <= genotypeRows) return;
        CCharCodeList names;
        for (const std::string& text : set) names.AddMember(text);
        if (!CompleteGenotypeNames(names)) return;
        genotypes = set;
        genotypeRows = n;
    };
    for (const auto& [text, n] : rows) {
        if (text.size() != 2 || !IsShortForm(text) || IsSingleAllele(text)) continue;
        for (const std::string& a : singlesOf(text[0])) {
            consider({a, text});
            for (const std::string& b : singlesOf(text[1])) consider({a, b, text});
        }
        for (const std::string& b : singlesOf(text[1])) consider({b, text});
    }
    if (genotypes.empty()) return noPair;
    return [genotypes](const std::string& text) { return genotypes.count(text) == 0; };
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
        SplitGenotypeText(code->m_strName, left, right);
        for (const std::string& allele : {left, right})
            if (alleles.FindByName(allele) == nullptr) alleles.AddMember(allele);
    }
    MatchGenotypeRecords(loci, *trait->Phenotypes);
}

void MatchGenotypeRecords(CLociList& loci, const CCharCodeList& phenotypes) {
    const int32_t rows = loci.BuildGenotypeTables();
    for (const auto& code : phenotypes.m_codes) {
        std::string left, right;
        SplitGenotypeText(code->m_strName, left, right);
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

void NoteMarkerCulprits(const std::vector<CImportFieldNote>& fields, std::vector<CImportFieldNote>& notes) {
    std::vector<std::string> texts;
    for (const CImportFieldNote& f : fields) texts.push_back(f.text);
    const auto kept = KeptFromBeingMarker(texts);
    for (const CImportFieldNote& f : fields)
        if (kept(f.text)) notes.push_back(f);
}

std::string FillNewColumns(const MyStrAction& parser, const std::vector<std::string>& rows, const int32_t* relation,
                           int32_t individuals, int32_t length, const std::vector<TraitChar*>& traits,
                           const IntColumnStore& pmas, const RealColumnStore& pxmas, const IntColumnStore& ptextmas,
                           CTraitAddition& out) {
    // Every column's slot first: a store without room refuses the import before anything
    // is planned.
    std::vector<int32_t> freeInt = FreeSlots(pmas), freeReal = FreeSlots(pxmas), freeText = FreeSlots(ptextmas);
    size_t needInt = 0, needReal = 0, needText = 0;
    for (const TraitChar* t : traits) {
        if (t->m_nType == TraitChar::kInteger) ++needInt;
        if (t->m_nType == TraitChar::kReal) ++needReal;
        if (t->IsCoded()) ++needText;
    }
    if (needInt > freeInt.size()) return CVesku1Doc::kMsgNoIntColumn;
    if (needReal > freeReal.size()) return CVesku1Doc::kMsgNoRealColumn;
    if (needText > freeText.size()) return CVesku1Doc::kMsgNoTextColumn;

    std::vector<TraitChar*> ints, reals, texts;
    std::vector<int32_t*> intData, textData;
    std::vector<float*> realData;
    for (TraitChar* t : traits) {
        switch (t->m_nType) {
            case TraitChar::kInteger:
                t->m_nSlot = freeInt[ints.size()];
                out.intColumns.emplace_back(t->m_nSlot, MissingColumn(length, kMissingInt));
                intData.push_back(out.intColumns.back().second.get());
                ints.push_back(t);
                break;
            case TraitChar::kReal:
                t->m_nSlot = freeReal[reals.size()];
                out.realColumns.emplace_back(t->m_nSlot, MissingColumn(length, kMissingFloat));
                realData.push_back(out.realColumns.back().second.get());
                reals.push_back(t);
                break;
            case TraitChar::kText:
            case TraitChar::kMarker:
                t->m_nSlot = freeText[texts.size()];
                out.textColumns.emplace_back(t->m_nSlot, MissingColumn(length, int32_t{0}));
                textData.push_back(out.textColumns.back().second.get());
                texts.push_back(t);
                break;
            default:
                break;
        }
    }
    out.reportOrder = ints;
    out.reportOrder.insert(out.reportOrder.end(), reals.begin(), reals.end());
    out.reportOrder.insert(out.reportOrder.end(), texts.begin(), texts.end());

    const int32_t rowCount = static_cast<int32_t>(rows.size());
    const int32_t bound = std::min(individuals, length);
    auto eachRow = [&](auto&& store) {
        for (int32_t k = 0; k < rowCount; ++k) {
            const int32_t target = relation ? relation[k] : k;
            if (target < 0 || target >= bound) continue;
            store(k, rows[static_cast<size_t>(k)], target);
        }
    };
    auto field = [&](const std::string& line, const TraitChar* t) {
        return TrimImportField(parser.GetField(line, t->m_nGridColumn));
    };
    // A field that is no number ("1,5", a date), or a number the column cannot hold as it
    // is (2.5 in an integer column, 1e10 at or beyond the mark), is stored as missing and
    // noted, never read as a value: the import asks about it before it takes anything. An
    // empty field is a missing value like the column's missing-value text.
    auto note = [&](const TraitChar* t, int32_t k, int32_t target, const std::string& f, FieldNumber read) {
        out.unfitFields.push_back({t->m_strName, k, target, f, read == FieldNumber::kOutOfRange,
                                   read == FieldNumber::kNotWhole, read == FieldNumber::kNoNumber});
    };
    // The number columns: each field as read, else missing; a field that is not such a
    // number (not empty, not the column's missing text) is noted.
    auto fill = [&](const auto& columns, auto& data, auto missing) {
        eachRow([&](int32_t k, const std::string& line, int32_t target) {
            for (size_t i = 0; i < columns.size(); ++i) {
                const std::string f = field(line, columns[i]);
                auto& value = data[i][target];
                value = missing;
                if (f == columns[i]->m_strMissing || f.empty()) continue;
                const FieldNumber read = ReadNumberField(f, value);
                if (read != FieldNumber::kNumber) note(columns[i], k, target, f, read);
            }
        });
    };
    fill(ints, intData, kMissingInt);
    fill(reals, realData, kMissingFloat);
    eachRow([&](int32_t, const std::string& line, int32_t target) {
        for (size_t i = 0; i < texts.size(); ++i) {
            TraitChar* t = texts[i];
            const std::string f = field(line, t);
            // An empty field is missing like the column's missing-value text: no category
            // (or genotype) of its own.
            int32_t code = 0;
            if (!f.empty() && f != t->m_strMissing) {
                code = t->Phenotypes->GetCode(f);
                if (code == 0) code = t->Phenotypes->AddMember(f);
            }
            textData[i][target] = code;
        }
    });

    for (TraitChar* t : texts) {
        if (t->m_nType != TraitChar::kMarker) continue;
        if (CompleteGenotypeNames(t)) {
            BuildMarkerLocus(t);
            continue;
        }
        t->SetType(TraitChar::kText);
        // The rows whose texts kept the column from being a marker name the fields the user
        // has to mend.
        std::vector<CImportFieldNote> fields;
        eachRow([&](int32_t k, const std::string& line, int32_t target) {
            const std::string f = field(line, t);
            if (!f.empty() && f != t->m_strMissing) fields.push_back({t->m_strName, k, target, f, false});
        });
        NoteMarkerCulprits(fields, out.notGenotypes);
    }
    return std::string();
}

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The listed lines, then the count of the rest.
std::string ListFields(const std::vector<CNotedField>& fields,
                       const std::function<std::string(const CNotedField&)>& line) {
    std::string out;
    const size_t listed = std::min(fields.size(), static_cast<size_t>(kListedFieldNotes));
    for (size_t i = 0; i < listed; ++i) out += "\r\n" + line(fields[i]);
    if (fields.size() > listed) out += "\r\n... and " + std::to_string(fields.size() - listed) + " more.";
    return out;
}

std::string Where(const CNotedField& f) {
    return "string " + std::to_string(f.line) + ", individual " + f.member + ": " + Quoted(f.text);
}

std::vector<CNotedField> Located(const std::vector<CImportFieldNote>& notes, int32_t firstLine, const CVesku1Doc& doc) {
    std::vector<CNotedField> out;
    for (const CImportFieldNote& n : notes) {
        CNotedField f{n.column, firstLine + n.row + 1, std::string(), n.text, n.outOfRange, n.notWhole, n.noNumber};
        if (n.target >= 0 && static_cast<size_t>(n.target) < doc.indList.size())
            f.member = doc.indList[static_cast<size_t>(n.target)]->GetPedigreeCode() + "|" +
                       doc.indList[static_cast<size_t>(n.target)]->GetIndividualCode();
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

std::string NoNumberMessage(const std::vector<CNotedField>& fields) {
    if (fields.empty()) return std::string();
    // Numbers out of range reach this notice where there was no panel to go back to (Edit/
    // Add Trait/From Text File).
    const bool outOfRange = std::any_of(fields.begin(), fields.end(), [](const CNotedField& f) { return f.outOfRange; });
    return std::string("These fields of number columns are not numbers") +
           (outOfRange ? " or are out of range," : "") + " and are stored as missing (" +
           std::to_string(fields.size()) + "):" + ListFields(fields, [](const CNotedField& f) {
               return "Column <" + f.column + ">, " + Where(f) + (f.outOfRange ? " is out of range" : "");
           });
}

namespace {

// A number from this one on reads as a missing value in a column of the type: the mark in an
// integer column; in a real column the lower number that single precision rounds up to it.
std::string MissingFrom(int32_t columnType) {
    if (columnType == TraitChar::kReal) return std::to_string(static_cast<int64_t>(kRealMissingFrom));
    return std::to_string(kMissingInt);
}

}  // namespace

std::string UnfitFieldsQuestion(const std::vector<CNotedField>& fields) {
    if (fields.empty()) return std::string();
    auto any = [&](auto&& is) { return std::any_of(fields.begin(), fields.end(), is); };
    const bool notWhole = any([](const CNotedField& f) { return f.notWhole; });
    const bool outOfRange = any([](const CNotedField& f) { return f.outOfRange; });
    const bool noNumber = any([](const CNotedField& f) { return f.noNumber; });
    // What takes such a field: a fraction a Real column; a number beyond the mark no number
    // column (a Real one ends below an Integer one), and a text none either: a Text column
    // takes both as they are, or the column is left out or that text made its missing value.
    const std::string elsewhere =
        "make such a column Text, skip it (Miss Column), or give it that text as its Missing Value.";
    std::string why;
    if (notWhole) why += "\r\nAn Integer column holds whole numbers only: make such a column Real.";
    if (outOfRange) {
        // The limits of both number types: a Real column ends below an Integer one.
        why += "\r\nFrom " + MissingFrom(TraitChar::kInteger) +
               " on a number reads as a missing value in an Integer column, from " + MissingFrom(TraitChar::kReal) +
               " on in a Real column (single precision rounds it up to the mark): such a number, or one beyond what "
               "its column holds, is out of range; " +
               elsewhere;
    }
    if (noNumber) why += "\r\nA field that is not a number fits no number column: " + elsewhere;
    return "These fields do not fit their columns; nothing has been imported (" + std::to_string(fields.size()) +
           "):" + ListFields(fields, [](const CNotedField& f) {
               return "Column <" + f.column + ">, " + Where(f) +
                      (f.notWhole     ? " is not a whole number"
                       : f.outOfRange ? " is out of range"
                                      : " is not a number");
           }) +
           "\r\n" + why + "\r\nOK goes back to the panel; Cancel ends the import.";
}

std::string UnfitFieldsQuestion(const std::vector<CImportFieldNote>& notes, int32_t firstLine, const CVesku1Doc& doc) {
    return UnfitFieldsQuestion(Located(notes, firstLine, doc));
}

std::string NotMarkerMessage(const std::vector<CNotedField>& fields) {
    std::string out;
    // One paragraph per column, in the order the columns were noted.
    std::vector<std::string> columns;
    for (const CNotedField& f : fields)
        if (std::find(columns.begin(), columns.end(), f.column) == columns.end()) columns.push_back(f.column);
    for (const std::string& column : columns) {
        std::vector<CNotedField> own;
        for (const CNotedField& f : fields)
            if (f.column == column) own.push_back(f);
        if (!out.empty()) out += "\r\n\r\n";
        // A column read in short forms can name an allele pair: it is then not written as the
        // column's other genotypes, though it is two alleles joined by "/".
        const bool pairs = std::any_of(own.begin(), own.end(), [](const CNotedField& f) { return IsWellFormedGenotype(f.text); });
        out += "Column <" + column + "> is imported as a text trait, not as a marker: " +
               (pairs ? std::string("these genotypes are not written as most of its genotypes are:")
                      : std::string("these genotypes are not two alleles joined by \"/\":")) +
               ListFields(own, Where);
    }
    return out;
}

std::string NotAllelesMessage(const std::string& first, const std::string& second,
                              const std::vector<CNotedField>& fields) {
    if (fields.empty()) return std::string();
    return "Columns <" + first + "> and <" + second + "> make no marker: these alleles are empty or hold \"/\" (" +
           std::to_string(fields.size()) + "):" +
           ListFields(fields, [](const CNotedField& f) { return "Column <" + f.column + ">, " + Where(f); });
}

std::string TextTraitMessage(const std::string& trait, const std::vector<CNotedField>& texts) {
    if (texts.empty()) return std::string();
    return "Trait <" + trait + "> is imported as a text trait: these values are not numbers (" +
           std::to_string(texts.size()) + "):" + ListFields(texts, Where);
}

std::string NotMarkerMessage(const std::vector<CImportFieldNote>& notes, int32_t firstLine, const CVesku1Doc& doc) {
    return NotMarkerMessage(Located(notes, firstLine, doc));
}

bool CTraitAddition::HasCodedTraits() const { return !textColumns.empty(); }

void AdoptTraits(CVesku1Doc& doc, CTraitAddition& a) {
    for (auto& [slot, column] : a.intColumns) doc.pmas[static_cast<size_t>(slot)] = std::move(column);
    for (auto& [slot, column] : a.realColumns) doc.pxmas[static_cast<size_t>(slot)] = std::move(column);
    for (auto& [slot, column] : a.textColumns) doc.ptextmas[static_cast<size_t>(slot)] = std::move(column);
    doc.m_nIntColumns += static_cast<int32_t>(a.intColumns.size());
    doc.m_nRealColumns += static_cast<int32_t>(a.realColumns.size());
    doc.m_nTextColumns += static_cast<int32_t>(a.textColumns.size());
    for (auto& t : a.traits) doc.traitList.push_back(std::move(t));
    a.traits.clear();
    a.intColumns.clear();
    a.realColumns.clear();
    a.textColumns.clear();
    doc.m_nNextTraitKey = std::max(doc.m_nNextTraitKey, a.nextTraitKey);
    doc.m_nDisplayedColumns = static_cast<int32_t>(doc.traitList.size());
}

std::string CImportSession::FillTraitColumns(const MyStrAction& parser, const std::vector<std::string>& rows,
                                             const int32_t* relation, CVesku1Doc& sample, int32_t firstLine,
                                             std::string* unfitFields) {
    auto& traitList = sample.traitList;
    auto firstNew = std::find_if(traitList.begin(), traitList.end(),
                                 [](const std::unique_ptr<TraitChar>& t) { return t->m_nSlot == -1; });
    std::vector<TraitChar*> traits;
    for (auto it = firstNew; it != traitList.end(); ++it) traits.push_back(it->get());
    if (traits.empty()) return std::string();
    CTraitAddition addition;
    addition.nextTraitKey = sample.m_nNextTraitKey;
    const int32_t individuals = sample.m_nIndividuals;
    if (!FillNewColumns(parser, rows, relation, individuals, individuals + 1, traits, sample.pmas, sample.pxmas,
                        sample.ptextmas, addition)
             .empty()) {
        for (TraitChar* t : traits) t->m_nSlot = -1;
        return std::string();
    }
    AdoptTraits(sample, addition);
    if (unfitFields != nullptr) *unfitFields = UnfitFieldsQuestion(addition.unfitFields, firstLine, sample);
    return FieldNotices(addition, firstLine, sample);
}

std::string FieldNotices(const CTraitAddition& addition, int32_t firstLine, const CVesku1Doc& doc) {
    return NotMarkerMessage(addition.notGenotypes, firstLine, doc);
}

}  // namespace orv
