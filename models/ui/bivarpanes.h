// The panes of the bivariate model windows: each is a dialog that fills one splitter pane
// (a CBivarView) and finds the other panes of its window through one program-wide table,
// g_BivarPanes, which the frames fill. Kinds 1 to 3 are the bivariate segregation window's
// (trait, two-locus, run); kinds 4 to 7 the variance-component bivariate windows' panes,
// whose dialogs register themselves with RegisterBivarPane.
//
// The table is used on the user-interface thread only.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "framework/core/dc.h"

class QWidget;

namespace orv {

class CSampleChildWindow;
class CVesku1Doc;
struct CModelStaging;

// One-window flags of the bivariate frames: 1 while such a window is open. The launch
// sequence refuses a second window of a sort while its flag is set.
extern int32_t g_bBivarWindowOpen;     // the bivariate segregation window
extern int32_t g_bVCBivarWindowOpen;   // the bivariate variance-component window
extern int32_t g_bQVCBivarWindowOpen;  // its quasi variant

// What a pane dialog is to its view and frame.
class IBivarPane {
public:
    virtual ~IBivarPane() = default;
    // The dialog's window (a child of the pane's view, which sizes it to its client).
    virtual QWidget* Widget() = 0;
    // 1 while the pane's run maximises (the frame then refuses to close).
    virtual bool IsRunning() const { return false; }
    // The frame's notice once all its panes exist (a zero-size resize of the lowest pane).
    virtual void OnFrameCreated() {}
    // The pane's scroll ranges for its view (0: the view shows everything).
    virtual CSize ScrollRanges() const { return {}; }
    // Moves the pane's content to the view's scroll position.
    virtual void ScrollTo(int x, int y) {
        (void)x;
        (void)y;
    }
};

// What a pane is made with.
struct BivarPaneArgs {
    int kind = 0;
    CSampleChildWindow* view = nullptr;
    CModelStaging* staging = nullptr;
    CVesku1Doc* doc = nullptr;
};
using BivarPaneFactory = std::function<IBivarPane*(const BivarPaneArgs& args, QWidget* parent)>;

// Kinds 4 to 7 (null removes one); kinds 1 to 3 are the segregation window's own.
void RegisterBivarPane(int kind, BivarPaneFactory factory);
bool HasBivarPane(int kind);
// Makes the pane of a kind as a child of parent; null for a kind that has none.
IBivarPane* CreateBivarPane(const BivarPaneArgs& args, QWidget* parent);

struct BivarPaneTable {
    // The bivariate segregation window's panes, top to bottom: first trait, second trait,
    // two-locus, run.
    std::array<IBivarPane*, 4> pSegrPanes{};
    // The variance-component window's trait and model panes, and the quasi window's.
    std::array<IBivarPane*, 2> pVCPanes{};
    std::array<IBivarPane*, 2> pQVCPanes{};
    // What the next pane is made with.
    CSampleChildWindow* pNextView = nullptr;
    CModelStaging* pNextStaging = nullptr;
    CVesku1Doc* pNextDoc = nullptr;
    int32_t nNextKind = 0;
    // The open flag of the segregation window is g_bBivarWindowOpen.
};
extern BivarPaneTable g_BivarPanes;

}  // namespace orv
