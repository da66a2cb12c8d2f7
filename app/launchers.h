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

namespace orv {

class CMDIChildWnd;

// What the launch needs of a model window.
class IModelWindow : public CSampleChildWindow {
public:
    virtual CMDIChildWnd* Frame() = 0;
    // The rectangle its dialog recorded from its client area when it was made.
    virtual CRect DialogRect() const { return {}; }
    virtual void ShowSplitter() {}
    // Told the rectangle it was created in (before it is maximised).
    virtual void OnCreated(const CRect& rect) { (void)rect; }
    // Archived variants: the marker block of 50 integer pairs, and a variance-component
    // variant for its dialog.
    virtual void CopyMarkerPairs(const std::array<int32_t, 100>& pairs) { (void)pairs; }
    virtual void LoadVariant() {}
};

// The model-window classes and what they are given.
enum class ModelWindowClass { ChildButton, MarSegChild, LinkChild, BivarFrame, VCBivarFrame };
struct ModelWindowArgs {
    CVesku1View* view = nullptr;
    CVesku1Doc* doc = nullptr;
    int kind = 0;                 // the kind number, or the quasi flag of VCBivarFrame
    void* sourceModel = nullptr;  // the serial analysis's model a window keeps, or null
};
using ModelWindowFactory = std::function<IModelWindow*(const ModelWindowArgs&)>;
// Registered factories by class (the window classes register theirs; null removes one).
void RegisterModelWindow(ModelWindowClass cls, ModelWindowFactory factory);
bool HasModelWindow(ModelWindowClass cls);

// One-window flags of the bivariate frames (1 while one exists; the frames set them).
extern int32_t g_bBivarWindowOpen;
extern int32_t g_bVCBivarWindowOpen;
extern int32_t g_bQVCBivarWindowOpen;

inline constexpr const char* kMsgOneBivariate = "Only one Bivariate Model Window can exist !!";
inline constexpr const char* kMsgOneVCBivariate = "Only one VCBivariate Model Window can exist !!";
inline constexpr const char* kMsgOneQVCBivariate = "Only one QVCBivariate Model Window can exist !!";

struct LaunchSpec {
    std::string title = "I";
    const int32_t* oneWindowFlag = nullptr;  // refused while it is 1
    const char* refusal = nullptr;
    bool moveToDialog = false;               // moved to the dialog's rectangle + 35
    bool splitter = false;                   // the frame's splitter made visible
};

// Nine tenths of a client size (right and bottom, truncated).
CRect NineTenths(int clientWidth, int clientHeight);

// Stages one parameter row of an archived variant (its estimates and settings; the
// position, link, estimate flag and value of the staged row stay).
void StageArchivedRow(const ParamDef& from, ParamDef& to);

// The common launch sequence; the window, or null when refused or not made.
IModelWindow* LaunchModelWindow(CVesku1View& view, ModelWindowClass cls, int kind, const LaunchSpec& spec,
                                void* sourceModel = nullptr);

// An archived model variant as the results tables keep it (until the archive's own
// record exists): parameter rows 0 to 48, settings, excluded pedigrees, marker block.
struct ArchivedVariant {
    std::array<ParamDef, 49> rows{};
    ModelSettings settings;
    std::vector<int32_t> excludedPedigrees;
    std::array<int32_t, 100> markerPairs{};
};

}  // namespace orv
