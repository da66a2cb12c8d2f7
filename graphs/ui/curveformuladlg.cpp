#include "graphs/ui/curveformuladlg.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextOption>

#include "archive/formatnumber.h"
#include "framework/core/text.h"
#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "res/appres.h"

namespace orv {

namespace {

[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CCurveFormulaDlg::kHelpCurve, "curve equation window") &&
                                          RegisterHelpTopic(CCurveFormulaDlg::kHelpSubgroupReport, "subgroup report") &&
                                          RegisterHelpTopic(CCurveFormulaDlg::kHelpReport, "report window");

}  // namespace

CCurveFormulaDlg::CCurveFormulaDlg(QWidget* parent) : CDialog(IDD, parent) {}

std::string CCurveFormulaDlg::Text() const {
    if (curve.type < 0) return reportText;
    return CurveEquationText(curve, FormatNumber) + CurveStatisticsText(curve, FormatNumber);
}

QPlainTextEdit* CCurveFormulaDlg::Box() const { return qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_TEXT)); }

uint32_t CCurveFormulaDlg::HelpContext() const {
    if (curve.type >= 0) return kHelpCurve;
    return subgroupReport ? kHelpSubgroupReport : kHelpReport;
}

void CCurveFormulaDlg::BuildDialog() {
    const CRect size = MapDialogRect({0, 0, 344, 94});
    SetClientSize(size.right, size.bottom);
    auto* box = new QPlainTextEdit;
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AddControl(IDC_TEXT, box, MapDialogRect({7, 7, 337, 87}));
}

bool CCurveFormulaDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setWindowIcon(res::LoadIcon(kIconId));
    SetWindowText(curve.name);
    QPlainTextEdit* box = Box();
    if (curve.type >= 0) {
        // Curve mode sits at the top-left corner of the screen.
        QRect at = geometry();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) at.moveTopLeft(screen->availableGeometry().topLeft());
        else at.moveTopLeft({0, 0});
        setGeometry(at);
    }
    // The box shows the text with plain line breaks; the stored "\r\n" come back on copy as
    // the system's own line ends do not matter to a spreadsheet.
    std::string shown;
    const std::string text = Text();
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) shown += text[i];
    box->setPlainText(QString::fromStdString(DisplayText(shown)));
    box->setReadOnly(true);
    QTextOption option = box->document()->defaultTextOption();
    option.setTabStopDistance(MapDialogRect({0, 0, 40, 0}).right);
    box->document()->setDefaultTextOption(option);
    return true;
}

bool CCurveFormulaDlg::OnHelpInfo() {
    ShowHelp(kHelpFile, HelpContext());
    return true;
}

void ShowReportText(const std::string& caption, const std::string& text, QWidget* parent, bool subgroupReport) {
    CCurveFormulaDlg dlg(parent);
    dlg.curve.type = -1;
    dlg.curve.name = caption;
    dlg.reportText = text;
    dlg.subgroupReport = subgroupReport;
    RunModal(dlg);
}

}  // namespace orv
