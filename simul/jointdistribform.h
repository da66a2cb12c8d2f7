// The "Joint Distribution" dialog without its window. In joint mode it collects test
// expressions and a name and builds a joint distribution of the document's iterations; in
// type I error mode it collects tests and simulation files, computes for every iteration of
// the document its joint P count against each file's distribution and against a random
// mixture of the files, and reports for P levels the share of iterations below each level.
//
// The builds run on a CJointBuild worker (simul/jointbuild.h): the form hands the worker a
// job that owns what it computes (BuildJoint, BuildTypeI) and takes it back at the end
// (TakeJoint, TakeTypeI), so the window's thread and the worker share nothing but the
// documents they read.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serial/jointdistrib.h"

namespace orv {

class CSimulDoc;

// ---- Messages (caption "ORV" unless said otherwise)
inline constexpr const char* kMsgEmptyTest = "Empty test string !!";
inline constexpr const char* kMsgBadExpression = "Error in the expression !!";
inline constexpr const char* kMsgFileIncluded = "Distribution was already included in the list !";
inline constexpr const char* kMsgTooManyFiles = "No more than 20 distributions can be included !";
inline constexpr const char* kMsgEmptyDistName = "Empty distribution name !!";
inline constexpr const char* kMsgFewItems = "Insufficient number of items !!";
inline constexpr const char* kMsgFewDistributions = "Insufficient number of distributions !!";
inline constexpr const char* kMsgLevelsUndefined = "Levels not defined!";      // no caption of its own
inline constexpr const char* kMsgWrongLevels = "Wrong Levels definition!";     // no caption of its own
inline constexpr const char* kMsgBuildRunning = "Distribution is initialized!";  // no caption of its own
inline constexpr const char* kTypeIName = "Test";
inline constexpr int32_t kMaxLevels = 20;
inline constexpr int32_t kMaxDistributionFiles = 20;

// "Error opening file " + path + " !" (no caption of its own).
std::string OpeningFailedText(const std::string& path);
// Levels of a comma-separated text: every piece converted as a number and kept when above
// 1e-7, at most kMaxLevels.
std::vector<float> ParseLevels(const std::string& text);
// The report block of the type I error object for the levels: a title line, one line per
// file (its path and, when it has counts, the fraction of the A iterations below each level)
// and the random mixture's line.
std::string TypeIReportBlock(const CJointDistERType1& typeI, int32_t A, const std::vector<float>& levels);

// What a type I error build reads: the document of each listed file (null when it could not
// be opened), taken by the window before the worker starts.
struct TypeISources {
    std::vector<CSimulDoc*> documents;
};

class CJointDistribForm {
public:
    CJointDistribForm(CSimulDoc& doc, bool typeI);

    // Tests: Add reads testText (refusals: empty, not a formula); Delete the index.
    bool AddTest();
    void DeleteTest(int32_t index);
    // Files: Add refuses a duplicate and a 21st.
    bool AddFile(const std::string& path);
    void DeleteFile(int32_t index);

    // OK / Init, steps 1 to 5: the checks, then new objects for the build (the type I error
    // object compiled against the document). False after a refusal, nothing made.
    bool PrepareBuild();
    // The document's number of iterations.
    int32_t Iterations() const;
    // Before the type I error worker starts: the tests are compiled against each file's
    // document here, so their messages come from this thread; a file whose document does not
    // take them is left out (its document null) like one that could not be opened.
    void CheckSources(TypeISources& sources);

    // ---- The worker's jobs (run on the worker thread)
    // Joint mode: the distribution of the document's N iterations. 1 built.
    static int32_t BuildJoint(CJointDistrib& joint, CSimulDoc& doc, int32_t N, const JointControl& control);
    // Type I error mode: for each file, its distribution and the conservative counts of the
    // tested document's A iterations against it; then the random mixture. status shows the
    // stage ("Distrib f from n", "Random computation"). 1 when not cancelled.
    static int32_t BuildTypeI(CJointDistERType1& typeI, CJointDistrib& joint, const TypeISources& sources, int32_t A,
                              const JointControl& control,
                              const std::function<void(const std::string&)>& status);

    // Compute (type I error mode): the levels from distName; the block joins the report.
    bool Compute();

    CSimulDoc& document;
    const bool typeIMode;
    std::string distName;
    std::string testText;
    std::string reportText;
    std::vector<std::string> tests;
    std::vector<std::string> files;
    std::unique_ptr<CJointDistrib> jointDistrib;
    std::unique_ptr<CJointDistERType1> typeIDistrib;
    std::vector<float> levels;
    std::vector<int32_t> levelCounts;
    int32_t testedIterations = 0;  // A of the last type I error build
};

}  // namespace orv
