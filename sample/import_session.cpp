/*
 * Builds a new sample from an import session's lines and column assignment without touching any
 * document. RoleColumns finds the one unskipped column of each role. BuildSample takes the rows
 * from firstRow on, reads individuals, links parents, builds pedigrees, then the work arrays, then
 * one trait per unskipped trait column filled from those rows. The first fault ends the build and
 * is returned in the Result.
 */
#include "sample/import_session.h"

#include <algorithm>

#include "sample/import_fields.h"
#include "sample/vesku1doc.h"

namespace orv {

std::vector<int32_t> CImportSession::RoleColumns() const {
    std::vector<int32_t> column(kRoleCount, -1);
    for (int32_t c = 0; c < columnCount && c < static_cast<int32_t>(roles.size()); ++c) {
        if (skip[c] || roles[c] < 0 || roles[c] >= kRoleCount) continue;
        int32_t& slot = column[static_cast<size_t>(roles[c])];
        // The first column of a role stores its index and a second turns it to -2. Example: roles
        // {1,0,1} give column[1] = -2 and column[0] = 1.
        slot = slot == -1 ? c : -2;
    }
    return column;
}

// lines ends with a copy of the last line, so that copy is not counted; no lines give 0.
int32_t CImportSession::LineCount() const { return std::max<int32_t>(static_cast<int32_t>(lines.size()) - 1, 0); }

std::string CImportSession::Title(int32_t column) const {
    // titles[0] belongs to the row-number column, so column c reads titles[c + 1].
    return column >= 0 && column + 1 < kMaxTitles ? titles[static_cast<size_t>(column) + 1] : std::string();
}

CImportSession::Result CImportSession::BuildSample(int32_t nextTraitKey) const {
    Result result;
    auto sample = std::make_unique<CVesku1Doc>();
    sample->m_nNextTraitKey = nextTraitKey;

    // The data rows; the rows of single individuals gain the added family's empty rows.
    const int32_t lineCount = LineCount();
    // firstRow is 1-based. The clamp keeps the row range valid, leaving it empty when firstRow
    // lies past the lines.
    const int32_t first = std::clamp<int32_t>(firstRow - 1, 0, lineCount);
    std::vector<std::string> rows(lines.begin() + first, lines.begin() + lineCount);
    const std::vector<int32_t> column = RoleColumns();
    std::string fault = ReadIndividuals(parser, rows, first, column[kPedigree], column[kIndividual], column[kFather],
                                        column[kMother], column[kSex], column[kProband], *sample);
    if (fault.empty()) fault = LinkParents(*sample);
    if (fault.empty()) fault = BuildPedigrees(*sample);
    if (!fault.empty()) {
        result.error = fault;
        return result;
    }

    sample->Work_Array = std::make_unique<CWorkArrays>();
    CWorkArrays& wa = *sample->Work_Array;
    std::string rejection = wa.BuildPedigreeStructure(*sample);
    // Only this rejection carries a caption, the work arrays' own; faults of the earlier steps
    // leave it empty.
    if (!rejection.empty()) {
        result.error = std::move(rejection);
        result.caption = CWorkArrays::kCaption;
        return result;
    }
    wa.InitPedigreeMask(*sample);
    wa.LoadProbStat(*sample);

    const int32_t columns = std::min<int32_t>(columnCount, static_cast<int32_t>(roles.size()));
    for (int32_t c = 0; c < columns; ++c) {
        if (skip[c] || roles[c] != kTrait) continue;
        auto trait = std::make_unique<TraitChar>(sample->m_nNextTraitKey++);
        trait->SetName(Title(c));
        trait->SetType(types[c]);
        trait->m_strMissing = TrimImportField(missing[c]);
        trait->m_nGridColumn = c;
        // A slot of -1 marks the trait as new, so FillTraitColumns gives it a column of its store.
        trait->m_nSlot = -1;
        sample->traitList.push_back(std::move(trait));
    }
    result.notice = FillTraitColumns(parser, rows, nullptr, *sample, first, &result.unfitFields);
    result.sample = std::move(sample);
    return result;
}

}  // namespace orv
