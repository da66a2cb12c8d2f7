#include "traits/traitimport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/import_fields.h"
#include "sample/import_reader.h"
#include "sample/import_session.h"
#include "sample/import_traits.h"
#include "sample/mystraction.h"
#include "sample/sample_encoding.h"
#include "sample/trait_addition.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// The origin kind of a trait whose origin text is kept as its source (a formula, or the
// file an imported column came from).
constexpr int32_t kOriginSource = 1;

struct Record {
    std::string pedigree, individual, value;
    int32_t row = -1;
};

}  // namespace

bool IsImportedTrait(const TraitChar& trait) {
    return trait.m_nOriginKind == kOriginSource && trait.m_strDescription == kImportedDescription + trait.m_strOrigin;
}

TraitImportResult ImportTraitFromTextFile(CVesku1Doc& doc, const std::string& path) {
    // Read as every import reads a user's text file (a byte-order mark is no part of the first
    // pedigree code; UTF-16 text is refused there).
    std::string bytes;
    // The messages of this command have no caption of their own; the reader's refusals match.
    switch (ReadImportFile(path, bytes, std::string())) {
        case ImportFileRead::kRead: break;
        case ImportFileRead::kCannotOpen:
            MessageBox("Can't open file " + path + " !", std::string(), MB_OK);
            return TraitImportResult::kCannotOpen;
        case ImportFileRead::kUtf16: return TraitImportResult::kUtf16Text;
        case ImportFileRead::kNotText: return TraitImportResult::kNotText;
    }
    std::istringstream in(bytes);
    // The file's records, in a buffer of this import's own: every line that is not blank.
    std::vector<std::string> lines;
    size_t mostTabs = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // read as text
        size_t end = line.size();
        while (end > 0 && IsImportSpace(line[end - 1])) --end;
        if (end == 0) continue;
        mostTabs = std::max(mostTabs, static_cast<size_t>(std::count(line.begin(), line.end(), '\t')));
        lines.push_back(std::move(line));
    }
    if (mostTabs == 0) {
        MessageBox("The file " + path + " is not tab delimited text!", std::string(), MB_OK);
        return TraitImportResult::kNotTabDelimited;
    }
    // The codes and values come into the sample in its own encoding, so that a code finds
    // the sample's code that looks the same and a value adds no second code for a name the
    // trait has (sample/sample_encoding.h).
    const TextEncoding fileEncoding = DetectTextEncoding(bytes);
    const TextEncoding sampleEncoding = SampleTextEncoding(doc);
    for (size_t r = 0; r < lines.size(); ++r) {
        std::string unheld;
        if (!ConvertTextEncoding(lines[r], fileEncoding, sampleEncoding, &unheld)) {
            MessageBox(UnheldCharacterMessage(path, "Line " + std::to_string(r + 1), unheld), std::string(), MB_OK);
            return TraitImportResult::kUnheldCharacter;
        }
    }

    MyStrAction parser;
    parser.mode = 1;
    std::fill(parser.kinds, parser.kinds + 3, 0);

    // The first individual of each pair of codes.
    std::map<std::pair<std::string, std::string>, int32_t> rows;
    for (size_t i = 0; i < doc.indList.size(); ++i)
        rows.emplace(std::make_pair(doc.indList[i]->GetPedigreeCode(), doc.indList[i]->GetIndividualCode()),
                     static_cast<int32_t>(i));

    std::vector<Record> records(lines.size());
    std::vector<int32_t> kinds(lines.size(), 0);  // of each record's value
    int32_t kind = MyStrAction::kEmpty, unidentified = 0;
    std::string notFound = "Codes not found:";
    for (size_t r = 0; r < lines.size(); ++r) {
        Record& rec = records[r];
        rec.pedigree = parser.GetField(lines[r], 0);
        rec.individual = parser.GetField(lines[r], 1);
        rec.value = TrimImportField(parser.GetField(lines[r], 2));
        kinds[r] = static_cast<int32_t>(parser.GetFieldKind(lines[r], 2));
        kind = std::max(kind, kinds[r]);
        const auto found = rows.find({rec.pedigree, rec.individual});
        if (found != rows.end() && found->second < doc.m_nIndividuals) {
            rec.row = found->second;
            continue;
        }
        ++unidentified;
        notFound += " str. " + std::to_string(r + 1) + "|" + rec.pedigree + "|" + rec.individual + ";";
    }
    if (kind == MyStrAction::kEmpty) {
        MessageBox(kMsgTraitColumnEmpty, std::string(), MB_OK);
        return TraitImportResult::kEmptyColumn;
    }
    if (unidentified > 0) {
        // OK adds the trait from the lines found; Cancel leaves the sample as it was.
        const std::string text = "Number of unidentified strings " + std::to_string(unidentified) + ".\r\n" +
                                 (unidentified < 100 ? notFound : std::string());
        if (MessageBox(text, std::string(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return TraitImportResult::kCancelled;
    }

    const std::string name = "Tr" + std::to_string(doc.m_nNextTraitKey);
    const std::string description = kImportedDescription + path;
    auto each = [&](auto&& store) {
        for (size_t r = 0; r < records.size(); ++r)
            if (records[r].row >= 0 && !records[r].value.empty()) store(records[r], r);
    };
    // Values that did not enter the trait as the file has them, named once it is added.
    std::vector<CNotedField> noNumbers, notGenotypes, texts;
    auto noted = [&](const Record& rec, size_t r, bool outOfRange) {
        return CNotedField{name, static_cast<int32_t>(r + 1), rec.pedigree + "|" + rec.individual, rec.value, outOfRange};
    };
    // A number column: each value as read, else missing and named.
    auto fill = [&](auto* column) {
        each([&](const Record& rec, size_t r) {
            const FieldNumber read = ReadNumberField(rec.value, column[rec.row]);
            if (read != FieldNumber::kNumber) noNumbers.push_back(noted(rec, r, read == FieldNumber::kOutOfRange));
        });
    };
    if (kind == MyStrAction::kInteger) {
        const int32_t slot = doc.AddIntTrait(name, kOriginSource, description, path);
        if (slot < 0) return TraitImportResult::kStoreFull;
        fill(doc.pmas[static_cast<size_t>(slot)].get());
    } else if (kind == MyStrAction::kReal) {
        const int32_t slot = doc.AddRealTrait(name, kOriginSource, description, path);
        if (slot < 0) return TraitImportResult::kStoreFull;
        fill(doc.pxmas[static_cast<size_t>(slot)].get());
    } else {
        // The text-code store is checked before anything is made.
        const int32_t slot = doc.AddTextTrait(name, 0, description, path);
        if (slot < 0) return TraitImportResult::kStoreFull;
        TraitChar& trait = *doc.traitList.back();
        trait.m_nGridColumn = trait.m_nNumber + 5;
        if (kind == MyStrAction::kAllelePair) trait.SetType(TraitChar::kMarker);
        int32_t* column = doc.ptextmas[static_cast<size_t>(slot)].get();
        CCharCodeList& phenotypes = *trait.Phenotypes;
        each([&](const Record& rec, size_t) {
            int32_t code = phenotypes.GetCode(rec.value);
            if (code == 0) code = phenotypes.AddMember(rec.value);
            column[rec.row] = code;
        });
        if (trait.m_nType == TraitChar::kMarker) {
            const bool genotypes = std::all_of(phenotypes.m_codes.begin(), phenotypes.m_codes.end(),
                                               [](const auto& code) { return IsWellFormedGenotype(code->m_strName); });
            if (genotypes) {
                BuildMarkerLocus(&trait);
            } else {
                trait.SetType(TraitChar::kText);
                // The values of the other kind than most rows hold are named; short forms
                // are taken as they are here.
                std::vector<std::string> values;
                each([&](const Record& rec, size_t) { values.push_back(rec.value); });
                const auto kept = KeptFromBeingMarker(values, false);
                each([&](const Record& rec, size_t r) {
                    if (kept(rec.value)) notGenotypes.push_back(noted(rec, r, false));
                });
            }
        } else if (std::any_of(kinds.begin(), kinds.end(),
                               [](int32_t k) { return k == MyStrAction::kInteger || k == MyStrAction::kReal; })) {
            // A column of numbers with texts among them: the texts made it a text trait.
            for (size_t r = 0; r < records.size(); ++r)
                if (kinds[r] >= MyStrAction::kText) texts.push_back(noted(records[r], r, false));
        }
    }
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr);
    const std::string notice =
        NoNumberMessage(noNumbers) + NotMarkerMessage(notGenotypes) + TextTraitMessage(name, texts);
    if (!notice.empty()) MessageBox(notice, std::string(), MB_OK | MB_ICONEXCLAMATION);
    return TraitImportResult::kAdded;
}

}  // namespace orv
