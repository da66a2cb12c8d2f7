/*
 * Writes FBAT's and QTDT's input files from the document's individuals, runs the program in a
 * fresh call folder and parses its output into a statistic and P-values. Each run goes
 * NewCallFolder, WriteText per input, then RunOnce, which deletes old output, starts RunProgram
 * and reads the result through ReadOutput. The parser follows, then FinishRunFolder. The program
 * paths sit behind one mutex; the on/off switches are atomics.
 */
#include "models/tdtbridges.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "sample/import_fields.h"
#include "sample/obind.h"
#include "sample/vesku1doc.h"

namespace orv {

std::atomic<int32_t> g_bFbatEnabled{0};
std::atomic<int32_t> g_bQtdtEnabled{0};

namespace {

// Guards both paths; getters return copies under the lock, so a setter on another thread never
// changes a string while it is read.
std::mutex s_programs;
std::string s_fbatProgram;
std::string s_qtdtProgram;

// Files are written as the Windows program wrote them: every line ends "\r\n".
constexpr const char* kEol = "\r\n";
// What a call leaves in its folder once it has finished: only finished folders are removed
// by later calls.
// The program's output appears after its end; a file system that shows it late gets this
// many more looks.
constexpr int kOpenAttempts = 10001;

// Seven fixed decimals, e.g. 1.5f gives "1.5000000"; to_chars writes no terminator, so the string
// ends at r.ptr.
std::string Fixed7(float value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 7);
    return std::string(buf, r.ptr);
}

std::string Num(int32_t v) { return std::to_string(v); }

// Genotype entry k+1 of individual k.
int32_t CodeOf(const int32_t* codes, size_t k) { return codes != nullptr ? codes[k + 1] : 0; }
// A null array counts as no data: every trait value missing and, in CodeOf, every code 0, written
// as an unknown genotype.
float TraitOf(const float* trait, size_t k) { return trait != nullptr ? trait[k] : kMissingFloat; }

std::string TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// getline splits on '\n' and trailing '\r' is stripped, so "\r\n" output splits cleanly; a last
// line without newline is kept, empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Binary keeps "\r\n" untranslated; success needs the close, which flushes, to succeed too.
bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// The program's output once it has ended: empty when it never wrote any.
std::string ReadOutput(const std::string& path) {
    // Retries the open up to kOpenAttempts times without waiting between them; the first open that
    // succeeds reads the whole file, and a file that never opens gives empty text.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return std::string();
}

// A new private folder for one call: "<prefix>-XXXXXX" (mode 0700) in the temporary folder.
std::string NewCallFolder(const BridgeRun& run, const char* prefix) {
    // File names are appended straight to the folder, so it ends with a separator; usedFolder
    // receives it without that last character.
    const std::string folder = MakeRunFolder(prefix, run.tempFolder);
    if (!folder.empty() && run.usedFolder != nullptr) *run.usedFolder = folder.substr(0, folder.size() - 1);
    return folder;
}

// Runs the program once in the call's folder; its output, empty when none appeared or the
// program was stopped at the bound.
std::string RunOnce(const BridgeRun& run, const std::string& folder, std::vector<std::string> arguments,
                    const std::string& input, const std::string& output) {
    std::error_code ec;
    // QTDT's second run reuses the same output file, so deleting it first keeps an earlier run's
    // output from being read as this one's; an absent file only sets ec.
    std::filesystem::remove(output, ec);
    ProgramRequest request;
    request.program = run.program;
    request.arguments = std::move(arguments);
    request.workingFolder = folder;
    request.inputFile = input;
    request.outputFile = output;
    request.boundSeconds = run.boundSeconds;
    request.clock = run.clock;
    const ProgramResult result = RunProgram(request);
    // Any status but kExited, including a stop at the bound, is treated as no output.
    if (result.status != ProgramStatus::kExited) return std::string();
    return ReadOutput(output);
}

}  // namespace

std::string GetFbatProgram() {
    std::lock_guard<std::mutex> lock(s_programs);
    return s_fbatProgram;
}
void SetFbatProgram(const std::string& path) {
    std::lock_guard<std::mutex> lock(s_programs);
    s_fbatProgram = path;
}
std::string GetQtdtProgram() {
    std::lock_guard<std::mutex> lock(s_programs);
    return s_qtdtProgram;
}
void SetQtdtProgram(const std::string& path) {
    std::lock_guard<std::mutex> lock(s_programs);
    s_qtdtProgram = path;
}

// ---- Input files

std::string FbatPedText(const CVesku1Doc& doc, const int32_t* codes) {
    std::string text = std::string("Gene1") + kEol;
    for (size_t k = 0; k < doc.indList.size(); ++k) {
        const CObInd& ind = *doc.indList[k];
        const int32_t ped = ind.GetPedigreeNumber();
        // Identifiers are pedigree x 100 + member: pedigree 7, member 3 of parents 1 and 2, sex 2,
        // code 4 gives "7 703 701 702 2 0  2 2"; a parent number of 0 or less is written 0.
        const auto id = [ped](int32_t member) { return member <= 0 ? std::string("0") : Num(ped * 100 + member); };
        const int32_t code = CodeOf(codes, k);
        // Code 0 is unknown "0 0", 1 is "1 1", 4 is "2 2", any other is heterozygous.
        const char* genotype = code == 0 ? " 0 0" : code == 1 ? " 1 1" : code == 4 ? " 2 2" : " 1 2";
        text += Num(ped) + " " + Num(ped * 100 + ind.GetMemberNumber()) + " " + id(ind.GetFatherNumber()) + " " +
                id(ind.GetMotherNumber()) + " " + Num(ind.GetSex()) + " 0 " + genotype + kEol;
    }
    return text;
}

std::string FbatPheText(const CVesku1Doc& doc, const float* trait) {
    std::string text = std::string("Trait1") + kEol;
    for (size_t k = 0; k < doc.indList.size(); ++k) {
        const CObInd& ind = *doc.indList[k];
        const float v = TraitOf(trait, k);
        text += Num(ind.GetPedigreeNumber()) + " " + Num(ind.GetPedigreeNumber() * 100 + ind.GetMemberNumber()) +
                " " + (IsMissing(v) ? std::string("-") : Fixed7(v)) + kEol;
    }
    return text;
}

// Loads both files, selects the trait and tests the marker by the header names "Trait1" and
// "Gene1" that the writers use.
std::string FbatScriptText() {
    std::string text;
    for (const char* line : {"load test.ped", "load test.phe", "trait Trait1", "fbat Gene1", "quit"})
        text += std::string(line) + kEol;
    return text;
}

// Unlike FBAT's, plain member numbers; a missing parent, an unknown genotype and a missing trait
// are written with "x".
std::string QtdtPedText(const CVesku1Doc& doc, const int32_t* codes, const float* trait) {
    std::string text;
    for (size_t k = 0; k < doc.indList.size(); ++k) {
        const CObInd& ind = *doc.indList[k];
        const auto parent = [](int32_t member) { return member <= 0 ? std::string("x") : Num(member); };
        const int32_t code = CodeOf(codes, k);
        const char* genotype = code == 0 ? " x/ x" : code == 1 ? " 1/ 1" : code == 4 ? " 2/ 2" : " 1/ 2";
        const float v = TraitOf(trait, k);
        text += Num(ind.GetPedigreeNumber()) + "  " + Num(ind.GetMemberNumber()) + "  " +
                parent(ind.GetFatherNumber()) + "  " + parent(ind.GetMotherNumber()) + "  " + Num(ind.GetSex()) +
                " " + genotype + "   " + (IsMissing(v) ? std::string("x") : Fixed7(v)) + kEol;
    }
    return text;
}

std::string QtdtDatText() { return std::string("M Marker1") + kEol + "T Trait1" + kEol; }

// Members of 100 or more collide: pedigree 1 member 105 and pedigree 2 member 5 are both 205.
bool FbatIdentifiersUnique(const CVesku1Doc& doc) {
    for (const auto& ind : doc.indList)
        if (ind->GetMemberNumber() >= 100 || ind->GetFatherNumber() >= 100 || ind->GetMotherNumber() >= 100)
            return false;
    return true;
}

// ---- Parsers

void ParseFbatOutput(const std::string& text, double& statistic, double& pValue) {
    statistic = 0.0;
    pValue = 1.0;
    const std::vector<std::string> lines = Lines(text);
    size_t i = 0;
    while (i < lines.size() && lines[i].compare(0, 6, "Marker") != 0) ++i;
    // The line after "Marker" (empty at the end of the output).
    const std::string next = i + 1 < lines.size() ? lines[i + 1] : std::string();
    // A line ending in "*" keeps 0.0 and 1.0.
    if (!next.empty() && next.back() == '*') return;
    // Fixed columns counted from the line's end: statistic from the 8 characters 16 to 9 from the
    // end, P-value from the last 8. A 12-character line gives its first 8 and last 8; a field of
    // one character or none keeps its default.
    const std::string last16 = next.size() > 16 ? next.substr(next.size() - 16) : next;
    const std::string first8 = last16.substr(0, 8);
    const std::string last8 = next.size() > 8 ? next.substr(next.size() - 8) : next;
    if (first8.size() > 1) statistic = ReadImportReal(first8);
    if (last8.size() > 1) pValue = ReadImportReal(last8);
}

double ParseQtdtOutput(const std::string& text) {
    for (const std::string& line : Lines(text)) {
        // Only the first line starting with two spaces and "p-value:" counts; its rest, trimmed of
        // spaces, needs two characters or more, else 1.0.
        if (line.compare(0, 10, "  p-value:") != 0) continue;
        const std::string rest = TrimBlanks(std::string_view(line).substr(10));
        return rest.size() > 1 ? ReadImportReal(rest) : 1.0;
    }
    return 1.0;
}

// ---- The runs

void RunFbat(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double* statistic, double* pValue,
             const BridgeRun& run) {
    // Refused before any folder exists: a message and -1.0 in both outputs.
    if (!FbatIdentifiersUnique(doc)) {
        MessageBox(kMsgFbatMembers, "ORV", MB_OK);
        *statistic = *pValue = -1.0;
        return;
    }
    const std::string folder = NewCallFolder(run, "fbat");
    // When the folder or an input file cannot be made, the outputs keep the caller's values.
    if (folder.empty()) return;
    if (!WriteText(folder + "test.ped", FbatPedText(doc, codes)) ||
        !WriteText(folder + "test.phe", FbatPheText(doc, trait)) ||
        !WriteText(folder + "com.txt", FbatScriptText()))
        return;
    // No arguments: com.txt is the run's input file and the output is read from out.txt.
    const std::string output = RunOnce(run, folder, {}, folder + "com.txt", folder + "out.txt");
    if (output.empty()) {
        *statistic = *pValue = kNoProgramOutput;
    } else {
        ParseFbatOutput(output, *statistic, *pValue);
    }
    FinishRunFolder(folder, "fbat");
}

void RunQtdt(const CVesku1Doc& doc, const int32_t* codes, const float* trait, double* plainP, double* cpP,
             const BridgeRun& run) {
    const std::string folder = NewCallFolder(run, "qtdt");
    if (folder.empty()) return;
    const std::string dat = folder + "qtest.dat", ped = folder + "qtest.ped", out = folder + "qout.txt";
    if (!WriteText(ped, QtdtPedText(doc, codes, trait)) || !WriteText(dat, QtdtDatText())) return;
    // Each option is joined to its path without a space.
    const std::vector<std::string> plain = {"-d" + dat, "-p" + ped};
    std::string output = RunOnce(run, folder, plain, std::string(), out);
    // When the plain run gives nothing, cpP keeps the caller's value and the "-cp" run is skipped.
    if (output.empty()) {
        *plainP = kNoProgramOutput;
        FinishRunFolder(folder, "qtdt");
        return;
    }
    *plainP = ParseQtdtOutput(output);
    std::vector<std::string> cp = plain;
    cp.push_back("-cp");
    // Same qout.txt as the plain run; RunOnce deletes it first, so a silent second run yields -99
    // rather than the earlier P-value.
    output = RunOnce(run, folder, cp, std::string(), out);
    *cpP = output.empty() ? kNoProgramOutput : ParseQtdtOutput(output);
    FinishRunFolder(folder, "qtdt");
}

}  // namespace orv
