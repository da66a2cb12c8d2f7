// The results-table window (CChildTable): one results table of a sample as a grid, one
// column per saved variant, the parameters' symbols down the left and the log-likelihood at
// the bottom; a click selects a variant for the Analysis re-runs, Delete, Error Function and
// Errors Corelation. While it is active the main menu carries its Tools popup. The
// error-correlation window (CErrCorel) shows one variant's matrix of the correlations of its
// estimates. Both draw what results/tablegrid.h computes.
//
// The windows keep their table (and CErrCorel its variant) by identity: when it is gone
// the window closes at its next layout.
#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/ui/mdi.h"
#include "results/tablecommands.h"
#include "results/tablegrid.h"

class QMenu;
class QScrollBar;

namespace orv {

class CMDIFrameWnd;
class CChildTable;

// The client area: paints the grid and takes the clicks.
class CTableCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CTableCanvas(CChildTable* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CChildTable* m_owner;
};

class CChildTable : public CMDIChildWnd, public CSampleChildWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kIconId = 143;
    static constexpr uint32_t kHelpContext = 12;
    static constexpr const char* kToolsText = "Tools";

    CChildTable();
    ~CChildTable() override;

    // Set before Create.
    CVesku1Doc* m_pDoc = nullptr;
    QWidget* m_pSampleView = nullptr;  // the sample view the window is placed by (not owned)
    Arch_tables* m_pTable = nullptr;   // the table shown (the document owns it)

    // Makes the window in rect (main-frame client coordinates): title, icon, layout and
    // placement; joins the document's window list. False when it cannot be made.
    bool Create(CMDIFrameWnd* mainFrame, const CRect& rect);

    // Lays the grid out again; false when the table is gone or empty (the window then
    // closes).
    virtual bool LayoutTable();
    // The grid as the window draws it.
    virtual void Draw(CDC& dc);
    virtual void OnLButtonDown(int x, int y);
    void OnSize(int cx, int cy);
    // Activation: the layout runs first; the Tools popup joins or leaves the main menu.
    void OnMDIActivate(bool active) override;

    // CSampleChildWindow
    void Repaint() override;
    void OnDocumentGone() override;
    bool OnHelpInfo() override;
    CDocument* GetFrameDocument() const override;

    // State read by the commands and the tests.
    const CTableGrid& Grid() const { return m_grid; }
    int SelectedColumn() const { return m_nSelected; }
    void SelectColumn(int column);  // as a click on it
    const Arch_column* SelectedVariant() const;
    bool m_bErrorRequest = false;   // Tools/Error Function asked for standard errors
    bool m_bSelectedHasErrors = false;
    std::string m_strTitle;         // the table's name and the description
    QScrollBar* HorizontalBar() const { return m_hbar; }
    QScrollBar* VerticalBar() const { return m_vbar; }
    CTableCanvas* Canvas() const { return m_canvas; }
    virtual GridGeometry& Geo() { return m_grid.geo; }
    const GridGeometry& Geometry() const { return const_cast<CChildTable*>(this)->Geo(); }

    // Commands.
    void OnErrorFunction();
    void OnDeleteColumn();
    void OnErrorsCorelation();
    void OnDiagram();
    void OnRerun(uint32_t id);
    // Runs a re-run (its own enable rule already checked); the window closes when it opened
    // or loaded a model window.
    void Rerun(TableCommand c);
    void OnUpdateCommand(CCmdUI* pCmdUI);
    // Tools/Export to Excel: the table (or the matrix) as a workbook in the spreadsheet program.
    void OnExportToExcel();

    // What the program around the window gives it (the model windows and the diagram are
    // the application's): a re-run of the selected variant, true when a model window was
    // opened or loaded; whether the re-run's window class exists; the diagram's window.
    static std::function<bool(CChildTable&, TableCommand)> s_rerun;
    static std::function<bool(TableCommand)> s_rerunAvailable;
    static std::function<bool(CChildTable&, const DiagramFields&)> s_openDiagram;
    // The menu command of a table command, and back (0 / false for none).
    static uint32_t CommandId(TableCommand c);
    static bool CommandOf(uint32_t id, TableCommand& c);

protected:
    bool OnCreateClient(CCreateContext* context) override;
    void closeEvent(QCloseEvent* event) override;
    virtual bool IsErrorCorrelation() const { return false; }
    virtual uint32_t HelpContext() const { return kHelpContext; }
    // The variant the window shows by itself (CErrCorel's), or null.
    virtual const Arch_column* OwnVariant() const { return nullptr; }
    virtual void ExportToExcel();
    TableCommandState CommandState() const;
    // The scroll ranges after a layout or a size change.
    void UpdateScrollRanges();
    // Places the window as a new one is placed (from the sample view's left, the client's
    // height less 30, no larger than the grid).
    void Place();
    void DrawLabel(CDC& dc, const RowLabel& l, int x, int y, int width, bool errorWindow);
    void LeaveDocument();
    void MergeTools(bool active);

    CTableGrid m_grid;
    CTableCanvas* m_canvas = nullptr;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    int m_nSelected = -1;
    const Arch_column* m_pSelectedVariant = nullptr;
    bool m_bInDocument = false;
    bool m_bToolsMerged = false;  // the Tools popup in the menu bar is this window's
    bool m_bClosing = false;
};

// The matrix of the correlations of one variant's estimates.
class CErrCorel : public CChildTable {
    Q_OBJECT
public:
    static constexpr uint32_t kHelpContext = 36;

    const Arch_column* m_pVariant = nullptr;  // set before Create

    bool LayoutTable() override;
    void Draw(CDC& dc) override;
    void OnLButtonDown(int x, int y) override { (void)x, (void)y; }
    const CErrCorelGrid& Matrix() const { return m_matrix; }
    void ExportToExcel() override;
    GridGeometry& Geo() override { return m_matrix.geo; }

protected:
    bool IsErrorCorrelation() const override { return true; }
    uint32_t HelpContext() const override { return kHelpContext; }
    const Arch_column* OwnVariant() const override { return m_pVariant; }

private:
    CErrCorelGrid m_matrix;
};

// The fonts of the grids' labels: the symbol font's letters are drawn as the Greek letters
// they stand for in a serif face that has them; subscripts in the typewriter face.
LogFont TableSymbolFont();
LogFont TableScriptFont();

}  // namespace orv
