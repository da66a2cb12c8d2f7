#include "sample/import_assignment.h"

#include <algorithm>
#include <memory>

#include "framework/core/msgbox.h"
#include "sample/import_fields.h"
#include "sample/import_reader.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

constexpr int kTypeBlock = 10;  // rows scanned at a time when types are proposed

}  // namespace

std::string CImportAssignment::RoleName(int32_t role) {
    static const char* const kNames[CImportSession::kRoleCount] = {
        "Pedigree", "Individual", "Father", "Mother", "Sex", "Proband", "Trait", "Key", "Marker_ID", "Genotype"};
    return role >= 0 && role < CImportSession::kRoleCount ? kNames[role] : std::string();
}

void CImportAssignment::Init(const CVesku1Doc& doc, CImportSession& s) {
    const int32_t columnCount = std::clamp<int32_t>(s.columnCount, 0, kMaxColumns);
    s.columnCount = columnCount;
    const int32_t presets = doc.traitList.empty() ? 6 : (s.keyMode == 0 ? 2 : 1);
    s.roles.assign(static_cast<size_t>(columnCount), kTrait);
    s.types.assign(static_cast<size_t>(columnCount), 0);
    s.skip.assign(static_cast<size_t>(columnCount), 0);
    s.missing.assign(static_cast<size_t>(columnCount), std::string());
    for (int32_t c = 0; c < columnCount; ++c) {
        if (c < presets) s.roles[c] = c;
        if (c < MyStrAction::kMaxFields) s.types[c] = s.parser.kinds[c];
    }
    if (s.keyMode > 0 && columnCount > 0) s.roles[0] = kKey;
    s.firstRow = 1;
    s.namesLine = 0;
}

void CImportAssignment::SetFirstRow(CImportSession& s, int32_t f) {
    const int32_t lines = s.LineCount();
    s.firstRow = std::max(1, std::min(f, lines));
    std::fill(s.types.begin(), s.types.end(), 0);
    const int32_t columns = std::min<int32_t>(static_cast<int32_t>(s.types.size()), MyStrAction::kMaxFields);
    // Columns still without a type look further down, a block at a time.
    std::vector<int32_t> open(static_cast<size_t>(columns), 1);
    for (int32_t start = s.firstRow - 1; start < lines; start += kTypeBlock) {
        if (std::none_of(open.begin(), open.end(), [](int32_t o) { return o != 0; })) break;
        const int32_t end = std::min(start + kTypeBlock, lines);
        for (int32_t r = start; r < end; ++r)
            for (int32_t c = 0; c < columns; ++c)
                if (open[c]) s.types[c] = std::max(s.types[c], s.parser.GetFieldKind(s.lines[r], c));
        for (int32_t c = 0; c < columns; ++c) open[c] = s.types[c] == 0 ? 1 : 0;
    }
}

void CImportAssignment::SetNamesLine(CImportSession& s, int32_t m) {
    s.namesLine = m;
    if (m < 1 || m > s.LineCount()) return;  // a number past the last line names nothing
    const std::string& line = s.lines[static_cast<size_t>(m - 1)];
    const int32_t columns = std::min<int32_t>(s.columnCount, CImportSession::kMaxTitles - 1);
    for (int32_t c = 0; c < columns; ++c) {
        std::string title = TrimImportField(s.parser.GetField(line, c));
        if (title.empty()) continue;
        if (title.size() > kMaxTitleLength) title.resize(kMaxTitleLength);
        s.titles[static_cast<size_t>(c) + 1] = title;
    }
}

std::string CImportAssignment::Validate(const CVesku1Doc& doc, const CImportSession& s) {
    int32_t traitColumns = 0;
    const int32_t columns = std::min<int32_t>(s.columnCount, static_cast<int32_t>(s.roles.size()));
    for (int32_t c = 0; c < columns; ++c) {
        if (s.skip[c] || s.roles[c] != kTrait) continue;
        if (s.types[c] == 0) return "Type of Trait <" + s.Title(c) + "> is not determined !";
        ++traitColumns;
    }
    const std::vector<int32_t> column = s.RoleColumns();
    std::vector<int32_t> required;
    if (s.keyMode == 0) {
        required = {kPedigree, kIndividual};
        if (doc.traitList.empty()) required.insert(required.end(), {kFather, kMother, kSex, kProband});
    } else if (s.keyMode > 0 && traitColumns > 0) {
        for (int32_t role : {kMarkerId, kGenotype})
            if (column[role] != -1)
                return "Trait array is not empty, but column is assigned for <" + RoleName(role) + "> !";
        required = {kKey};
    } else {
        required = {kKey, kMarkerId, kGenotype};
    }
    auto name = [&](int32_t role) {
        if (s.keyMode == -1 && role == kKey) return std::string("Chromosome");
        if (s.keyMode == -1 && role == kGenotype) return std::string("Distance");
        return RoleName(role);
    };
    for (int32_t role : required) {
        if (column[role] == -1) return "Column for <" + name(role) + "> is not assigned !";
        if (column[role] == -2) return "More then one column are assigned for <" + name(role) + "> !";
    }
    return std::string();
}

int32_t CImportAssignment::Run(CVesku1Doc& doc, CImportSession& s) {
    const std::string fault = Validate(doc, s);
    if (!fault.empty()) {
        MessageBox(fault, kCaption, MB_OK);
        return 1;
    }
    if (!doc.indList.empty() || s.keyMode != 0) return -1;

    CImportSession::Result built = s.BuildSample(doc.m_nNextTraitKey);
    if (!built.sample) {
        MessageBox(built.error, built.caption, MB_OK);
        return 1;
    }
    doc.AdoptSample(*built.sample);
    doc.RebuildStatistics();
    s.lines.clear();
    s.lines.shrink_to_fit();
    s.sampleLine = 0;
    s.firstVisibleColumn = 1;
    doc.m_pImport = nullptr;
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr);
    return 0;
}

void CImportAssignment::Cancel(CVesku1Doc& doc) {
    if (doc.m_pImport != nullptr) doc.m_pImport->lines.clear();
    doc.m_pImport = nullptr;
    doc.m_nIndividuals = static_cast<int32_t>(doc.indList.size());
    doc.UpdateAllViews(nullptr);
}

}  // namespace orv
