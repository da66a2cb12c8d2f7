// The principal-phenotype diagram window: an MDI child of the main frame that draws the
// diagram of a results table of principal-phenotype variants (Tools/Diagram fills it), lays
// it out again when sized and copies it to the clipboard as a picture (Edit/Copy). It belongs
// to the document's window list; its close is never refused, and it is not counted among
// the model windows.
#pragma once
#include <QWidget>

#include "framework/ui/mdichild.h"
#include "models/tabdiagram.h"
#include "sample/vesku1doc.h"

namespace orv {

class CMDIFrameWnd;
class CTabDiagram;

// The client area the diagram is painted on.
class CTabDiagramCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CTabDiagramCanvas(CTabDiagram* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CTabDiagram* m_owner;
};

class CTabDiagram : public CMDIChildWnd, public CSampleChildWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kHelpContext = 35;

    CTabDiagram();
    ~CTabDiagram() override;

    // Set before Create.
    CVesku1Doc* m_pDoc = nullptr;
    CTabDiagramLayout m_layout;

    // Makes the window in the main frame (title "I", then the diagram's title), measures the
    // text and joins the document's window list.
    bool Create(CMDIFrameWnd* mainFrame, const CRect& rect);
    CTabDiagramCanvas* Canvas() const { return m_canvas; }

    void DrawDiagram(CDC& dc) const { m_layout.DrawDiagram(dc); }
    void OnSize(int cx, int cy);
    // Edit/Copy: the drawing as a metafile described "Diagram" on the clipboard.
    void OnEditCopy();
    CEnhMetaFile RecordDiagram() const;
    bool OnHelpInfo() override;
    CDocument* GetFrameDocument() const override;

    // CSampleChildWindow
    void Repaint() override;
    void OnDocumentGone() override { m_pDoc = nullptr; }

protected:
    bool OnCreateClient(CCreateContext* context) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LeaveDocument();
    CTabDiagramCanvas* m_canvas = nullptr;
    bool m_bInDocument = false;
};

// Opens the diagram of a results table's fields in the main frame of doc's window (Tools/
// Diagram of the results-table window); null when nothing opened.
CTabDiagram* OpenTabDiagram(CVesku1Doc& doc, const struct DiagramFields& fields, CMDIFrameWnd* mainFrame);

}  // namespace orv
