// Error reports of an import: the Missing Values report of a keyed import, a Mendelian
// conflicts report per marker, and the optional repair of marker columns with its Deleted
// Genotypes report. Files go to the private temporary folder as "ex.txt", "ex1.txt", ...,
// each put in place whole by the one writer.
#include "sample/error_reports.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

#include "archive/opentextfiles.h"
#include "framework/core/atomicfile.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"
#include "framework/core/tempdir.h"
#include "framework/core/writefailure.h"
#include "sample/import_fields.h"
#include "sample/import_session.h"
#include "sample/marker_tables.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"

namespace orv {

CImportReportOptions CImportReportOptions::From(const CImportSession& s) {
    CImportReportOptions o;
    o.errorLog = s.errorLog;
    o.markerErrors = s.markerErrors;
    if (s.keyMode > 0) {
        o.keyNames = &s.keyNames;
        o.keyRows = &s.keyRows;
    }
    return o;
}

namespace {

std::string LeftTrimmed(const std::string& s) {
    const size_t p = s.find_first_not_of(" \t");
    return p == std::string::npos ? std::string() : s.substr(p);
}

std::string Int(int32_t v) { return std::to_string(v); }

// Whether a report may be put at path: its folder is there and the name holds nothing or a
// regular file its user may write. Looks without opening anything: a FIFO at the name would
// hold the import until some other program read it.
bool NameTakesAReport(const std::string& folder, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) && WriteAccessDenied(path) == 0;
    return errno == ENOENT && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The report files of one call: the numbering, and the one message for a folder that takes
// none of them. A report is gathered whole and put at its name by the one writer when it is
// closed: a write that fails (a full disk) leaves no file behind, and the report is not
// handed on.
class ReportFiles {
public:
    explicit ReportFiles(std::string folder) : m_folder(std::move(folder)) {
        if (m_folder.empty()) m_folder = GetTempFolder();
        m_failed = m_folder.empty();
    }
    ~ReportFiles() { Close(); }

    // Takes "ex.txt" (first) or the next "ex<n>.txt" whose name may take a report; false
    // when none of kMaxReportNames names may (the report is then skipped; the first failure
    // shows the message).
    bool Open(bool missingValuesReport) {
        Close();
        if (m_failed) return false;
        for (int32_t attempt = 0; attempt < kMaxReportNames; ++attempt) {
            std::string name;
            if (attempt == 0 && missingValuesReport) {
                name = "ex.txt";
            } else {
                ++m_counter;
                name = "ex" + Int(m_counter) + ".txt";
            }
            const std::string path = m_folder + name;
            if (NameTakesAReport(m_folder, path)) {
                m_path = path;
                m_text.clear();
                m_open = true;
                return true;
            }
        }
        m_failed = true;
        MessageBox(kMsgReportNotWritten + m_folder + " !", std::string(), MB_OK);
        return false;
    }
    void Write(const std::string& text) {
        if (m_open) m_text += text;
    }
    bool IsOpen() const { return m_open; }
    const std::string& Path() const { return m_path; }
    // Puts the report taken last at its name. False when it could not be written (the first
    // failure says so, with its cause, and the reports after it are skipped).
    bool Close() {
        if (!m_open) return true;
        m_open = false;
        const int err = WriteUserFile(m_path, m_text);
        m_text.clear();
        if (err == 0) return true;
        if (!m_failed) {
            m_failed = true;
            MessageBox(WriteFailureMessage(kMsgReportNotWritten + m_folder + " !", err, m_path), std::string(),
                       MB_OK);
        }
        return false;
    }

private:
    std::string m_folder;
    std::string m_path;
    std::string m_text;
    bool m_open = false;
    int32_t m_counter = 0;
    bool m_failed = false;
};

bool IsMissingAt(const CVesku1Doc& doc, const TraitChar& t, int32_t row) {
    const int32_t slot = t.m_nSlot;
    if (slot < 0 || slot >= kMaxTraitColumns || row < 0) return false;
    switch (t.m_nType) {
        case TraitChar::kInteger:
            return doc.pmas[slot] && IsMissing(doc.pmas[slot][row]);
        case TraitChar::kReal:
            return doc.pxmas[slot] && IsMissing(doc.pxmas[slot][row]);
        case TraitChar::kText:
        case TraitChar::kMarker:
            return doc.ptextmas[slot] && IsMissingCode(doc.ptextmas[slot][row]);
        default:
            return false;
    }
}

// The repair of one marker: deletes genotypes, marks and counts them while the marker's
// report is open, and notes whether a code really changed.
struct Repair {
    CVesku1Doc& doc;
    int32_t* column;
    std::vector<char>& deletedThisMarker;
    std::vector<int32_t>& deletedCount;
    bool reporting;
    bool changed = false;

    void Delete(int32_t row) {
        if (row < 0 || row >= doc.m_nIndividuals) return;
        if (column[row] != 0) changed = true;
        column[row] = 0;
        if (reporting) {
            deletedThisMarker[static_cast<size_t>(row)] = 1;
            ++deletedCount[static_cast<size_t>(row)];
        }
    }
};

}  // namespace

std::string CVesku1Doc::FormatConflictLine(int32_t row, std::string& code, const std::string& pedigree,
                                           const std::string& relation, const TraitChar& marker,
                                           const TraitChar* keyTrait) const {
    if (row < 0 || row >= static_cast<int32_t>(indList.size())) {
        code.clear();
        return std::string();
    }
    code = indList[static_cast<size_t>(row)]->GetIndividualCode();
    const std::string genotype = LeftTrimmed(marker.FormatValue(row, pmas, pxmas, ptextmas));
    if (genotype.empty()) return std::string();
    // Without a key trait the block has no key column, and neither has the line.
    if (keyTrait == nullptr) return relation + "\t" + pedigree + "\t" + code + "\t" + genotype + "\n";
    const std::string key = LeftTrimmed(keyTrait->FormatValue(row, pmas, pxmas, ptextmas));
    return relation + "\t" + key + "\t" + pedigree + "\t" + code + "\t" + genotype + "\n";
}

void CVesku1Doc::WriteErrorReports(const std::vector<TraitChar*>& traits, const TraitChar* keyTrait,
                                   const CImportReportOptions& o) {
    if (o.errorLog == 0 && o.markerErrors == 0) return;
    const bool log = o.errorLog == 1;
    const bool repair = o.markerErrors > 0;
    const std::vector<std::string> noNames;
    const std::vector<int32_t> noRows;
    const std::vector<std::string>& keyNames = o.keyNames ? *o.keyNames : noNames;
    const std::vector<int32_t>& keyRows = o.keyRows ? *o.keyRows : noRows;
    const size_t keyCount = std::min(keyNames.size(), keyRows.size());
    const int32_t N = m_nIndividuals;
    ReportFiles files(o.folder);

    std::string titles = (keyTrait ? keyTrait->m_strName : std::string("Key")) + "\t";
    int32_t markerCount = 0;
    for (const TraitChar* t : traits) {
        titles += t->m_strName + "\t";
        if (t->m_nType == TraitChar::kMarker) ++markerCount;
    }

    // Missing Values.
    std::string missingPath;
    if (keyCount > 0 && log && files.Open(true)) {
        files.Write("Missing Values\n");
        files.Write(titles + "Missing Values\n");
        std::string underline = "_\t";
        for (size_t k = 0; k < traits.size(); ++k) underline += "____\t";
        files.Write(underline + "____\n");
        std::vector<int32_t> missingCount(traits.size(), 0);
        for (size_t k = 0; k < keyCount; ++k) {
            const int32_t row = keyRows[k];
            std::string line = keyNames[k] + "\t";
            int32_t missing = 0;
            for (size_t t = 0; t < traits.size(); ++t) {
                const bool m = IsMissingAt(*this, *traits[t], row);
                line += m ? "1\t" : " \t";
                if (m) {
                    ++missing;
                    ++missingCount[t];
                }
            }
            if (missing > 0) files.Write(line + Int(missing) + "\n");
        }
        std::string last = "MissInd\t";
        for (int32_t c : missingCount) last += Int(c) + "\t";
        files.Write(last + "\n");
        if (files.Close()) missingPath = files.Path();
    }

    // The Deleted Genotypes table: one row per key entry, or per individual.
    const bool deletedTable = markerCount > 0 && repair && log;
    std::string delTitles, delUnderline;
    std::vector<std::string> rowNames;
    std::vector<int32_t> rowIndividual;
    if (deletedTable) {
        if (keyCount > 0) {
            delTitles = "Key";
            delUnderline = "---";
            for (size_t k = 0; k < keyCount; ++k) {
                rowNames.push_back(keyNames[k]);
                rowIndividual.push_back(keyRows[k]);
            }
        } else {
            delTitles = "Ped\tInd";
            delUnderline = "--\t--";
            for (int32_t i = 0; i < N && i < static_cast<int32_t>(indList.size()); ++i) {
                rowNames.push_back(indList[static_cast<size_t>(i)]->GetPedigreeCode() + "\t" +
                                   indList[static_cast<size_t>(i)]->GetIndividualCode());
                rowIndividual.push_back(i);
            }
        }
    }
    std::vector<char> deletedThisMarker(static_cast<size_t>(std::max(N, 0)), 0);
    std::vector<int32_t> deletedCount(static_cast<size_t>(std::max(N, 0)), 0);

    std::vector<std::string> markerPaths;
    std::vector<char> markerUsed;
    const CWorkArrays* wa = Work_Array.get();
    for (TraitChar* marker : traits) {
        if (marker->m_nType != TraitChar::kMarker) continue;
        if (deletedTable) std::fill(deletedThisMarker.begin(), deletedThisMarker.end(), 0);
        markerPaths.emplace_back();
        markerUsed.push_back(0);
        bool fileOpen = false;
        if (log && files.Open(false)) {
            fileOpen = true;
            markerPaths.back() = files.Path();
            files.Write(marker->m_strName + "\n");
        }
        if (log) {
            delTitles += "\t" + marker->m_strName;
            delUnderline += "\t---";
        }
        const bool canRepair = marker->m_nSlot >= 0 && marker->m_nSlot < kMaxTraitColumns &&
                               ptextmas[static_cast<size_t>(marker->m_nSlot)] != nullptr;
        Repair fix{*this, canRepair ? ptextmas[static_cast<size_t>(marker->m_nSlot)].get() : nullptr,
                   deletedThisMarker, deletedCount, repair && log && fileOpen};

        // Every productive pass turns at least one typed genotype untyped, so N + 1 passes
        // bound the repair even without the stop on a pass that changed nothing.
        const int32_t passCap = std::max(N, 1) + 1;
        for (int32_t pass = 0; pass < passCap; ++pass) {
            m_pCurrentMarker = marker;
            // A marker the kernel cannot take (or a refused build) counts as without conflicts.
            ReleaseErrorLists();
            const bool prepared = PrepareMarkerTables(*this, *marker);
            const bool consistent = !prepared || BuildNuclearFamilies();
            const int32_t errors = prepared && g_pErrorFathers != nullptr ? g_nErrorCount : 0;
            fix.changed = false;
            if (!consistent && errors > 0 && wa != nullptr && wa->ins.size() >= 2) {
                markerUsed.back() = 1;
                std::set<int32_t> homozygous;
                if (o.markerErrors == 2 && marker->Phenotypes) {
                    for (const auto& c : marker->Phenotypes->m_codes) {
                        std::string a, b;
                        SplitGenotypeText(c->m_strName, a, b);
                        if (c->m_strName.find('/') != std::string::npos && a == b) homozygous.insert(c->m_nCode);
                    }
                }
                std::string block;
                if (fileOpen)
                    block = "Mendelian conflicts\t\t" + Int(errors) + "\nRel\t" + (keyTrait ? "Key\t" : "") +
                            "Ped\tInd\tGenotype\n";
                auto codeAt = [&](int32_t row) { return fix.column && row >= 0 && row < N ? fix.column[row] : 0; };
                const int32_t pedigrees = std::min({static_cast<int32_t>(sampleList.size()), wa->ins[0],
                                                     static_cast<int32_t>(wa->ins.size()) - 2});
                int32_t e = 0;
                for (int32_t p = 0; p < pedigrees && e < errors; ++p) {
                    const int32_t first = wa->ins[p + 1], end = wa->ins[p + 2];
                    const std::string pedCode = sampleList[static_cast<size_t>(p)]->GetCode();
                    // A repair pass takes one family per pedigree (the repair may settle the
                    // next); a pass without repair lists every family of the pedigree.
                    while (e < errors) {
                        const int32_t f = g_pErrorFathers[e] - 1, m = g_pErrorMothers[e] - 1;
                        if (m < first || m >= end) break;
                        std::string fatherCode, motherCode;
                        block += FormatConflictLine(f, fatherCode, pedCode, "Fath", *marker, keyTrait);
                        block += FormatConflictLine(m, motherCode, pedCode, "Moth", *marker, keyTrait);
                        if (o.markerErrors == 1 && fix.column) {
                            fix.Delete(f);
                            fix.Delete(m);
                        }
                        const int32_t fc = codeAt(f), mc = codeAt(m);
                        const bool fHom = homozygous.count(fc) > 0, mHom = homozygous.count(mc) > 0;
                        bool flagFather = false, flagMother = false;
                        int32_t deletions = 0;
                        std::vector<int32_t> homChildren, otherChildren;
                        for (int32_t c = first; c < end; ++c) {
                            const CObInd& child = *indList[static_cast<size_t>(c)];
                            if (child.GetFatherCode() != fatherCode || child.GetMotherCode() != motherCode) continue;
                            std::string childCode;
                            block += FormatConflictLine(c, childCode, pedCode, "Off", *marker, keyTrait);
                            if (!fix.column) continue;
                            if (o.markerErrors == 1) {
                                fix.Delete(c);
                            } else if (o.markerErrors == 2) {
                                const int32_t cc = codeAt(c);
                                if (homozygous.count(cc) > 0) {
                                    homChildren.push_back(c);
                                    const bool m1 = mHom && mc != cc, f1 = fHom && fc != cc;
                                    flagMother = flagMother || m1;
                                    flagFather = flagFather || f1;
                                    if (m1 || f1) {
                                        fix.Delete(c);
                                        ++deletions;
                                    }
                                } else {
                                    otherChildren.push_back(c);
                                    if (fHom && mHom && fc == mc) flagFather = flagMother = true;
                                }
                            }
                        }
                        if (o.markerErrors == 2 && fix.column) {
                            if (flagMother) {
                                fix.Delete(m);
                                ++deletions;
                            }
                            if (flagFather) {
                                fix.Delete(f);
                                ++deletions;
                            }
                            // An untyped child has no genotype to delete: it counts for
                            // nothing, so a family whose children are all untyped loses its
                            // parents' genotypes, and the next pass does not meet the same
                            // conflict unchanged.
                            for (const auto* list : {&homChildren, &otherChildren}) {
                                if (deletions > 0) break;
                                for (int32_t c : *list) {
                                    if (codeAt(c) <= 0) continue;
                                    fix.Delete(c);
                                    ++deletions;
                                }
                            }
                            if (deletions == 0) {
                                fix.Delete(f);
                                fix.Delete(m);
                            }
                        }
                        ++e;
                        if (repair) break;
                    }
                    if (e < errors) {
                        const int32_t m = g_pErrorMothers[e] - 1;
                        // The next family lies in a pedigree the walk has left: the pass ends.
                        if (m < wa->ins[p + 2] && repair) break;
                    }
                }
                if (fileOpen) files.Write(block);
            }
            ReleaseErrorLists();
            FreeNuclearFamilies();
            ReleaseMarkerTables(*this);
            if (errors * o.markerErrors <= 0 || !fix.changed) break;
        }
        m_pCurrentMarker = nullptr;

        if (deletedTable && fileOpen)
            for (size_t r = 0; r < rowNames.size(); ++r) {
                const int32_t i = rowIndividual[r];
                rowNames[r] += i >= 0 && i < N && deletedThisMarker[static_cast<size_t>(i)] ? "\t1" : "\t";
            }
        if (!files.Close()) markerPaths.back().clear();
    }

    std::string deletedPath;
    if (deletedTable && files.Open(false)) {
        files.Write("Deleted Genotypes\n");
        files.Write(delTitles + "\tN of Markers\n");
        files.Write(delUnderline + "\t----\n");
        for (size_t r = 0; r < rowNames.size(); ++r) {
            const int32_t i = rowIndividual[r];
            if (i >= 0 && i < N && deletedCount[static_cast<size_t>(i)] > 0)
                files.Write(rowNames[r] + "\t" + Int(deletedCount[static_cast<size_t>(i)]) + "\n");
        }
        if (files.Close()) deletedPath = files.Path();
    }

    for (size_t k = 0; k < markerPaths.size(); ++k)
        if (!markerUsed[k]) markerPaths[k].clear();
    if (log && (!missingPath.empty() || !deletedPath.empty()))
        OpenTextFilesInExcel(missingPath, deletedPath, static_cast<int32_t>(markerPaths.size()), markerPaths.data());
}

}  // namespace orv
