// The bridge to the outside interval-linkage program (default name "Bravik1.exe"), which
// fits a quantitative-trait locus between two markers for one or two traits. It works in
// two steps:
//   preparation (user-interface thread): the traits' statistics and shifts, the markers'
//     allele tables and the program's input files, written into a private folder of their
//     own for every run (the statistics kernel is published here, so nothing of the kernel
//     is touched once the program runs);
//   run (any thread): the program is started in that folder without a shell and waited for
//     (a progress call each second, at most four hours, cancel from another thread); its
//     out.out is moved to out_1.out and parsed, and the shifts are taken off the genotype
//     means read back.
//
// Individuals are identified by pedigree number x 100 + member number, so a sample with a
// member number of 100 or more cannot be written (the identifiers would collide).
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "framework/core/missing.h"

namespace orv {

class CVesku1Doc;
class TraitChar;

// The program's path as the command Analysis/External/Interval Linkage last found it (the
// profile's "Additional" / "EIL path", or the default name in the start-up folder); set on
// the user-interface thread only.
extern std::string g_strIntervalLinkageProgram;
inline constexpr const char* kIntervalLinkageDefaultProgram = "Bravik1.exe";
inline constexpr const char* kIntervalLinkageProfileSection = "Additional";
inline constexpr const char* kIntervalLinkageProfileKey = "EIL path";
// The title of the file dialog that asks where the program is.
inline constexpr const char* kIntervalLinkagePickerTitle = "Find the interval-linkage program (Bravik1)";

inline constexpr const char* kMsgIntervalMemberNumbers =
    "The interval-linkage program identifies individuals by pedigree x 100 + member number:\n"
    "a sample with member numbers of 100 or more cannot be analysed !";
inline constexpr const char* kMsgIntervalFilesNotWritten = "The input files of the interval-linkage program cannot be written !";
inline constexpr const char* kMsgIntervalNotStarted = "The interval-linkage program cannot be started:\n";

// What a run analyses (the dialog's selection).
struct IntervalLinkageRequest {
    const TraitChar* marker1 = nullptr;
    const TraitChar* marker2 = nullptr;
    const TraitChar* trait1 = nullptr;
    const TraitChar* trait2 = nullptr;  // null: one trait
    float fraction = 0.0f;              // recombination fraction between the markers
    int32_t equalVariances = 1;         // 1 the QTL genotype variances equal, 0 free
};

// What the preparation leaves for the run.
struct IntervalLinkageFiles {
    std::string folder;              // the run's folder, with a trailing '/'
    int32_t traits = 1;              // T
    std::array<double, 2> shifts{};  // s(t): minus the trait's smallest value when negative, else 0
};

// The numbers a run reads back: up to 100 estimates (hypotheses 0 to 3 one after the other,
// 8 per hypothesis for one trait, 15 for two), the log-likelihoods of the hypotheses 0, 1,
// 3 and 4 of the output (entries 0-3) and the likelihood-ratio statistic (entry 4), all
// preset to the missing value. Entry 4 at or above missing: no result.
struct IntervalLinkageResults {
    static constexpr int kEstimates = 100;
    static constexpr double kNoStatistic = 99999.0;  // the output has no statistic line
    IntervalLinkageResults() {
        estimates.fill(kMissingDouble);
        results.fill(kMissingDouble);
    }
    std::array<double, kEstimates> estimates;
    std::array<double, 5> results;
    double Statistic() const { return results[4]; }
};

// ---- Preparation
// Why the sample cannot be handed to the program (the message shown), or empty.
std::string IntervalLinkageRefusal(const CVesku1Doc& doc);
// A new private folder for a run inside GetTempFolder() (older folders of finished runs are
// removed, the latest is kept); empty when it cannot be made.
std::string MakeIntervalLinkageFolder();
// The run of folder has ended: its folder becomes the latest finished one.
void FinishIntervalLinkageFolder(const std::string& folder);
// Writes FileStart.txt, rec.txt, stat.txt, ped.txt, trait.txt, mark.txt and freq.txt into
// folder (with its trailing '/'), publishing the document's work arrays to the statistics
// kernel for the traits' statistics, and fills files. False when the document has no
// pedigree structure, the request lacks a marker or the first trait, or a file cannot be
// written (what was written stays).
bool WriteIntervalLinkageInputs(CVesku1Doc& doc, const IntervalLinkageRequest& request, const std::string& folder,
                                IntervalLinkageFiles& files);

// ---- Reading back
// Parses the program's output into results; the shifts are not yet taken off.
void ParseIntervalLinkageOutput(std::istream& in, IntervalLinkageResults& results);
// Takes the shifts off the genotype means of the four hypotheses (blocks of 8 for one trait,
// of 15 for two); missing estimates stay missing.
void UnshiftGenotypeMeans(const IntervalLinkageFiles& files, IntervalLinkageResults& results);

}  // namespace orv
