// The genetic-correlation dialog (dialog 547 "Genetic correlation", View/Genetic
// correlation): the integer and real traits are moved between a list of available and a
// list of chosen traits; Compute appends the report of the chosen traits
// (traits/geneticcorrelation.h) to a read-only box, ready to be copied into a spreadsheet.
#pragma once
#include <string>
#include <vector>

#include "framework/ui/dialog.h"

class QListWidget;
class QPlainTextEdit;

namespace orv {

class CVesku1Doc;
class TraitChar;

class CGenCorrelDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 547;
    enum : int {
        IDC_SELECTED = 1094,
        IDC_CHOOSE = 1127,
        IDC_UNCHOOSE = 1128,
        IDC_RESET = 1129,
        IDC_CHOOSE_ALL = 1130,
        IDC_AVAILABLE = 1142,
        IDC_REPORT = 1304,
        IDC_COMPUTE = 1305,
    };

    explicit CGenCorrelDlg(QWidget* parent = nullptr);

    CVesku1Doc* document = nullptr;  // set by the launcher; not owned
    std::string reportText;

    void OnResetLists();
    void OnChooseAll();
    void OnChoose();
    void OnUnchoose();
    void OnCompute();
    // The traits of a list, top to bottom.
    std::vector<const TraitChar*> ListTraits(int id) const;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Move(QListWidget* from, QListWidget* to);
    void Fill(QListWidget* list);
    QListWidget* m_pAvailable = nullptr;
    QListWidget* m_pSelected = nullptr;
    QPlainTextEdit* m_pReport = nullptr;
};

}  // namespace orv
