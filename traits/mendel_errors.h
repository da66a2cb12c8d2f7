// The Mendelian-error test of a marker column: the statistics kernel prunes every member's
// genotypes through the nuclear families; a family left without a compatible pair of parental
// genotypes is an error. The test reports the number of pedigrees with errors, can show the
// conflicting families as a table and the pedigrees in a print preview, and writes
// "Genres.txt" with the number of genotypes still possible for every member.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace orv {

class CProgressCtrl;
class CVesku1Doc;
class TraitChar;

inline constexpr const char* kMarkerErrorsCaption = "Marker errors";

// "Genres.txt" from the kernel's member lists after a build: for every pedigree whose first
// member has a list, "\n Pedigree : <code>\n" and one line "<individual> <count>\n" per member
// with a list, in individual order; line ends CR LF. A pedigree without a typed member has no
// lists (the kernel never prunes it).
std::string FormatGenotypeCountReport(const CVesku1Doc& doc);

// The table of the kernel's inconsistent families: the marker's name, the count, and per
// family its father, mother and their common children with pedigree, individual and genotype.
std::string FormatMendelErrorTable(const CVesku1Doc& doc, const TraitChar& marker);

// What the test shows through its window.
struct MendelErrorViews {
    std::function<void(const std::string& table)> showTable;  // the table, read-only
    // The print preview of the erroneous pedigrees; true when the window keeps the kernel's
    // error list for its printing.
    std::function<bool()> previewPedigrees;
};

// The whole test on a marker: "Maximization is in progress !!" while a maximisation reads the
// kernel's families (nothing done); "Cannot write the file <path> !" when the report cannot be
// written (nothing checked). Otherwise the kernel's pass with the progress bar, the count and
// the two questions, the report, and the kernel's tables freed (the error list kept when the
// preview took it). Returns the number of entries of the error list; -1 when refused.
int32_t TestMendelErrors(CVesku1Doc& doc, const TraitChar& marker, CProgressCtrl* progress,
                         const MendelErrorViews& views);

}  // namespace orv
