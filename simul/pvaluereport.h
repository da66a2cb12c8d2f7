// The "Compute P-Value" dialog without its window: the texts it reports for a list of
// observed P-values (the joint regions of a joint distribution) or for one FDR level (the
// rising-bound count), the rules that enable its buttons, and the hand-over of its
// distribution and report to the sample import that reads a whole list of P-values from a
// text file and back (CPValueContext).
//
// A distribution without rows (loaded from a file and not built again, built on 10 or fewer
// iterations, or a failed build) is never read: Compute and the list import refuse with
// kMsgNoRows.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sample/import_session.h"

namespace orv {

class CJointDistrib;
class CSimulDoc;

// ---- Messages (caption "ORV" unless said otherwise)
inline constexpr const char* kMsgPValueAboveOne = "Test P-Values should be less than 1 !";
inline constexpr const char* kMsgFdrPValueAboveOne = "P-value greater then 1!";
inline constexpr const char* kMsgPListEmpty =
    "P-list is empty!\r\nUse the <Add> button to include one dimentional P-values.";
inline constexpr const char* kMsgNoRows = "The distribution has no rows: it needs more than 10 iterations !";
// Below this many iterations or at it, Initialise Distribution builds nothing.
inline constexpr int32_t kMinBuildIterations = 10;

// ---- Report texts
// "Joint distribution of n tests\r\n" and each test's formula text followed by "; ".
std::string PValueHeader(const CJointDistrib& joint);
// "\r\nDistribution size N".
std::string DistributionSizeText(int32_t N);
// "Marginal P:" and " value;" per listed value, without the last ";".
std::string MarginalPText(const std::vector<double>& values);
// The FDR block for level P: K rows rejected by the rising-bound rule out of N.
std::string HartWeisText(double P, int32_t K, int32_t N);
// The regions block: the marginal P-values, then the symmetric score out[0] and its count R,
// the asymmetric score out[1] and its count out[2], each with its fraction of N.
std::string RegionsText(const std::vector<double>& values, const int32_t out[3], int32_t R, int32_t N);
// k / N as a report fraction; 0 without rows.
std::string Fraction(int32_t k, int32_t N);

// The logic of the dialog over one distribution of a document. The window shows its fields
// and enabling; every refusal is a message box.
class CPValueForm {
public:
    CPValueForm(CSimulDoc& doc, CJointDistrib& joint);

    // Opening: the header, and whether the distribution counts as built (its N must be the
    // document's number of iterations).
    void Open();
    // The document's number of iterations.
    int32_t Iterations() const;
    // Whether Initialise Distribution builds rows (more than kMinBuildIterations iterations).
    bool BuildsRows() const { return Iterations() > kMinBuildIterations; }
    // After Initialise Distribution (built: the rows were made for A iterations): the header
    // grows by the size, FDR's rule runs and Compute and the list import are enabled.
    void AfterInitialise(bool built);
    // FDR clicked (fdr holds the box's state).
    void OnFdr();
    void OnClearList();
    // Add: pValue joins the list; false after a refusal.
    bool OnAdd();
    // Compute: a block is appended to reportText; false after a refusal.
    bool OnCompute();
    // Whether the list import may start (the distribution has rows); its refusal otherwise.
    bool CanImportList() const;
    // Whether the distribution has rows to read.
    bool HasRows() const;

    CSimulDoc& document;
    CJointDistrib& jointDistrib;
    int32_t fdr = 0;
    double pValue = 0.0;
    std::string headerText;
    std::string reportText;
    std::vector<double> pValues;
    int32_t nTests = 0;
    bool initialised = false;
    // Enabling of the controls.
    bool initialiseEnabled = true;
    bool addEnabled = true;
    bool clearEnabled = true;
    bool computeEnabled = true;
    bool importEnabled = true;
};

// The P-value import's hand-over for one Simulation document: the distribution the last
// "Compute P-Value" dialog showed and its report. The sample import evaluates every row of
// P-values against the distribution and then asks the window side (reopen) to show the
// dialog again with the grown report.
class CPValueContext : public CPValueImportContext {
public:
    explicit CPValueContext(CSimulDoc& doc) : document(doc) {}

    std::string FormulaText(int32_t index) const override;
    // The distribution's N (its rows were built on that many iterations).
    int32_t Iterations() const override;
    // 0 and nothing read when the distribution has no rows.
    int32_t ComputeJointP(int32_t n, const double* values, int32_t result[3]) override;
    void ShowPValueDialog(const std::string& text) override;

    CSimulDoc& document;
    CJointDistrib* jointDistrib = nullptr;  // an element of the document's statistics
    // Shows the dialog again with the text (set by the window that owns the context).
    std::function<void(const std::string&)> reopen;
};

}  // namespace orv
