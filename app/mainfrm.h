// The program's MDI main window: menu 128 with the owner-drawn "Empirical" popup, the
// toolbar and status bar, the one seeding of the random generator, the model-window
// class, the close rule while computations run, and the program-wide help commands.
#pragma once
#include <QMenu>
#include <QPixmap>
#include <QSize>
#include <array>

#include "framework/ui/mdi.h"
#include "sample/vesku1doc.h"

class QToolBar;
class QStatusBar;

namespace orv {

// A popup whose items are pictures: each item shows its normal picture, or its selected
// picture while it is highlighted; no text.
class CPictureMenu : public QMenu {
    Q_OBJECT
public:
    explicit CPictureMenu(QWidget* parent = nullptr);
    // Loads the pictures (normal 481, 482, 483; selected 486, 485, 484).
    void LoadBitmaps();
    // Item size: the bitmap's width less 15 by its height (id 0 keeps the given size).
    QSize MeasureItem(uint32_t id, QSize given) const;
    // Draws item id (1001..1003) into rect, selected or not; a disabled item is drawn
    // greyed (its normal picture faded to grey) and never as selected.
    void DrawItem(QPainter& painter, uint32_t id, const QRect& rect, bool selected, bool enabled = true) const;

    QSize m_sizeBitmap;
    std::array<QPixmap, 3> m_bmpNormal;
    std::array<QPixmap, 3> m_bmpSelected;
    std::array<QPixmap, 3> m_bmpGreyed;
};

class CMainFrame : public CMDIFrameWnd {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    CMainFrame();
    ~CMainFrame() override;

    // Loads menu 128 (the items some window handles), the accelerators and the title.
    bool LoadFrame();
    int OnCreate() override;
    void OnClose() override;
    // The title: "ORV", with " - " and the active document's title while its window is not
    // maximised; a maximised window's title is shown by the workspace as " - [title]".
    void OnUpdateFrameTitle() override;

    void OnHelpGen();
    void OnUpdateHelpGen(CCmdUI* pCmdUI);
    void OnHelpTopics();

    CPictureMenu* m_menuEmpirical = nullptr;  // owned by the Approximation popup
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;

    static constexpr const char* kMsgMaximizing = CVesku1Doc::kMsgMaximizing;
    static constexpr const char* kModelWndClass = "OrvModelWindow";

protected:
    // Frees what the statistics kernel still holds (nuclear families, the saved genotype
    // lists of the linkage runs, the inconsistent-family lists); called once closing is
    // certain.
    virtual void ReleaseKernelArrays();
    // The program's string table: the status-bar prompts and the idle message.
    std::string LoadResourceString(uint32_t id) const override;
};

// Gives a window the model-window class that the main frame registers: icon 344, no
// background of its own (the window paints all of it), repainted whole on every resize.
void ApplyModelWindowClass(QWidget* window);

// Menu 128 reduced to the commands some window of the program handles: an item without a
// handler is left out, and so are separators that would lead, trail or double up and
// popups left empty (but for the Approximation popup, which carries "Empirical").
std::vector<MenuItemDef> HandledMenu(const std::vector<MenuItemDef>& menu);
// True when some command map of the program handles id.
bool IsHandledCommand(uint32_t id);

}  // namespace orv
