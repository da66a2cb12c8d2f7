#include "sample/import_assignment.h"

#include <algorithm>
#include <memory>

#include "framework/core/msgbox.h"
#include "sample/import_fields.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

constexpr int kRoleCount = 10;
constexpr int kTypeBlock = 10;  // rows scanned at a time when types are proposed

int32_t LineCount(const CVesku1Doc& doc) {
    return std::max<int32_t>(static_cast<int32_t>(doc.m_importLines.size()) - 1, 0);
}

}  // namespace

std::string CImportAssignment::RoleName(int32_t role) {
    static const char* const kNames[kRoleCount] = {"Pedigree", "Individual", "Father", "Mother",    "Sex",
                                                   "Proband",  "Trait",      "Key",    "Marker_ID", "Genotype"};
    return role >= 0 && role < kRoleCount ? kNames[role] : std::string();
}

void CImportAssignment::Init(const CVesku1Doc& doc, const CImportViewState& view) {
    columnCount = std::clamp<int32_t>(doc.m_nImportColumns, 0, kMaxColumns);
    const int32_t presets = doc.traitList.empty() ? 6 : (view.keyMode == 0 ? 2 : 1);
    roles.assign(static_cast<size_t>(columnCount), kTrait);
    types.assign(static_cast<size_t>(columnCount), 0);
    skip.assign(static_cast<size_t>(columnCount), 0);
    missing.assign(static_cast<size_t>(columnCount), std::string());
    for (int32_t c = 0; c < columnCount; ++c) {
        if (c < presets) roles[c] = c;
        if (c < MyStrAction::kMaxFields) types[c] = doc.m_importParser.kinds[c];
    }
    if (view.keyMode > 0 && columnCount > 0) roles[0] = kKey;
    firstRow = 1;
    namesLine = 0;
}

void CImportAssignment::SetFirstRow(const CVesku1Doc& doc, int32_t f) {
    const int32_t lines = LineCount(doc);
    firstRow = std::max(1, std::min(f, lines));
    std::fill(types.begin(), types.end(), 0);
    const MyStrAction& parser = doc.m_importParser;
    const int32_t columns = std::min<int32_t>(columnCount, MyStrAction::kMaxFields);
    // Columns still without a type look further down, a block at a time.
    std::vector<int32_t> open(static_cast<size_t>(columns), 1);
    for (int32_t start = firstRow - 1; start < lines; start += kTypeBlock) {
        if (std::none_of(open.begin(), open.end(), [](int32_t o) { return o != 0; })) break;
        const int32_t end = std::min(start + kTypeBlock, lines);
        for (int32_t r = start; r < end; ++r)
            for (int32_t c = 0; c < columns; ++c)
                if (open[c]) types[c] = std::max(types[c], parser.GetFieldKind(doc.m_importLines[r], c));
        for (int32_t c = 0; c < columns; ++c) open[c] = types[c] == 0 ? 1 : 0;
    }
}

void CImportAssignment::SetNamesLine(const CVesku1Doc& doc, CImportViewState& view, int32_t m) {
    namesLine = m;
    if (m < 1 || m > LineCount(doc)) return;  // a number past the last line names nothing
    const std::string& line = doc.m_importLines[static_cast<size_t>(m - 1)];
    const int32_t columns = std::min<int32_t>(columnCount, CImportViewState::kMaxTitles - 1);
    for (int32_t c = 0; c < columns; ++c) {
        std::string title = TrimImportField(doc.m_importParser.GetField(line, c));
        if (title.empty()) continue;
        if (title.size() > kMaxTitleLength) title.resize(kMaxTitleLength);
        view.titles[static_cast<size_t>(c) + 1] = title;
    }
}

std::vector<int32_t> CImportAssignment::RoleColumns() const {
    std::vector<int32_t> column(kRoleCount, -1);
    for (int32_t c = 0; c < columnCount; ++c) {
        if (skip[c] || roles[c] < 0 || roles[c] >= kRoleCount) continue;
        int32_t& slot = column[static_cast<size_t>(roles[c])];
        slot = slot == -1 ? c : -2;
    }
    return column;
}

std::string CImportAssignment::Validate(const CVesku1Doc& doc, const CImportViewState& view) const {
    int32_t traitColumns = 0;
    for (int32_t c = 0; c < columnCount; ++c) {
        if (skip[c] || roles[c] != kTrait) continue;
        if (types[c] == 0) {
            const std::string title = c + 1 < CImportViewState::kMaxTitles ? view.titles[c + 1] : std::string();
            return "Type of Trait <" + title + "> is not determined !";
        }
        ++traitColumns;
    }
    const std::vector<int32_t> column = RoleColumns();
    std::vector<int32_t> required;
    if (view.keyMode == 0) {
        required = {kPedigree, kIndividual};
        if (doc.traitList.empty()) required.insert(required.end(), {kFather, kMother, kSex, kProband});
    } else if (view.keyMode > 0 && traitColumns > 0) {
        for (int32_t role : {kMarkerId, kGenotype})
            if (column[role] != -1)
                return "Trait array is not empty, but column is assigned for <" + RoleName(role) + "> !";
        required = {kKey};
    } else {
        required = {kKey, kMarkerId, kGenotype};
    }
    auto name = [&](int32_t role) {
        if (view.keyMode == -1 && role == kKey) return std::string("Chromosome");
        if (view.keyMode == -1 && role == kGenotype) return std::string("Distance");
        return RoleName(role);
    };
    for (int32_t role : required) {
        if (column[role] == -1) return "Column for <" + name(role) + "> is not assigned !";
        if (column[role] == -2) return "More then one column are assigned for <" + name(role) + "> !";
    }
    return std::string();
}

int32_t CImportAssignment::Run(CVesku1Doc& doc, CImportViewState& view) {
    const std::string fault = Validate(doc, view);
    if (!fault.empty()) {
        MessageBox(fault, kCaption, MB_OK);
        return 1;
    }
    if (!doc.indList.empty() || view.keyMode != 0) return -1;
    doc.m_nFirstImportRow = std::max(firstRow - 1, 0);

    const std::vector<int32_t> column = RoleColumns();
    // The rows of single individuals gain the added family's empty rows during the check;
    // a failed import keeps the lines as read so the user can correct the assignment.
    const std::vector<std::string> linesAsRead = doc.m_importLines;
    auto abandon = [&]() {
        doc.DeleteContents();
        doc.SetModifiedFlag(false);
        doc.m_importLines = linesAsRead;
        return 1;
    };
    if (doc.ValidateImportRows(column[kPedigree], column[kIndividual], column[kFather], column[kMother],
                               column[kSex], column[kProband]) != 0 ||
        doc.CheckParentSex() != 0 || doc.BuildPedigrees() != 0)
        return abandon();

    doc.Work_Array = std::make_unique<CWorkArrays>();
    doc.Work_Array->m_pDoc = &doc;
    doc.Work_Array->BuildPedigreeStructure();
    if (doc.Work_Array->m_nError != 0) {
        doc.Work_Array.reset();
        return abandon();
    }
    doc.Work_Array->InitPedigreeMask();
    doc.Work_Array->LoadProbStat();
    doc.ComputeStatistics();
    doc.SetModifiedFlag(true);

    for (int32_t c = 0; c < columnCount; ++c) {
        if (skip[c] || roles[c] != kTrait) continue;
        auto trait = std::make_unique<TraitChar>(doc.m_nNextTraitKey++);
        trait->SetName(c + 1 < CImportViewState::kMaxTitles ? view.titles[c + 1] : std::string());
        trait->SetType(types[c]);
        trait->m_strMissing = TrimImportField(missing[c]);
        trait->m_nGridColumn = c;
        trait->m_nSlot = -1;
        doc.traitList.push_back(std::move(trait));
    }
    doc.ImportTraitValues(nullptr);
    doc.m_importLines.clear();
    doc.m_importLines.shrink_to_fit();
    doc.m_nSampleLine = 0;

    doc.SetModifiedFlag(true);
    view.firstVisibleColumn = 1;
    doc.m_nImportFlag = 0;
    doc.UpdateAllViews(nullptr);
    return 0;
}

void CImportAssignment::Cancel(CVesku1Doc& doc) {
    doc.m_importLines.clear();
    doc.m_nIndividuals = static_cast<int32_t>(doc.indList.size());
    doc.m_nImportFlag = 0;
    doc.UpdateAllViews(nullptr);
}

}  // namespace orv
