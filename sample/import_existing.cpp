// Import into a sample that already has individuals: the rows are related to individuals
// by their pedigree and individual codes or by a key trait, and become new trait columns;
// or they carry marker genotypes one per row. Everything is made apart from the document,
// which takes it over in one step (sample/trait_addition.h).
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "framework/core/atomicfile.h"
#include "framework/core/msgbox.h"
#include "framework/core/writefailure.h"
#include "sample/import_fields.h"
#include "sample/import_session.h"
#include "sample/import_traits.h"
#include "sample/trait_addition.h"
#include "sample/vesku1doc.h"
#include "stats/linalg.h"

namespace orv {

namespace {

constexpr int32_t kListedUnmatched = 100;  // from this many unmatched rows on, they are only counted
constexpr int32_t kMarkerTraitLimit = 293;

// The ".txt" rule on the file-name component: the extension from its last "." replaced,
// or ".txt" appended; a dot in a folder name is left alone.
std::string WithTxtExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return path + ".txt";
    return path.substr(0, dot) + ".txt";
}

// Looked at, not opened: opening a named pipe would wait for a writer.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A code of a fixed-width or dBASE file stands in its column with the blanks that pad it to
// the column's width (tab-delimited fields are compared as they stand), and the sample's
// codes were read trimmed: such a field that matches nothing as it stands is looked up
// again without its blanks.
int32_t FindKey(const MyStrAction& parser, const std::string& key, int32_t keys, const std::string* names) {
    const int32_t at = FindSortedName(key, keys, names);
    if (at >= 0 || parser.mode != 0) return at;
    const std::string trimmed = TrimImportField(key);
    return trimmed == key ? -1 : FindSortedName(trimmed, keys, names);
}

}  // namespace

int32_t CImportSession::FirstDataLine() const { return std::clamp<int32_t>(firstRow - 1, 0, LineCount()); }

std::vector<std::string> CImportSession::DataRows() const {
    return std::vector<std::string>(lines.begin() + FirstDataLine(), lines.begin() + LineCount());
}

std::optional<std::vector<int32_t>> CImportSession::MatchImportKeys(const CVesku1Doc& doc, int32_t keyColumn,
                                                                    int32_t secondColumn) const {
    const int32_t first = FirstDataLine();
    const int32_t count = LineCount() - first;
    std::vector<int32_t> relation(static_cast<size_t>(std::max(count, 0)), -1);
    std::string report = "Codes not found:";
    int32_t unmatched = 0;
    if (secondColumn > -1) {
        // The first individual of the list with the two codes answers for them.
        std::map<std::pair<std::string, std::string>, int32_t> position;
        for (size_t i = 0; i < doc.indList.size(); ++i)
            position.emplace(std::make_pair(doc.indList[i]->GetPedigreeCode(), doc.indList[i]->GetIndividualCode()),
                             static_cast<int32_t>(i));
        for (int32_t k = 0; k < count; ++k) {
            const std::string& line = lines[static_cast<size_t>(first + k)];
            const std::string ped = parser.GetField(line, keyColumn);
            const std::string ind = parser.GetField(line, secondColumn);
            auto it = position.find({ped, ind});
            if (it == position.end() && parser.mode == 0)
                it = position.find({TrimImportField(ped), TrimImportField(ind)});
            if (it != position.end()) {
                relation[static_cast<size_t>(k)] = it->second;
            } else {
                report += " str. " + std::to_string(first + k + 1) + "|" + ped + "|" + ind + ";";
                ++unmatched;
            }
        }
    } else {
        const int32_t keys = static_cast<int32_t>(std::min(keyNames.size(), keyRows.size()));
        for (int32_t k = 0; k < count; ++k) {
            const std::string key = parser.GetField(lines[static_cast<size_t>(first + k)], keyColumn);
            const int32_t at = FindKey(parser, key, keys, keyNames.data());
            if (at >= 0) relation[static_cast<size_t>(k)] = keyRows[static_cast<size_t>(at)];
        }
    }
    if (unmatched > 0) {
        std::string question = "Number of unidentified strings " + std::to_string(unmatched) + ".\r\n";
        if (unmatched < kListedUnmatched) question += report;
        question += "\r\nDo you proceed with inserting anyway ?";
        if (MessageBox(question, kProgramCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return std::nullopt;
    }
    return relation;
}

std::string CImportSession::ImportTraitValues(const CVesku1Doc& doc, const std::vector<int32_t>& relation,
                                              CTraitAddition& out) const {
    int32_t key = doc.m_nNextTraitKey;
    std::vector<std::unique_ptr<TraitChar>> traits;
    const int32_t columns = std::min<int32_t>(columnCount, static_cast<int32_t>(roles.size()));
    for (int32_t c = 0; c < columns; ++c) {
        if (skip[c] || roles[c] != kTrait) continue;
        auto trait = std::make_unique<TraitChar>(key++);
        trait->SetName(Title(c));
        trait->SetType(types[c]);
        trait->m_strMissing = TrimImportField(missing[c]);
        trait->m_nGridColumn = c;
        trait->m_nSlot = -1;
        traits.push_back(std::move(trait));
    }
    std::vector<TraitChar*> plain;
    for (const auto& t : traits) plain.push_back(t.get());
    const std::vector<std::string> rows = DataRows();
    const int32_t individuals = doc.m_nIndividuals;
    const std::string refusal = FillNewColumns(parser, rows, relation.data(), individuals, individuals + 1, plain,
                                               doc.pmas, doc.pxmas, doc.ptextmas, out);
    if (!refusal.empty()) return refusal;
    out.traits = std::move(traits);
    out.nextTraitKey = key;
    return std::string();
}

void CImportSession::ImportMarkerGenotypes(const CVesku1Doc& doc, int32_t keyColumn, int32_t markerColumn,
                                           int32_t genotypeColumn, const OverflowFileDialog& dialog,
                                           CTraitAddition& out) const {
    enum class Decision { kUndecided, kWriting, kDropping } decision = Decision::kUndecided;
    // The rest of the markers' rows and the file chosen for them. They are written whole at
    // the end, through a temporary file: a write that fails leaves a file of the user's at
    // that name as it was, and a pipe there is refused rather than waited on.
    std::string overflowPath, overflowText;
    std::unordered_map<std::string, size_t> made;  // marker name -> index in out.traits
    std::vector<int32_t*> columns;
    std::vector<int32_t> freeSlots;
    for (int32_t s = 0; s < kMaxTraitColumns; ++s)
        if (!doc.ptextmas[static_cast<size_t>(s)]) freeSlots.push_back(s);
    const int32_t individuals = doc.m_nIndividuals;
    const int32_t length = individuals + 1;
    const int32_t keys = static_cast<int32_t>(std::min(keyNames.size(), keyRows.size()));
    int32_t key = doc.m_nNextTraitKey;

    // The file for the rest of the markers, from the dialog; empty when it is cancelled.
    auto chooseFile = [&] {
        for (;;) {
            const std::string chosen = dialog ? dialog() : std::string();
            if (chosen.empty()) return std::string();
            const std::string path = WithTxtExtension(chosen);
            // The dialog asked about the name chosen; another existing file is asked here.
            if (path != chosen && FileExists(path) &&
                MessageBox("File " + path + " already exists.\r\nDo you want to replace it?", std::string(),
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
                continue;
            return path;
        }
    };
    // The limit reached: the rest of the new markers go to a file, or are dropped.
    auto decide = [&] {
        if (MessageBox("The number of traits is on the limit.\r\nDo youwant to save the rest of markers to additional "
                       "file? ",
                       "Trait Number Limit", MB_YESNOCANCEL) != IDYES) {
            decision = Decision::kDropping;
            return;
        }
        overflowPath = chooseFile();
        decision = overflowPath.empty() ? Decision::kDropping : Decision::kWriting;
    };

    const int32_t first = FirstDataLine();
    for (int32_t r = first; r < LineCount(); ++r) {
        const std::string& line = lines[static_cast<size_t>(r)];
        const int32_t at = FindKey(parser, parser.GetField(line, keyColumn), keys, keyNames.data());
        if (at < 0) continue;
        const int32_t target = keyRows[static_cast<size_t>(at)];
        const std::string name = parser.GetField(line, markerColumn);
        auto it = made.find(name);
        if (it == made.end()) {
            const auto traitCount = static_cast<int32_t>(doc.traitList.size() + out.traits.size());
            if (decision == Decision::kUndecided && (traitCount >= kMarkerTraitLimit || out.traits.size() >= freeSlots.size()))
                decide();
            if (decision == Decision::kUndecided) {
                auto trait = std::make_unique<TraitChar>(key++);
                trait->SetName(CleanTraitName(name));
                trait->SetType(TraitChar::kMarker);
                trait->m_strMissing.clear();
                trait->m_nGridColumn = genotypeColumn;
                trait->m_nSlot = freeSlots[out.traits.size()];
                out.textColumns.emplace_back(trait->m_nSlot, std::make_unique<int32_t[]>(static_cast<size_t>(length)));
                columns.push_back(out.textColumns.back().second.get());
                out.reportOrder.push_back(trait.get());
                it = made.emplace(name, out.traits.size()).first;
                out.traits.push_back(std::move(trait));
            } else {
                if (decision == Decision::kWriting) {
                    overflowText += line;
                    overflowText += '\n';
                }
                continue;
            }
        }
        TraitChar& trait = *out.traits[it->second];
        const std::string genotype = TrimImportField(parser.GetField(line, genotypeColumn));
        int32_t code = 0;
        if (genotype != trait.m_strMissing) {
            code = trait.Phenotypes->GetCode(genotype);
            if (code == 0) code = trait.Phenotypes->AddMember(genotype);
        }
        if (target >= 0 && target < individuals) columns[it->second][target] = code;
    }
    // A file that cannot be written is named with the cause, and the dialog asks again.
    while (decision == Decision::kWriting) {
        const int err = WriteUserFile(overflowPath, overflowText);
        if (err == 0) break;
        MessageBox(WriteFailureMessage("File " + overflowPath + " cannot be written !", err, overflowPath), std::string(),
                   MB_OK);
        overflowPath = chooseFile();
        if (overflowPath.empty()) decision = Decision::kDropping;
    }

    for (size_t i = 0; i < out.traits.size(); ++i) {
        TraitChar& t = *out.traits[i];
        if (CompleteGenotypeNames(&t)) {
            BuildMarkerLocus(&t);
            continue;
        }
        t.SetType(TraitChar::kText);
        // The rows of this marker whose genotypes kept it from being a marker are named to
        // the user.
        std::vector<CImportFieldNote> fields;
        for (int32_t r = first; r < LineCount(); ++r) {
            const std::string& line = lines[static_cast<size_t>(r)];
            const int32_t at = FindKey(parser, parser.GetField(line, keyColumn), keys, keyNames.data());
            const auto marker = made.find(parser.GetField(line, markerColumn));
            if (at < 0 || marker == made.end() || marker->second != i) continue;
            const std::string genotype = TrimImportField(parser.GetField(line, genotypeColumn));
            if (genotype != t.m_strMissing)
                fields.push_back({t.m_strName, r - first, keyRows[static_cast<size_t>(at)], genotype, false});
        }
        NoteMarkerCulprits(fields, out.notGenotypes);
    }
    out.nextTraitKey = key;
}

}  // namespace orv
