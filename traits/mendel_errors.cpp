// The Mendelian-error test of a marker column and its two texts.
#include "traits/mendel_errors.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/msgbox.h"
#include "framework/core/progress.h"
#include "framework/core/runflags.h"
#include "sample/marker_tables.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "traits/haplotypes.h"
#include "traits/save_as_text.h"

namespace orv {

namespace {

// Arrays from the kernel are 1-based, so the genotype of row r sits at index r+1; a pedigree
// counts as typed as soon as one row in [first, end) has a positive entry.
bool PedigreeTyped(int32_t first, int32_t end) {
    for (int32_t row = first; row < end; ++row)
        if (g_pMarkerGenotypes[row + 1] > 0) return true;
    return false;
}

// Rows taken from the error lists can fall outside the individual list; those give nullptr so
// callers can skip the entry.
const CObInd* Individual(const CVesku1Doc& doc, int32_t row) {
    return row >= 0 && row < static_cast<int32_t>(doc.indList.size()) ? doc.indList[static_cast<size_t>(row)].get()
                                                                      : nullptr;
}

std::string Genotype(const CVesku1Doc& doc, const TraitChar& marker, int32_t row) {
    return marker.FormatValue(row, doc.pmas, doc.pxmas, doc.ptextmas);
}

}  // namespace

// Returns an empty string when any kernel table is absent or fewer than N+1 marker codes are
// published. g_pPedigreeStart[0] holds the pedigree count and entry p+1 holds the first row of
// pedigree p. For example, {2, 0, 3, 5} gives rows 0..2 and rows 3..4. Each pedigree's end is
// clipped to N.
std::string FormatGenotypeCountReport(const CVesku1Doc& doc) {
    std::string out;
    if (Members == nullptr || g_pPedigreeStart == nullptr || g_pMarkerGenotypes == nullptr) return out;
    const int32_t N = std::min<int32_t>(g_nMembers, static_cast<int32_t>(doc.indList.size()));
    if (PublishedMarkerCodeCount() < N + 1) return out;
    const int32_t P = g_pPedigreeStart[0];
    for (int32_t p = 0; p < P; ++p) {
        const int32_t first = g_pPedigreeStart[p + 1], end = std::min(g_pPedigreeStart[p + 2], N);
        // Pedigrees are skipped when they are empty or out of range, when their first member has
        // no list, or when no member is typed.
        if (first < 0 || first >= end || Members[first + 1] == nullptr || !PedigreeTyped(first, end)) continue;
        out += "\r\n Pedigree : " + doc.indList[static_cast<size_t>(first)]->GetPedigreeCode() + "\r\n";
        for (int32_t row = first; row < end; ++row) {
            const int32_t* list = Members[row + 1];
            if (list == nullptr) continue;
            // Each member with a list gets one line: its code and the list's first entry.
            out += doc.indList[static_cast<size_t>(row)]->GetIndividualCode() + " " + std::to_string(list[0]) + "\r\n";
        }
    }
    return out;
}

std::string FormatMendelErrorTable(const CVesku1Doc& doc, const TraitChar& marker) {
    // When either error list is absent, the table is printed with zero conflicts.
    const int32_t n = g_pErrorFathers != nullptr && g_pErrorMothers != nullptr ? g_nErrorCount : 0;
    std::string out = marker.m_strName + "\r\n";
    out += "Mendelian conflicts\t" + std::to_string(n) + "\r\nRel\tPed\tInd\tGenotype\r\n";
    for (int32_t e = 0; e < n; ++e) {
        // Error entries are 1-based rows, so 0 becomes -1 and is dropped by Individual.
        const int32_t fatherRow = g_pErrorFathers[e] - 1, motherRow = g_pErrorMothers[e] - 1;
        const CObInd* father = Individual(doc, fatherRow);
        const CObInd* mother = Individual(doc, motherRow);
        if (father == nullptr || mother == nullptr) continue;
        const std::string pedigree = mother->GetPedigreeCode();
        out += "Fath\t" + pedigree + "\t" + father->GetIndividualCode() + "\t" + Genotype(doc, marker, fatherRow) + "\r\n";
        out += "Moth\t" + pedigree + "\t" + mother->GetIndividualCode() + "\t" + Genotype(doc, marker, motherRow) + "\r\n";
        // The couple's children: the members of the mother's pedigree coded with both parents.
        const int32_t rows = static_cast<int32_t>(doc.indList.size());
        // The search grows outward from the mother's row over neighbours with her pedigree number.
        // For example, a mother at row 5 whose pedigree covers rows 3..7 gives first = 3 and end =
        // 8.
        int32_t first = motherRow, end = motherRow + 1;
        while (first > 0 && doc.indList[static_cast<size_t>(first - 1)]->GetPedigreeNumber() == mother->GetPedigreeNumber())
            --first;
        while (end < rows && doc.indList[static_cast<size_t>(end)]->GetPedigreeNumber() == mother->GetPedigreeNumber())
            ++end;
        for (int32_t row = first; row < end; ++row) {
            const CObInd& child = *doc.indList[static_cast<size_t>(row)];
            // Children are matched by parent codes, not by rows.
            if (child.GetFatherCode() != father->GetIndividualCode() || child.GetMotherCode() != mother->GetIndividualCode())
                continue;
            out += "Off\t" + pedigree + "\t" + child.GetIndividualCode() + "\t" + Genotype(doc, marker, row) + "\r\n";
        }
    }
    return out;
}

// Returns -1 when the trait is not a marker, while maximising, or when the report or marker tables
// cannot be prepared. Otherwise it returns g_nErrorCount, or 0 when the families are consistent.
int32_t TestMendelErrors(CVesku1Doc& doc, const TraitChar& marker, CProgressCtrl* progress,
                         const MendelErrorViews& views) {
    if (marker.m_nType != TraitChar::kMarker) return -1;
    // A marker or linkage run reads the kernel's families while it maximises.
    if (g_bMaximizing.load() != 0) {
        MessageBox(CVesku1Doc::kMsgMaximizing, kProgramCaption, MB_OK);
        return -1;
    }
    const std::string path = GenresPath();
    // An empty path opens nothing, and the message then names Genres.txt.
    FILE* report = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (report == nullptr) {
        MessageBox(CannotWriteText(path.empty() ? std::string("Genres.txt") : path), kProgramCaption,
                   MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    // The tables are released on this path too, so a partial preparation is cleaned up.
    if (!PrepareMarkerTables(doc, marker)) {
        std::fclose(report);
        ReleaseMarkerTables(doc);
        return -1;
    }
    // The progress control is set only for the family build and is cleared right after it.
    g_pProgressCtrl = progress;
    const bool consistent = BuildNuclearFamilies();
    g_pProgressCtrl = nullptr;
    const int32_t errors = consistent ? 0 : g_nErrorCount;
    const std::string text = FormatGenotypeCountReport(doc);
    std::fwrite(text.data(), 1, text.size(), report);
    std::fclose(report);

    bool kept = false;
    if (consistent) {
        MessageBox("Errors not found", kMarkerErrorsCaption, MB_OK);
    } else if (errors > 0) {
        MessageBox(std::string("There are errors in") + (errors == 1 ? std::string(" 1 pedigree !")
                                                                     : " " + std::to_string(errors) + " pedigrees !"),
                   std::string(), MB_OK);
        if (MessageBox("Do you wont to view errors as a table ?", kMarkerErrorsCaption, MB_YESNO | MB_ICONQUESTION) ==
                IDYES &&
            views.showTable)
            views.showTable(FormatMendelErrorTable(doc, marker));
        if (MessageBox("Do you wont to view errors graphically ?", kMarkerErrorsCaption, MB_YESNO | MB_ICONQUESTION) ==
                IDYES &&
            views.previewPedigrees)
            kept = views.previewPedigrees();
    }
    // Release runs in order: error lists first, then the families, then the marker tables.
    if (!kept) ReleaseErrorLists();
    FreeNuclearFamilies();
    ReleaseMarkerTables(doc);
    return errors;
}

}  // namespace orv
