// A text shown read-only under a caption, with an OK button: the Mendelian-error table of a
// marker. The curve-formula window in its report mode takes this place once it exists; the
// one function below is what callers use meanwhile.
#pragma once
#include <string>

#include "framework/ui/dialog.h"

class QPlainTextEdit;

namespace orv {

class CReportTextDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 491, IDC_TEXT = 1001 };
    CReportTextDlg(std::string caption, std::string text, QWidget* parent = nullptr);
    std::string caption, text;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
};

// Shows text (lines ending "\r\n", fields split by tabs) modally under caption.
void ShowReportText(const std::string& caption, const std::string& text, QWidget* parent = nullptr);

}  // namespace orv
