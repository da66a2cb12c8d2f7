// The rows of a table become the individuals and pedigrees of a new sample: every row is
// checked, parents are found inside their pedigree, and each pedigree's family links are
// checked. Only the first fault of a table is reported.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sample/import_fields.h"
#include "sample/import_session.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// Bounds on the rows of one pedigree, both inclusive: checkSize accepts 3 to 30 members.
constexpr int32_t kMinPedigreeMembers = 3;
constexpr int32_t kMaxPedigreeMembers = 30;

// A negative column stands for a column the table does not have, and its field reads as empty
// text; with no father column, for example, every father code is empty.
std::string Field(const MyStrAction& parser, const std::string& line, int32_t column) {
    return column < 0 ? std::string() : parser.GetField(line, column);
}

}  // namespace

// Appends one individual per row to sample.indList, numbering pedigrees by runs of equal code and
// members from 1 within each run. It returns the first fault as text, or empty text when all rows
// pass. Rows are reported as firstLine + r + 1, so with firstLine 1 the first row is string number
// 2.
std::string CImportSession::ReadIndividuals(const MyStrAction& parser, std::vector<std::string>& rows, int32_t firstLine,
                                            int32_t pedigreeColumn, int32_t individualColumn, int32_t fatherColumn,
                                            int32_t motherColumn, int32_t sexColumn, int32_t probandColumn,
                                            CVesku1Doc& sample) {
    auto& indList = sample.indList;
    const int32_t rowCount = static_cast<int32_t>(rows.size());

    // Code of the run being read. It starts empty, so leading rows without a code join no
    // pedigree.
    std::string previous;
    // Row of each member code of the open pedigree: a code given twice would make two
    // members of one name, and a child naming it as parent would be linked to either.
    std::unordered_map<std::string, int32_t> memberRows;
    // Leading rows with an empty code keep pedigree number 0, since the first increment comes only
    // at the first non-empty code.
    int32_t pedigrees = 0;
    int32_t counter = 1;
    bool codeSeen = false;
    // Tests the pedigree that ended on row lastRow (1-based): counter is its size plus one.
    auto checkSize = [&](int32_t lastRow) -> std::string {
        // With 3 members counter is 4, the least that passes; with 30 it is 31, the most that
        // passes.
        if (counter < kMinPedigreeMembers + 1)
            return "Pedigree has less then 3 member, string number " + std::to_string(lastRow);
        if (counter > kMaxPedigreeMembers + 1)
            return "Pedigree has more then 30 member, string number " + std::to_string(lastRow);
        return std::string();
    };

    for (int32_t r = 0; r < rowCount; ++r) {
        const std::string& line = rows[static_cast<size_t>(r)];
        const int32_t rowNumber = firstLine + r + 1;
        const std::string pedigree = TrimImportField(Field(parser, line, pedigreeColumn));
        // Once a code has been seen, every later row needs one, so empty codes are allowed only as
        // a leading block.
        if (!pedigree.empty()) {
            codeSeen = true;
        } else if (codeSeen) {
            return "Empty cod of pedigree, string number " + std::to_string(rowNumber) +
                   "!! Empty cod can be only in the beginning raws of the table!";
        }
        const std::string individual = TrimImportField(Field(parser, line, individualColumn));
        if (individual.empty() && !pedigree.empty())
            return "Empty cod of individual, string number " + std::to_string(rowNumber);
        const std::string father = TrimImportField(Field(parser, line, fatherColumn));
        const std::string mother = TrimImportField(Field(parser, line, motherColumn));
        const int32_t sex = ReadImportInt(Field(parser, line, sexColumn));
        if (sex != 1 && sex != 2)
            return "Sex cod not valid, string number " + std::to_string(rowNumber) + "! Only 1 or 2 are possible";
        // A change of code closes the previous run and starts a new pedigree. A code that comes
        // back after another one starts a fresh run, with its own pedigree number and an empty
        // memberRows.
        if (pedigree != previous) {
            if (!previous.empty()) {
                if (std::string fault = checkSize(rowNumber - 1); !fault.empty()) return fault;
            }
            ++pedigrees;
            counter = 1;
            previous = pedigree;
            memberRows.clear();
        }
        // Rows without a pedigree code are not checked for repeated individual codes.
        if (!pedigree.empty()) {
            const auto [at, added] = memberRows.emplace(individual, rowNumber);
            if (!added)
                return "Pedigree <" + pedigree + ">, individual <" + individual + "> is given twice, string numbers " +
                       std::to_string(at->second) + " and " + std::to_string(rowNumber) + " !";
        }
        const int32_t proband = ReadImportInt(Field(parser, line, probandColumn));
        // counter becomes the member number that LinkParents later copies into the children's
        // parent numbers.
        indList.push_back(
            std::make_unique<CObInd>(pedigree, individual, father, mother, sex, proband, pedigrees, counter, 0, 0));
        ++counter;
    }

    // The last run is checked here because no change of code follows it; firstLine + rowCount is
    // the number of its last row.
    if (!previous.empty()) {
        if (std::string fault = checkSize(firstLine + rowCount); !fault.empty()) return fault;
    } else {
        // A table of single individuals still makes a sample with one pedigree.
        struct Member {
            const char* id;
            const char* father;
            const char* mother;
            int32_t sex;
        };
        // Pedigree "1" holds a father "1", a mother "2" and their daughter "3". Each has proband
        // code 2, pedigree number 1 and member numbers 1 to 3.
        static const Member kFamily[] = {{"1", "", "", 1}, {"2", "", "", 2}, {"3", "1", "2", 2}};
        int32_t member = 1;
        for (const Member& m : kFamily)
            indList.push_back(std::make_unique<CObInd>("1", m.id, m.father, m.mother, m.sex, 2, 1, member++, 0, 0));
        // The three read empty rows when the trait columns are filled.
        rows.insert(rows.end(), 3, std::string());
    }
    // Counts every entry of indList, including the three added members.
    sample.m_nIndividuals = static_cast<int32_t>(indList.size());
    return std::string();
}

// Sets each individual's father and mother numbers to the member numbers of the individuals whose
// codes they name. It searches only the contiguous run of entries with the same pedigree code and
// returns the first sex fault, or empty text.
std::string CImportSession::LinkParents(CVesku1Doc& sample) {
    auto& indList = sample.indList;
    const size_t n = indList.size();
    size_t runStart = 0;
    for (size_t i = 0; i < n; ++i) {
        CObInd& ind = *indList[i];
        const std::string code = ind.GetPedigreeCode();
        // runStart is moved before the founder check below, so a run that begins with a founder
        // still has its start found.
        if (i > 0 && indList[i - 1]->GetPedigreeCode() != code) runStart = i;
        const std::string father = ind.GetFatherCode();
        const std::string mother = ind.GetMotherCode();
        if (father.empty() && mother.empty()) continue;
        // The end of the run is found anew for each individual that names a parent.
        size_t runEnd = i + 1;
        while (runEnd < n && indList[runEnd]->GetPedigreeCode() == code) ++runEnd;
        for (size_t c = runStart; c < runEnd; ++c) {
            const CObInd& candidate = *indList[c];
            const std::string id = candidate.GetIndividualCode();
            // When one code names both parents, only the father branch matches it. A parent code
            // found nowhere in the run leaves that number unchanged.
            if (id == father) {
                if (candidate.GetSex() != 1)
                    return "Pedigree " + code + " individual " + ind.GetIndividualCode() + " father's sex is not valid !";
                ind.SetFatherNumber(candidate.GetMemberNumber());
            } else if (id == mother) {
                if (candidate.GetSex() != 2)
                    return "Pedigree " + code + " individual " + ind.GetIndividualCode() + " mother's sex is not valid !";
                ind.SetMotherNumber(candidate.GetMemberNumber());
            }
        }
    }
    return std::string();
}

// Makes one CObSample per run of equal non-empty pedigree code. When the run ends, it checks that
// each member has both parents or is a parent of a member with both; it returns the first fault,
// or empty text.
std::string CImportSession::BuildPedigrees(CVesku1Doc& sample) {
    const auto& indList = sample.indList;
    auto& sampleList = sample.sampleList;
    // Working state of the open pedigree. It grows with the pedigree, so a pedigree longer
    // than an import allows (a caller that rebuilt the individual list) is still safe.
    struct Member {
        std::string code;
        bool bothParents = false;
        int32_t children = 0;
    };
    // Entry k describes member number k+1 of the open pedigree.
    std::vector<Member> members;
    std::string openCode;
    CObSample* open = nullptr;
    int32_t withBothParents = 0;

    // A parent's member number can exceed the rows read so far when the parent's row comes after
    // the child's. The entry is then made early, and resizing at the parent's own row does not
    // clear its count.
    auto countChild = [&](int32_t memberNumber) {
        if (memberNumber < 1) return;
        if (static_cast<size_t>(memberNumber) > members.size()) members.resize(static_cast<size_t>(memberNumber));
        ++members[static_cast<size_t>(memberNumber) - 1].children;
    };
    // Only the members that rows made count; entries past them exist only as parents named.
    size_t memberCount = 0;
    // The member count is set before the checks, so a pedigree that fails still has it.
    auto close = [&]() -> std::string {
        open->SetMemberCount(static_cast<int32_t>(memberCount));
        // Example: father 1 and mother 2 with child 3 linked to both. Members 1 and 2 have one
        // child each and 3 has both parents, so the pedigree passes; a member with no parents and
        // no children fails it.
        for (size_t k = 0; k < memberCount; ++k)
            if (!members[k].bothParents && members[k].children == 0)
                return "Pedigree <" + open->GetCode() + ">, individual <" + members[k].code +
                       "> has not parent and children in the pedigree !!";
        // A pedigree in which no member has both parents keeps the setting it was created with.
        if (withBothParents > 0) open->SetExcluded(0);
        return std::string();
    };

    for (const auto& indPtr : indList) {
        const CObInd& ind = *indPtr;
        const std::string code = ind.GetPedigreeCode();
        Member* self = nullptr;
        // Leading entries with an empty pedigree code match the empty openCode and make no sample.
        if (code != openCode) {
            if (open != nullptr) {
                if (std::string fault = close(); !fault.empty()) return fault;
            }
            // The sample takes its number from its first individual's pedigree number.
            sampleList.push_back(std::make_unique<CObSample>(code, ind.GetPedigreeNumber(), uint8_t{1}));
            open = sampleList.back().get();
            members.clear();
            memberCount = 0;
            withBothParents = 0;
            openCode = code;
        }
        if (!openCode.empty()) {
            if (members.size() <= memberCount) members.resize(memberCount + 1);
            self = &members[memberCount++];
            self->code = ind.GetIndividualCode();
        }
        // These are the numbers LinkParents set; a parent is credited with a child only when the
        // child has both parents.
        const int32_t f = ind.GetFatherNumber();
        const int32_t m = ind.GetMotherNumber();
        if (f > 0 && m > 0) {
            if (self != nullptr) {
                const size_t selfIndex = static_cast<size_t>(self - members.data());
                countChild(f);
                countChild(m);
                members[selfIndex].bothParents = true;  // countChild may have moved the entries
                ++withBothParents;
            }
        } else if (f > 0 || m > 0) {
            // Also reached for entries with an empty pedigree code, whose fault then names an
            // empty pedigree.
            return "Pedigree <" + openCode + ">, individual <" + ind.GetIndividualCode() +
                   "> has only one parent in the pedigree !!";
        }
    }
    // The last open pedigree is closed here; when no sample was made there is nothing to check.
    if (open != nullptr) return close();
    return std::string();
}

}  // namespace orv
