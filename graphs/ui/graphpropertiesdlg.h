// Dialog 501: how a graph is drawn. The axis limits, axis titles, graph title, notes line
// (the approximation caption), the grid of each axis, the plot font, and for each series
// of points its symbol, colour and line. The caller fills the fields, runs the dialog and
// on OK takes the fields back; Cancel changes nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "framework/ui/dialog.h"

namespace orv {

class CGraphPlot;

class CGraphPropertiesDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int {
        IDD = 501,
        IDC_VERT_MAX = 1255,
        IDC_HORZ_MIN = 1256,
        IDC_HORZ_MAX = 1257,
        IDC_VERT_TITLE = 1258,
        IDC_HORZ_TITLE = 1259,
        IDC_GRAPH_TITLE = 1260,
        IDC_NOTES = 1261,
        IDC_SERIES = 1262,
        IDC_SYMBOL = 1263,
        IDC_COLOR = 1264,
        IDC_LINE = 1265,
        IDC_VERT_MIN = 1266,
        IDC_VERT_GRID = 1268,
        IDC_HORZ_GRID = 1269,
        IDC_SELECT_FONT = 1403,
    };
    static constexpr uint32_t kHelpContext = 131573;
    static constexpr const char* kMsgMaxNotAboveMin = "The maximum of an axis must be greater than its minimum !";

    explicit CGraphPropertiesDlg(QWidget* parent = nullptr);

    std::string title, notes;
    float horzMax = 0, horzMin = 0, vertMax = 0, vertMin = 0;
    std::string horzTitle, vertTitle;
    int horzGrid = -1, vertGrid = -1;
    int seriesCount = 0;
    std::vector<std::string> seriesNames;
    std::vector<int> colors, symbols, lines;
    int fontSize = 0;  // twice the absolute height of the plot font
    int fontWeight = 0, fontItalic = 0, fontUnderline = 0;
    std::string fontFace;
    // The data's extents pass through the dialog in single precision, as the limits do.
    float xMax = 0, xMin = 0, yMax = 0, yMin = 0;

    // Edit/Edit Curve's filling from a graph and taking back after OK (the notes trimmed,
    // the single-precision values widened, the series names left as they were).
    void FillFrom(const CGraphPlot& plot);
    void WriteTo(CGraphPlot& plot) const;

    // The common font dialog (tests answer it): given the font as the graph describes it,
    // true with the chosen font.
    static std::function<bool(LogFont& font, QWidget* parent)> s_chooseFont;

    void OnSelchangeSeries();
    void OnSelchangeSymbol();
    void OnSelchangeColor();
    void OnSelchangeLine();
    void OnSelectFont();
    void OnOK() override;
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int SelectedSeries() const;
    void ShowSeries();
    void StoreSelection(int id, std::vector<int>& values);
};

}  // namespace orv
