// The bridges to the outside programs FBAT (a family-based association test) and QTDT (a
// quantitative transmission disequilibrium test): one marker, factorised into two allele
// groups, and one quantitative trait of the sample go to the program in its own input
// files, the program runs, and its P-values are read back.
//
// Window-free and callable from any thread. Each call works in a new private folder
// ("fbat-XXXXXX", "qtdt-XXXXXX", mode 0700) inside GetTempFolder(), so a model window and a
// serial run never share files; the program starts from an argument vector without a shell
// and is waited for (a program still running after the bound is stopped and gives no
// output). A finishing call removes its bridge's older finished folders, so the latest files
// stay for a look.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "framework/core/runprogram.h"

namespace orv {

class CVesku1Doc;

// The program-wide switches of Analysis/External/FBAT and QTDT (their check marks) and the
// programs' absolute paths.
extern std::atomic<int32_t> g_bFbatEnabled;
extern std::atomic<int32_t> g_bQtdtEnabled;
std::string GetFbatProgram();
void SetFbatProgram(const std::string& path);
std::string GetQtdtProgram();
void SetQtdtProgram(const std::string& path);

// Results of a program whose output never appeared (or that was stopped at the bound).
inline constexpr double kNoProgramOutput = -99.0;

// How a bridge runs its program; the defaults are the program's.
struct BridgeRun {
    std::string program;                         // absolute path
    std::string tempFolder;                      // empty: GetTempFolder()
    int32_t boundSeconds = 600;
    ProgramClock clock = ProgramClock::Steady();
    std::string* usedFolder = nullptr;           // when given: the call's folder
};

// Identifiers of test.ped are pedigree x 100 + member, unique only while every member
// number stays below 100: a larger pedigree is refused with this message (caption "ORV").
inline constexpr const char* kMsgFbatMembers =
    "FBAT cannot be run on this sample: its identifiers (pedigree x 100 + member) are unique only for pedigrees "
    "of fewer than 100 members.";

// The input files' texts (codes one-based: individual k of the document's list takes codes[k+1]; trait
// zero-based; 1e8 and above is missing).
std::string FbatPedText(const CVesku1Doc& doc, const int32_t* codes);
std::string FbatPheText(const CVesku1Doc& doc, const float* trait);
std::string FbatScriptText();  // com.txt
std::string QtdtPedText(const CVesku1Doc& doc, const int32_t* codes, const float* trait);
std::string QtdtDatText();
// Whether every member number of the sample is below 100 (FBAT's identifiers are unique).
bool FbatIdentifiersUnique(const CVesku1Doc& doc);

// Output parsers: FBAT's statistic and P-value from the line after the first line that
// starts with "Marker" (0.0 and 1.0 when there is none, or it ends with "*" or is too
// short); QTDT's P-value after the first line that starts with "  p-value:" (1.0 when none).
void ParseFbatOutput(const std::string& text, double& statistic, double& pValue);
double ParseQtdtOutput(const std::string& text);

// FBAT: statistic and P-value. -1.0 when the input files could not be written or the sample
// was refused (with kMsgFbatMembers); kNoProgramOutput when the program gave no output.
void RunFbat(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double* statistic, double* pValue,
             const BridgeRun& run);
// QTDT: the plain run's P-value and the "-cp" run's. Inputs not written: both keep the
// caller's values; no output of the plain run: -99.0 and no second run.
void RunQtdt(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double* plainP, double* cpP,
             const BridgeRun& run);

}  // namespace orv
