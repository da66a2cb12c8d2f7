/*
 * Builds the joint-distribution p-value report and keeps the p-value form's state. CPValueForm
 * holds the entered p-values and which buttons are enabled. Open checks the distribution against
 * the document's iteration count, OnFdr switches between one p-value and a list, and OnCompute
 * appends a report section built by the text functions. CPValueContext reads a distribution only
 * while the document still lists it among its statistics.
 */
#include "simul/pvaluereport.h"

#include <algorithm>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "serial/jointdistrib.h"
#include "simul/simuldoc.h"

namespace orv {

namespace {

// A refusal is a modal message box with only an OK button.
void Refuse(const char* text) { MessageBox(text, kProgramCaption, MB_OK); }

}  // namespace

// ---- Report texts

std::string PValueHeader(const CJointDistrib& joint) {
    std::string text = "Joint distribution of " + std::to_string(joint.formulas.size()) + " tests\r\n";
    // Each formula, or an empty text for a null one, is followed by "; ", the last one included.
    for (const auto& f : joint.formulas) text += (f ? f->GetText() : std::string()) + "; ";
    return text;
}

std::string DistributionSizeText(int32_t N) { return "\r\nDistribution size " + std::to_string(N); }

std::string MarginalPText(const std::vector<double>& values) {
    std::string text = "Marginal P:";
    for (double v : values) text += " " + FormatNumber(v) + ";";
    // Drops the ";" after the last value; an empty list gives only the title.
    if (!values.empty()) text.pop_back();
    return text;
}

std::string Fraction(int32_t k, int32_t N) {
    // The share of the distribution's rows, 0 when N is 0 or less.
    return FormatNumber(N > 0 ? static_cast<double>(k) / N : 0.0);
}

std::string HartWeisText(double P, int32_t K, int32_t N) {
    return "Hart&Weis region\r\nP:\t" + FormatNumber(P) + "\r\nN:\t" + std::to_string(K) + "\r\nPr:\t" +
           Fraction(K, N) + "\r\n";
}

// out[0] is the symmetric region's score count, with R below the score; out[1] and out[2] are the
// asymmetric region's pair. Each is also shown as a share of N.
std::string RegionsText(const std::vector<double>& values, const int32_t out[3], int32_t R, int32_t N) {
    std::string text = MarginalPText(values);
    text += "\r\nSymmetric region\r\n\tScore\tBelow score\r\nN\t" + std::to_string(out[0]) + "\t" + std::to_string(R) +
            "\r\nFraction\t" + Fraction(out[0], N) + "\t" + Fraction(R, N) + "\r\nAsymmetric region\r\n";
    text += "\tScore\tBelow score\r\nN\t" + std::to_string(out[1]) + "\t" + std::to_string(out[2]) + "\r\nFraction\t" +
            Fraction(out[1], N) + "\t" + Fraction(out[2], N);
    return text;
}

// ---- CPValueForm

CPValueForm::CPValueForm(CSimulDoc& doc, CJointDistrib& joint) : document(doc), jointDistrib(joint) {}

int32_t CPValueForm::Iterations() const { return document.seance.nIterations; }

bool CPValueForm::HasRows() const {
    // Rows are usable only when they exist and their number agrees with the row count the
    // distribution reports.
    return !jointDistrib.rows.empty() && static_cast<int32_t>(jointDistrib.rows.size()) == jointDistrib.Rows();
}

void CPValueForm::Open() {
    nTests = static_cast<int32_t>(jointDistrib.formulas.size());
    headerText = PValueHeader(jointDistrib);
    initialised = jointDistrib.initialised != 0;
    if (initialised) {
        // A distribution of a different size than the document's iteration count counts as not
        // initialised, so only Initialise is offered.
        if (jointDistrib.Rows() == Iterations())
            headerText += DistributionSizeText(jointDistrib.Rows());
        else
            initialised = false;
    }
    initialiseEnabled = !initialised;
    addEnabled = clearEnabled = computeEnabled = importEnabled = initialised;
}

void CPValueForm::AfterInitialise(bool built) {
    // After a failed build the form stays uninitialised and OnFdr does nothing; compute and import
    // are enabled either way.
    if (built) {
        initialised = true;
        headerText += DistributionSizeText(Iterations());
    }
    OnFdr();
    // Offered even without rows: they refuse with kMsgNoRows.
    computeEnabled = importEnabled = true;
}

void CPValueForm::OnFdr() {
    if (!initialised) return;
    if (fdr != 0) {
        // With the fdr flag set, the list is cleared and its editing turned off, since only the
        // single pValue is used.
        OnClearList();
        addEnabled = clearEnabled = importEnabled = false;
    } else {
        addEnabled = clearEnabled = importEnabled = true;
    }
}

void CPValueForm::OnClearList() {
    pValues.clear();
    addEnabled = true;
}

bool CPValueForm::OnAdd() {
    // Values above 1 are refused, and once the list holds nTests values Add is disabled instead of
    // adding more.
    if (pValue > 1.0) {
        Refuse(kMsgPValueAboveOne);
        return false;
    }
    if (static_cast<int32_t>(pValues.size()) >= nTests) {
        addEnabled = false;
        return false;
    }
    pValues.push_back(pValue);
    if (static_cast<int32_t>(pValues.size()) >= nTests) addEnabled = false;
    return true;
}

bool CPValueForm::OnCompute() {
    const int32_t N = jointDistrib.Rows();
    int32_t K = 0, R = 0;
    int32_t out[3] = {0, 0, 0};
    if (fdr != 0) {
        if (pValue > 1.0) {
            Refuse(kMsgFdrPValueAboveOne);
            return false;
        }
        if (!HasRows()) {
            Refuse(kMsgNoRows);
            return false;
        }
        // The fdr path counts rows with HartWeisCount for the one pValue; the list path fills out
        // and returns R, and a negative R ends without a report.
        K = jointDistrib.HartWeisCount(pValue);
    } else {
        if (pValues.empty()) {
            Refuse(kMsgPListEmpty);
            return false;
        }
        if (!HasRows()) {
            Refuse(kMsgNoRows);
            return false;
        }
        R = jointDistrib.ComputeJointP(static_cast<int32_t>(pValues.size()), pValues.data(), out);
        if (R < 0) return false;
    }
    // Each later result is appended after a dashed line, with the header repeated.
    if (!reportText.empty()) reportText += "\r\n-------------------------------------\r\n";
    reportText += headerText + "\r\n";
    reportText += fdr != 0 ? HartWeisText(pValue, K, N) : RegionsText(pValues, out, R, N);
    return true;
}

bool CPValueForm::CanImportList() const {
    if (HasRows()) return true;
    Refuse(kMsgNoRows);
    return false;
}

// ---- CPValueContext

namespace {

// The distribution while it is still one of the document's statistics.
const CJointDistrib* Live(const CSimulDoc& doc, const CJointDistrib* joint) {
    // The stored pointer is used only if one of the document's statistics still holds that same
    // address.
    if (joint == nullptr) return nullptr;
    for (const auto& s : doc.statValues)
        if (s.get() == joint) return joint;
    return nullptr;
}

}  // namespace

std::string CPValueContext::FormulaText(int32_t index) const {
    const CJointDistrib* joint = Live(document, jointDistrib);
    if (joint == nullptr || index < 0 || static_cast<size_t>(index) >= joint->formulas.size()) return std::string();
    const auto& f = joint->formulas[static_cast<size_t>(index)];
    return f ? f->GetText() : std::string();
}

int32_t CPValueContext::Iterations() const {
    const CJointDistrib* joint = Live(document, jointDistrib);
    return joint != nullptr && !joint->rows.empty() ? joint->Rows() : 0;
}

int32_t CPValueContext::ComputeJointP(int32_t n, const double* values, int32_t result[3]) {
    result[0] = result[1] = result[2] = 0;
    const CJointDistrib* joint = Live(document, jointDistrib);
    // Results are zeroed first, so an absent or inconsistent distribution returns 0 with all three
    // counts 0; negative returns are raised to 0.
    if (joint == nullptr || joint->rows.empty() || static_cast<int32_t>(joint->rows.size()) != joint->Rows()) return 0;
    return std::max(0, joint->ComputeJointP(n, values, result));
}

void CPValueContext::ShowPValueDialog(const std::string& text) {
    // Without a reopen callback nothing is shown.
    if (reopen) reopen(text);
}

}  // namespace orv
