/*
 * Edits a graph's drawing settings through public fields that sit between the caller's plot and
 * the controls. FillFrom copies a CGraphPlot into the fields, BuildDialog lays out the controls,
 * and OnInitDialog fills the series list and shows the first series. The axis, title and grid
 * fields travel through DoDataExchange. Symbol, colour and line are never exchanged: the combo
 * handlers write each change straight into the selected series' slot. OnOK closes only when both
 * axes have their maximum above their minimum, and WriteTo then copies the fields back into the
 * plot.
 */
#include "graphs/ui/graphpropertiesdlg.h"

#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/core/msgbox.h"
#include "framework/ui/colorcombo.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/help.h"
#include "framework/ui/services.h"
#include "graphs/graphplot.h"
#include "graphs/ui/graphcombos.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CGraphPropertiesDlg::kHelpContext, "graph properties dialog");
}  // namespace

namespace {

// Strips spaces, tabs and line ends from both ends; for example "  ab \n" gives first 2 and last
// non-blank 3, so substr(2, 2) is "ab". An all-blank or empty string gives an empty string.
std::string Trimmed(const std::string& s) {
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Opens the Qt font dialog on the given font and, only when it is accepted, overwrites height,
// weight, style flags and face. Declining leaves the font untouched.
bool DefaultChooseFont(LogFont& font, QWidget* parent) {
    QFontDialog dialog(ToQFont(font, parent), parent);
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    const QFont chosen = dialog.selectedFont();
    // Qt's pixelSize() is -1 for a font sized in points, so the pixel height then comes from
    // QFontInfo.
    const int pixels = chosen.pixelSize() > 0 ? chosen.pixelSize() : QFontInfo(chosen).pixelSize();
    font.height = pixels;
    font.weight = chosen.weight();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.faceName = chosen.family().toStdString();
    return true;
}

}  // namespace

// OnSelectFont calls whatever this holds, so assigning another function replaces the dialog. An
// empty function makes the font button do nothing.
std::function<bool(LogFont&, QWidget*)> CGraphPropertiesDlg::s_chooseFont = DefaultChooseFont;

BEGIN_COMMAND_MAP(CGraphPropertiesDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_SERIES, OnSelchangeSeries)
    ON_CBN_SELCHANGE(IDC_SYMBOL, OnSelchangeSymbol)
    ON_CBN_SELCHANGE(IDC_COLOR, OnSelchangeColor)
    ON_CBN_SELCHANGE(IDC_LINE, OnSelchangeLine)
    ON_BN_CLICKED(IDC_SELECT_FONT, OnSelectFont)
END_COMMAND_MAP()

CGraphPropertiesDlg::CGraphPropertiesDlg(QWidget* parent) : CDialog(IDD, parent) {}

// The double-precision limits and extents are narrowed to float here; WriteTo assigns them back.
void CGraphPropertiesDlg::FillFrom(const CGraphPlot& p) {
    title = p.title;
    notes = p.caption;
    horzMax = static_cast<float>(p.axXMax);
    horzMin = static_cast<float>(p.axXMin);
    vertMax = static_cast<float>(p.axYMax);
    vertMin = static_cast<float>(p.axYMin);
    xMax = static_cast<float>(p.xMax);
    xMin = static_cast<float>(p.xMin);
    yMax = static_cast<float>(p.yMax);
    yMin = static_cast<float>(p.yMin);
    horzTitle = p.xTitle;
    vertTitle = p.yTitle;
    horzGrid = p.gridX;
    vertGrid = p.gridY;
    seriesCount = static_cast<int>(p.series.size());
    // The per-series vectors get at least five entries. With 2 series, for example, entries 2 to 4
    // hold an empty name and zeros.
    const size_t n = std::max<size_t>(p.series.size(), 5);
    seriesNames.assign(n, std::string());
    colors.assign(n, 0);
    symbols.assign(n, 0);
    lines.assign(n, 0);
    for (size_t i = 0; i < p.series.size(); ++i) {
        seriesNames[i] = p.series[i].name;
        colors[i] = p.series[i].color;
        symbols[i] = p.series[i].symbol;
        lines[i] = p.series[i].line;
    }
    // Stored as twice the absolute height: a height of 13 or -13 gives 26.
    fontSize = 2 * std::abs(p.fontHeight);
    fontWeight = p.fontWeight;
    fontItalic = p.fontItalic;
    fontUnderline = p.fontUnderline;
    fontFace = p.fontFace;
}

void CGraphPropertiesDlg::WriteTo(CGraphPlot& p) const {
    p.title = title;
    // Only the notes are trimmed on the way back; the titles go back as typed.
    p.caption = Trimmed(notes);
    p.axXMax = horzMax;
    p.axXMin = horzMin;
    p.axYMax = vertMax;
    p.axYMin = vertMin;
    p.xMax = xMax;
    p.xMin = xMin;
    p.yMax = yMax;
    p.yMin = yMin;
    p.xTitle = horzTitle;
    p.yTitle = vertTitle;
    p.gridX = horzGrid;
    p.gridY = vertGrid;
    // Only the plot's existing series are updated, bounded by the vector size. Series names are
    // never written back.
    for (size_t i = 0; i < p.series.size() && i < colors.size(); ++i) {
        p.series[i].color = colors[i];
        p.series[i].symbol = symbols[i];
        p.series[i].line = lines[i];
    }
    // fontSize is always built as twice an integer, so halving it loses nothing: 26 gives 13.
    p.fontHeight = fontSize / 2;
    p.fontWeight = fontWeight;
    p.fontItalic = fontItalic;
    p.fontUnderline = fontUnderline;
    p.fontFace = fontFace;
}

// All coordinates are dialog units converted by MapDialogRect; the client area is 258 by 155
// units.
void CGraphPropertiesDlg::BuildDialog() {
    const CRect client = MapDialogRect({0, 0, 258, 155});
    SetClientSize(client.Width(), client.Height());
    AddGroup("Axes", MapDialogRect({7, 4, 251, 70}));
    AddStatic("Min", MapDialogRect({56, 15, 92, 24}));
    AddStatic("Max", MapDialogRect({97, 15, 133, 24}));
    AddStatic("Title", MapDialogRect({138, 15, 190, 24}));
    AddStatic("Grid", MapDialogRect({204, 15, 240, 24}));
    AddStatic("Vertical", MapDialogRect({11, 30, 55, 40}));
    AddEdit(IDC_VERT_MIN, MapDialogRect({56, 28, 93, 40}));
    AddEdit(IDC_VERT_MAX, MapDialogRect({97, 28, 134, 40}));
    AddEdit(IDC_VERT_TITLE, MapDialogRect({138, 28, 200, 40}));
    QComboBox* vGrid = AddCombo(IDC_VERT_GRID, MapDialogRect({204, 28, 245, 40}));
    AddStatic("Horisontal", MapDialogRect({11, 50, 55, 60}));
    AddEdit(IDC_HORZ_MIN, MapDialogRect({56, 48, 93, 60}));
    AddEdit(IDC_HORZ_MAX, MapDialogRect({97, 48, 134, 60}));
    AddEdit(IDC_HORZ_TITLE, MapDialogRect({138, 48, 200, 60}));
    QComboBox* hGrid = AddCombo(IDC_HORZ_GRID, MapDialogRect({204, 48, 245, 60}));
    // The item order fixes the values that DDX_CBIndex exchanges with horzGrid and vertGrid: 0
    // none, 1 major, 2 minor.
    for (QComboBox* grid : {vGrid, hGrid}) grid->addItems({"none", "major", "minor"});
    AddStatic("Graph title", MapDialogRect({7, 78, 52, 88}));
    AddEdit(IDC_GRAPH_TITLE, MapDialogRect({52, 76, 251, 88}));
    AddStatic("Notes", MapDialogRect({7, 96, 52, 106}));
    AddEdit(IDC_NOTES, MapDialogRect({52, 94, 251, 106}));
    AddButton(IDC_SELECT_FONT, "Select Font", MapDialogRect({7, 122, 57, 136}));
    AddStatic("Series", MapDialogRect({61, 112, 125, 121}));
    AddCombo(IDC_SERIES, MapDialogRect({61, 122, 125, 134}));
    AddStatic("Symbol", MapDialogRect({129, 112, 165, 121}));
    AddCombo(IDC_SYMBOL, MapDialogRect({129, 122, 165, 134}), false, new CSymbolComboBox);
    AddStatic("Color", MapDialogRect({169, 112, 211, 121}));
    auto* colors = new CColorCombo;
    colors->SetColorTable(kGraphPalette, kGraphPaletteSize);
    AddCombo(IDC_COLOR, MapDialogRect({169, 122, 211, 134}), false, colors);
    AddStatic("Line", MapDialogRect({215, 112, 251, 121}));
    AddCombo(IDC_LINE, MapDialogRect({215, 122, 251, 134}), false, new CLineComboBox);
    struct Items {
        int id, count;
    };
    // The picture boxes need one item per symbol, palette colour or line pen, because each draws
    // its picture from the item index. Index 0 stays selected until ShowSeries sets the series'
    // values.
    for (const Items& c : {Items{IDC_SYMBOL, kGraphSymbols}, Items{IDC_COLOR, kGraphPaletteSize},
                           Items{IDC_LINE, kGraphLinePens}}) {
        auto* combo = qobject_cast<QComboBox*>(GetDlgItem(c.id));
        for (int i = 0; i < c.count; ++i) combo->addItem("  ");
        combo->setCurrentIndex(0);
    }
    AddButton(IDOK, "OK", MapDialogRect({146, 138, 196, 152}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({201, 138, 251, 152}));
}

bool CGraphPropertiesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* series = qobject_cast<QComboBox*>(GetDlgItem(IDC_SERIES));
    {
        // Signals are blocked while the list is refilled and selected, so the change handlers do
        // not fire before ShowSeries runs below.
        const QSignalBlocker block(series);
        series->clear();
        // The loop is bounded by both the count and the names, since a caller can set seriesCount
        // without filling seriesNames.
        for (int i = 0; i < seriesCount && i < static_cast<int>(seriesNames.size()); ++i)
            series->addItem(QString::fromStdString(seriesNames[static_cast<size_t>(i)]));
        series->setCurrentIndex(seriesCount > 0 ? 0 : -1);
    }
    if (seriesCount > 0) {
        ShowSeries();
    } else {
        // With no series, the series and picture boxes are disabled, so their handlers cannot
        // write into the vectors.
        for (int id : {IDC_SERIES, IDC_SYMBOL, IDC_COLOR, IDC_LINE}) EnableDlgItem(id, false);
    }
    return true;
}

void CGraphPropertiesDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_GRAPH_TITLE, title);
    DDX_Text(pDX, IDC_NOTES, notes);
    DDX_Text(pDX, IDC_VERT_MIN, vertMin);
    DDX_Text(pDX, IDC_VERT_MAX, vertMax);
    DDX_Text(pDX, IDC_VERT_TITLE, vertTitle);
    DDX_CBIndex(pDX, IDC_VERT_GRID, vertGrid);
    DDX_Text(pDX, IDC_HORZ_MIN, horzMin);
    DDX_Text(pDX, IDC_HORZ_MAX, horzMax);
    DDX_Text(pDX, IDC_HORZ_TITLE, horzTitle);
    DDX_CBIndex(pDX, IDC_HORZ_GRID, horzGrid);
}

// A list with no selection (-1) counts as series 0.
int CGraphPropertiesDlg::SelectedSeries() const {
    const int i = GetCurSel(IDC_SERIES);
    return i >= 0 ? i : 0;
}

void CGraphPropertiesDlg::ShowSeries() {
    const size_t i = static_cast<size_t>(SelectedSeries());
    // Vectors left empty, as when the fields were set without FillFrom, leave the picture boxes as
    // they are.
    if (i >= colors.size()) return;
    SetCurSel(IDC_SYMBOL, symbols[i]);
    SetCurSel(IDC_COLOR, colors[i]);
    SetCurSel(IDC_LINE, lines[i]);
}

// Records the box's current index in the selected series' slot. A box with no selection or an
// index beyond the vectors changes nothing.
void CGraphPropertiesDlg::StoreSelection(int id, std::vector<int>& values) {
    const size_t i = static_cast<size_t>(SelectedSeries());
    const int sel = GetCurSel(id);
    if (i < values.size() && sel >= 0) values[i] = sel;
}

// Changing the series only redisplays its stored values; earlier picks were already stored by the
// other three handlers.
void CGraphPropertiesDlg::OnSelchangeSeries() { ShowSeries(); }
void CGraphPropertiesDlg::OnSelchangeSymbol() { StoreSelection(IDC_SYMBOL, symbols); }
void CGraphPropertiesDlg::OnSelchangeColor() { StoreSelection(IDC_COLOR, colors); }
void CGraphPropertiesDlg::OnSelchangeLine() { StoreSelection(IDC_LINE, lines); }

void CGraphPropertiesDlg::OnSelectFont() {
    LogFont font;
    // The chooser gets the plot's height, half of fontSize.
    font.height = fontSize / 2;
    font.weight = fontWeight;
    font.italic = fontItalic != 0;
    font.underline = fontUnderline != 0;
    font.faceName = fontFace;
    // When no chooser is set or the choice is declined, every font field keeps its value.
    if (!s_chooseFont || !s_chooseFont(font, this)) return;
    fontWeight = font.weight;
    fontItalic = font.italic ? 1 : 0;
    fontUnderline = font.underline ? 1 : 0;
    fontFace = font.faceName;
    // Twice a height made positive: even, and never 0 (a font of no height draws nothing).
    fontSize = 2 * std::max(std::abs(font.height), 1);
}

void CGraphPropertiesDlg::OnOK() {
    // If UpdateData(true) fails, the dialog stays open and the range check below is skipped.
    if (!UpdateData(true)) return;
    // An axis whose maximum is not above its minimum has no scale to draw on.
    const int bad = !(horzMax > horzMin) ? IDC_HORZ_MAX : !(vertMax > vertMin) ? IDC_VERT_MAX : 0;
    if (bad != 0) {
        MessageBox(kMsgMaxNotAboveMin, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
        FocusControl(bad);
        return;
    }
    EndDialog(IDOK);
}

// Opens the help page registered at the top of this file under kHelpContext.
bool CGraphPropertiesDlg::OnHelpInfo() {
    ShowHelp(kHelpFile, kHelpContext);
    return true;
}

}  // namespace orv
