// The launch of model windows from a sample: every model window (the analysis windows'
// classes) is made the same way, at nine tenths of the main window's client, listed in
// the document's child windows and counted; three bivariate kinds exist once at a time.
// The window classes register their factories here when they exist.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/vesku1view.h"
#include "framework/core/dc.h"
#include "models/ui/bivarpanes.h"
#include "models/ui/modelwindow.h"

namespace orv {

// Registered factories by class (the window classes register theirs; null removes one).
void RegisterModelWindow(ModelWindowClass cls, ModelWindowFactory factory);
bool HasModelWindow(ModelWindowClass cls);
// Registers the model-window classes that exist (at start-up).
void RegisterModelWindows();

// One-window flags of the bivariate frames (1 while one exists; the frames set them):
// g_bBivarWindowOpen, g_bVCBivarWindowOpen and g_bQVCBivarWindowOpen of bivarpanes.h.

inline constexpr const char* kMsgOneBivariate = "Only one Bivariate Model Window can exist !!";
inline constexpr const char* kMsgOneVCBivariate = "Only one VCBivariate Model Window can exist !!";
inline constexpr const char* kMsgOneQVCBivariate = "Only one QVCBivariate Model Window can exist !!";

struct LaunchSpec {
    std::string title = "I";
    const int32_t* oneWindowFlag = nullptr;  // refused while it is 1
    const char* refusal = nullptr;
    bool moveToDialog = false;               // moved to the dialog's rectangle + 35
    // Moved to the dialog's rectangle + 50, activated and shown restored instead of
    // maximised (the interval-linkage window).
    bool restoreAtDialog = false;
    bool splitter = false;                   // the frame's splitter made visible
};

// The launch of the windows moved to their dialog's size + 35 before they are maximised (TDT,
// variance components, principal phenotype, quasi variance components, triangle matrix).
LaunchSpec AtDialogLaunch();

// The interval-linkage window's launch (the command and a re-opened variant): restored at
// its dialog's size + 50.
LaunchSpec IntervalLinkageLaunch();

// Nine tenths of a client size (right and bottom, truncated).
CRect NineTenths(int clientWidth, int clientHeight);

// The common launch sequence; the window, or null when refused or not made.
IModelWindow* LaunchModelWindow(CVesku1View& view, ModelWindowClass cls, int kind, const LaunchSpec& spec,
                                void* sourceModel = nullptr);

// The model-based linkage window (kind 0) on the segregation model staged in the view: what
// the results tables and the serial analysis open after they stage a variant.
IModelWindow* LaunchLinkageModel(CVesku1View& view);

}  // namespace orv
