/*
 * A dialog with two modes chosen by curve.type. In curve mode (type 0 or more), a formula laid out
 * with the Qt font metrics is painted above a read-only text box holding the equation and
 * statistics text. In report mode (type -1), only the given text is shown. Layout is recomputed in
 * OnInitDialog and on every paint from the same fonts, so the sizing and the drawing agree.
 * ShowReportText sets up report mode and runs the dialog modally.
 */
#include "graphs/ui/curveformuladlg.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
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

// Registration runs during static initialisation. Because && short-circuits, a false result skips
// the topics after it.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CCurveFormulaDlg::kHelpCurve, "curve equation window") &&
                                          RegisterHelpTopic(CCurveFormulaDlg::kHelpSubgroupReport, "subgroup report") &&
                                          RegisterHelpTopic(CCurveFormulaDlg::kHelpReport, "report window");

// The symbol font's "S" is its capital sigma: drawn as the Unicode letter.
QString PieceText(FormulaFont font, const std::string& text) {
    // Used both for measuring and for drawing, so the sigma's measured width matches the glyph
    // drawn.
    if (font == FormulaFont::Sigma && text == "S") return QString(QChar(0x03A3));
    return QString::fromStdString(text);
}

}  // namespace

QFont FormulaQFont(FormulaFont font) {
    struct Face {
        const char* family;
        int height;
    };
    // Indexed by the FormulaFont value, so the five entries must stay in the enum's order. Heights
    // are pixel sizes.
    static const Face faces[] = {{"Courier New", 20}, {"Courier New", 18}, {"Courier New", 15}, {"Serif", 30},
                                 {"Courier New", 30}};
    const Face& face = faces[static_cast<int>(font)];
    QFont f(face.family);
    f.setStyleHint(font == FormulaFont::Sigma ? QFont::Serif : QFont::TypeWriter);
    f.setPixelSize(face.height);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    return f;
}

FormulaSize CQtFormulaMetrics::Extent(FormulaFont font, const std::string& text) const {
    const QFontMetrics m(FormulaQFont(font));
    // The width is the horizontal advance of the text as drawn; the height is the font's full line
    // height.
    return {m.horizontalAdvance(PieceText(font, text)), m.height()};
}

CCurveFormulaDlg::CCurveFormulaDlg(QWidget* parent) : CDialog(IDD, parent) {}

std::string CCurveFormulaDlg::Text() const {
    // Report mode returns the stored text unchanged.
    if (curve.type < 0) return reportText;
    return CurveEquationText(curve, FormatNumber) + CurveStatisticsText(curve, FormatNumber);
}

QPlainTextEdit* CCurveFormulaDlg::Box() const { return qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_TEXT)); }

uint32_t CCurveFormulaDlg::HelpContext() const {
    if (curve.type >= 0) return kHelpCurve;
    // Report mode picks between the subgroup report's page and the general report page.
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

FormulaLayout CCurveFormulaDlg::Layout() const { return LayoutCurveFormula(curve, CQtFormulaMetrics(), FormatNumber); }

bool CCurveFormulaDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setWindowIcon(res::LoadIcon(kIconId));
    SetWindowText(curve.name);
    QPlainTextEdit* box = Box();
    if (curve.type >= 0) {
        // The text box goes below the painted formula and the window fits both; it sits at
        // the top-left corner of the screen.
        const FormulaLayout layout = Layout();
        // The client area follows the formula. Example: maxX 400 and lastY 100 give a width of 410
        // and a box at y = 160, keeping its left margin on both sides and at least 1 pixel wide.
        const int width = layout.maxX + 10;
        const int top = layout.lastY + 60;
        const QRect old = box->geometry();
        box->setGeometry(old.left(), top, std::max(width - 2 * old.left(), 1), old.height());
        SetClientSize(width, top + old.height() + 40);
        QRect at = geometry();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) at.moveTopLeft(screen->availableGeometry().topLeft());
        else at.moveTopLeft({0, 0});
        move(at.topLeft());
    }
    // The box shows the text with plain line breaks; the stored "\r\n" come back on copy as
    // the system's own line ends do not matter to a spreadsheet.
    std::string shown;
    const std::string text = Text();
    shown.reserve(text.size());
    // Only a "\r" directly before "\n" is dropped; a lone "\r" is kept.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) shown += text[i];
    box->setPlainText(QString::fromStdString(DisplayText(shown)));
    box->setReadOnly(true);
    QTextOption option = box->document()->defaultTextOption();
    // Tab stops every 40 dialog units keep the report's tab-separated columns lined up.
    option.setTabStopDistance(MapDialogRect({0, 0, 40, 0}).right);
    box->document()->setDefaultTextOption(option);
    return true;
}

void CCurveFormulaDlg::paintEvent(QPaintEvent* event) {
    CDialog::paintEvent(event);
    if (curve.type < 0) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const FormulaLayout layout = Layout();
    for (const FormulaPiece& piece : layout.pieces) {
        const QFont font = FormulaQFont(piece.font);
        painter.setFont(font);
        // drawText places text by its baseline, so the ascent is added to the piece's top.
        painter.drawText(piece.x, piece.top + QFontMetrics(font).ascent(), PieceText(piece.font, piece.text));
    }
    // Bars are horizontal lines.
    for (const FormulaBar& bar : layout.bars) painter.drawLine(bar.x1, bar.y, bar.x2, bar.y);
}

bool CCurveFormulaDlg::OnHelpInfo() {
    ShowHelp(kHelpFile, HelpContext());
    return true;
}

void ShowReportText(const std::string& caption, const std::string& text, QWidget* parent, bool subgroupReport) {
    CCurveFormulaDlg dlg(parent);
    // Type -1 selects report mode for Text, HelpContext, OnInitDialog and paintEvent.
    dlg.curve.type = -1;
    dlg.curve.name = caption;
    dlg.reportText = text;
    dlg.subgroupReport = subgroupReport;
    RunModal(dlg);
}

}  // namespace orv
