#include "simul/jointdistribform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/core/doctemplate.h"
#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "simul/simuldoc.h"
#include "traits/mathform.h"

namespace orv {

namespace {

void Refuse(const char* text) { MessageBox(text, kProgramCaption, MB_OK); }

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// "%f" prints six decimals, so 0.05 becomes "0.050000".
std::string Fixed(double v) { return FormatFixed("%f", v); }

}  // namespace

std::string OpeningFailedText(const std::string& path) { return "Error opening file " + path + " !"; }

// Splits on commas and converts each piece with strtod, which skips leading blanks. "0.05,
// 0.01,abc" gives 0.05 and 0.01; "abc" converts to 0 and is dropped. Once 20 levels are kept, any
// further pieces are ignored.
std::vector<float> ParseLevels(const std::string& text) {
    std::vector<float> levels;
    size_t start = 0;
    while (static_cast<int32_t>(levels.size()) < kMaxLevels) {
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const float v = static_cast<float>(std::strtod(piece.c_str(), nullptr));
        if (v > 1e-7f) levels.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return levels;
}

std::string TypeIReportBlock(const CJointDistERType1& typeI, int32_t A, const std::vector<float>& levels) {
    const int32_t L = static_cast<int32_t>(levels.size());
    std::vector<int32_t> counts(levels.size(), 0);
    // Fills counts with the number of the A iterations below each level for the row entry, then
    // divides. For example, 12 of 400 gives 0.030000. When A is 0 every fraction is 0.
    auto fractions = [&](int32_t entry) {
        std::string line;
        typeI.CountBelow(A, L, levels.data(), counts.data(), entry);
        for (int32_t j = 0; j < L; ++j)
            line += Fixed(A > 0 ? static_cast<double>(counts[static_cast<size_t>(j)]) / A : 0.0) + "\t";
        return line;
    };
    // A file whose document was left out, or whose build failed, keeps an empty row, so its line
    // shows only its name.
    auto hasCounts = [&](int32_t entry) {
        return entry >= 0 && static_cast<size_t>(entry) < typeI.rows.size() && !typeI.rows[static_cast<size_t>(entry)].empty();
    };
    std::string block = "Name\t";
    for (float level : levels) block += Fixed(level) + "\t";
    block += "\r\n";
    for (int32_t f = 0; f < typeI.nDistrib; ++f) {
        block += (static_cast<size_t>(f) < typeI.fileNames.size() ? typeI.fileNames[static_cast<size_t>(f)] : std::string()) + "\t";
        if (hasCounts(f)) block += fractions(f);
        block += "\r\n";
    }
    // No file gave counts: there is no random mixture, and its line has no fractions.
    block += "Random\t";
    if (hasCounts(typeI.nDistrib)) block += fractions(typeI.nDistrib);
    block += "\r\n";
    return block;
}

// ---- CJointDistribForm

CJointDistribForm::CJointDistribForm(CSimulDoc& doc, bool typeI) : document(doc), typeIMode(typeI) {}

int32_t CJointDistribForm::Iterations() const { return document.seance.nIterations; }

bool CJointDistribForm::AddTest() {
    const std::string text = Trim(testText);
    if (text.empty()) {
        Refuse(kMsgEmptyTest);
        return false;
    }
    CMathForm trial(text);
    trial.SetDocument(&document);
    trial.SetRowKind(CMathForm::kIterationRows);
    if (!trial.Compile()) {
        Refuse(kMsgBadExpression);
        return false;
    }
    tests.push_back(text);
    testText.clear();
    return true;
}

void CJointDistribForm::DeleteTest(int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < tests.size()) tests.erase(tests.begin() + index);
}

bool CJointDistribForm::AddFile(const std::string& path) {
    if (path.empty()) return false;
    // Both an exact match and a SamePath match count as the same file.
    for (const std::string& f : files)
        if (f == path || SamePath(f, path)) {
            Refuse(kMsgFileIncluded);
            return false;
        }
    // The type I error report and the documents opened are kept per file for 20 files.
    if (static_cast<int32_t>(files.size()) >= kMaxDistributionFiles) {
        Refuse(kMsgTooManyFiles);
        return false;
    }
    files.push_back(path);
    return true;
}

void CJointDistribForm::DeleteFile(int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < files.size()) files.erase(files.begin() + index);
}

bool CJointDistribForm::PrepareBuild() {
    distName = Trim(distName);
    if (distName.empty()) {
        if (!typeIMode) {
            Refuse(kMsgEmptyDistName);
            return false;
        }
        distName = kTypeIName;
    }
    if (tests.size() < 2) {
        Refuse(kMsgFewItems);
        return false;
    }
    if (typeIMode && files.size() < 2) {
        Refuse(kMsgFewDistributions);
        return false;
    }
    auto joint = std::make_unique<CJointDistrib>();
    std::unique_ptr<CJointDistERType1> typeI;
    if (typeIMode) {
        typeI = std::make_unique<CJointDistERType1>();
        typeI->nDistrib = static_cast<int32_t>(files.size());
        typeI->fileNames = files;
        // One row per file, plus one more at index nDistrib for the random mixture.
        typeI->rows.assign(files.size() + 1, std::vector<int32_t>());
        typeI->name = distName;
    }
    for (const std::string& t : tests) {
        joint->formulas.push_back(std::make_unique<CMathForm>(t));
        // Each owner gets its own CMathForm built from the same text.
        if (typeI) typeI->formulas.push_back(std::make_unique<CMathForm>(t));
    }
    joint->name = distName;
    // Both objects are cleared before Initialize. If Initialize fails, both stay null and Compute
    // refuses until the next successful build.
    jointDistrib.reset();
    typeIDistrib.reset();
    if (typeI) {
        testedIterations = Iterations();
        if (!typeI->Initialize(&document, testedIterations)) return false;
    }
    jointDistrib = std::move(joint);
    typeIDistrib = std::move(typeI);
    return true;
}

void CJointDistribForm::CheckSources(TypeISources& sources) {
    if (!jointDistrib) return;
    for (CSimulDoc*& doc : sources.documents)
        if (doc != nullptr && jointDistrib->Initialize(doc, 0) != 1) doc = nullptr;
    // Only the compile was wanted, so the joint object is emptied before the worker uses it.
    jointDistrib->rows.clear();
    jointDistrib->initialised = 0;
}

int32_t CJointDistribForm::BuildJoint(CJointDistrib& joint, CSimulDoc& doc, int32_t N, const JointControl& control) {
    if (control.Cancelled()) return 0;
    const int32_t built = joint.Initialize(&doc, N, control);
    // A cancel during Initialize returns 0 even when something was built.
    if (control.Cancelled()) return 0;
    return built;
}

int32_t CJointDistribForm::BuildTypeI(CJointDistERType1& typeI, CJointDistrib& joint, const TypeISources& sources,
                                      int32_t A, const JointControl& control,
                                      const std::function<void(const std::string&)>& status) {
    for (int32_t f = 0; f < typeI.nDistrib; ++f) {
        char text[64];
        std::snprintf(text, sizeof text, "Distrib %i from %i", f + 1, typeI.nDistrib);
        if (status) status(text);
        CSimulDoc* doc = static_cast<size_t>(f) < sources.documents.size() ? sources.documents[static_cast<size_t>(f)] : nullptr;
        // Null documents are skipped before the cancel check, and their rows stay empty.
        if (doc == nullptr) continue;
        if (control.Cancelled()) return 0;
        const int32_t N = doc->seance.nIterations;
        const int32_t built = joint.Initialize(doc, N, control);
        if (control.Cancelled()) return 0;
        if (built == 1) {
            typeI.rows[static_cast<size_t>(f)] = typeI.ComputeConservativeP(joint, A, N, control);
            if (control.Cancelled()) return 0;
        }
        // The joint object is reused for the next file, so its rows from this file are dropped.
        joint.rows.clear();
        joint.initialised = 0;
    }
    if (status) status("Random computation");
    // The mixture's counts go in the extra last row, after all files are done.
    typeI.rows[static_cast<size_t>(typeI.nDistrib)] = typeI.ComputeRandomP(A, control);
    if (control.Cancelled()) return 0;
    return 1;
}

bool CJointDistribForm::Compute() {
    if (!typeIDistrib) return false;
    if (Trim(distName).empty()) {
        MessageBox(kMsgLevelsUndefined, std::string(), MB_OK);
        return false;
    }
    // distName is read as the comma-separated level list (see ParseLevels).
    levels = ParseLevels(distName);
    if (levels.empty()) {
        MessageBox(kMsgWrongLevels, std::string(), MB_OK);
        return false;
    }
    levelCounts.assign(levels.size(), 0);
    const std::string block = TypeIReportBlock(*typeIDistrib, testedIterations, levels);
    // A dashed line separates successive blocks in reportText.
    if (reportText.empty())
        reportText = block;
    else
        reportText += "----------------------------\r\n" + block;
    return true;
}

}  // namespace orv
