// The linkage-disequilibrium graph window of a marker set: one chromosome's LD table as a
// half matrix of coloured diamonds under the markers' names and distance axis. The drawing
// and its layout are plain code (simul/ldgraphlayout.h); the window sizes and paints it,
// copies it as a metafile and keeps its place in the document's window list.
#pragma once
#include <QWidget>
#include <string>

#include "framework/core/metafile.h"
#include "framework/ui/mdi.h"
#include "simul/ldgraphlayout.h"
#include "simul/markersetdoc.h"

namespace orv {

class CMDIFrameWnd;
class CLDGraph;

// The client area: paints the graph and lays it out on every size change.
class CLDGraphCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CLDGraphCanvas(CLDGraph* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CLDGraph* m_owner;
};

class CLDGraph : public CMDIChildWnd, public CSampleChildWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kHelpContext = 34;
    static constexpr const char* kCopyDescription = "Diagram";
    static constexpr const char* kMsgNoMetafile = "Unable to create metafile !";

    CLDGraph() = default;
    ~CLDGraph() override;

    // Set before Create (the opener fills them).
    CMarkerSetDoc* document = nullptr;
    CLDGraphPlot plot;

    // Makes the window as an MDI child of the main frame in the rectangle (null: the
    // frame's own placement), titles it and joins the document's window list. False, with
    // nothing opened, without a document or a run of at least two markers.
    bool Create(CMDIFrameWnd* mainFrame, const CRect* rect = nullptr);

    // CSampleChildWindow
    bool IsGraphWindow() const override { return false; }
    void Repaint() override;
    // The document or its tables go: the window leaves the list, forgets it and closes.
    void OnDocumentGone() override;

    void OnSize(int cx, int cy);
    void DrawInto(CDC& dc, int width, int height) const;
    CLDGraphCanvas* Canvas() const { return m_canvas; }

    // Edit/Copy (32829, and the accelerator's 57634): the picture recorded as a metafile
    // described "Diagram", framed at the screen's resolution, on the clipboard.
    CEnhMetaFile RecordDiagram();
    void OnEditCopy();
    bool OnHelpInfo() override;
    CDocument* GetFrameDocument() const override;

protected:
    bool OnCreateClient(CCreateContext* context) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LeaveDocument();
    CLDGraphCanvas* m_canvas = nullptr;
    bool m_bInDocument = false;
};

// Opens one graph of the measure (0 D', 1 P-value, 2 r-square) for every run of at least two
// consecutive markers of one chromosome, each 30 pixels right of and below the one before.
// Returns the number of windows opened (none without such a run).
int32_t OpenLDGraphs(CMarkerSetDoc& doc, int32_t measure, CMDIFrameWnd* mainFrame = nullptr);
// Takes every LD graph of the document off its window list and closes it (the tables they
// show are about to go). Returns the number closed.
int32_t CloseLDGraphs(CMarkerSetDoc& doc);

}  // namespace orv
