// The formula editor of serial results (dialog 466 with its results controls shown): the
// Expression dialog where, instead of traits, the user picks an analysis model of the
// Simulation document, one of its parameters or their simulation analogues, or a
// likelihood-ratio test, and inserts the reference; Test typeset the formula in the strip
// with every parameter drawn as its symbol. Enter never closes it.
#pragma once
#include <array>
#include <memory>

#include "simul/resultterms.h"
#include "traits/ui/expressiondlg.h"

namespace orv {

class CComputeModel;
class CFormulaViewDlg;
class CParamListBox;
class CSimulDoc;

class CResultExprDlg : public CExpressionDlg {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kHelpContext = 23;

    explicit CResultExprDlg(CSimulDoc& doc, QWidget* parent = nullptr);
    ~CResultExprDlg() override;

    void OnSelchangeModel();
    void OnDblclkValues();
    void OnDblclkAnalogues();
    void OnDblclkTests();
    // The hidden default button: Enter inserts from the list that has the focus.
    void OnInsert();
    // Compiles the text; typeset it, or "Errors in the expression".
    void OnTest();
    bool OnHelpInfo() override;

    // The label table and analogue channels of the model (kSerialLabels entries each).
    virtual void LabelsOf(const CComputeModel& model, std::array<ParamLabel, kSerialLabels>& labels,
                          std::array<int32_t, kSerialLabels>& channels) const;

    CSimulDoc& document;
    std::array<ParamLabel, kSerialLabels> labels{};
    std::array<int32_t, kSerialLabels> channels{};
    CFormulaViewDlg* formulaView = nullptr;  // the strip, a child of the dialog
    CParamListBox* values = nullptr;          // 1210
    CParamListBox* analogues = nullptr;       // 1211

protected:
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* e) override;

private:
    const CComputeModel* SelectedModel() const;
    // The width a symbol list needs for the widest item of any model's two lists.
    int SymbolListWidth() const;
    void InsertReference(const std::string& key);
};

}  // namespace orv
