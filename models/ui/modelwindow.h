// What the launch of a model window needs of the window: every model window (the analysis
// windows' classes) is made by the sample's launch sequence, which registers a factory for
// each class and calls these operations in order.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "framework/core/dc.h"
#include "results/archtables.h"
#include "optim/records.h"
#include "sample/vesku1doc.h"

namespace orv {

class CMDIChildWnd;
class CVesku1View;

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
    virtual void LoadVariant(const Arch_column& variant) { (void)variant; }
    // A re-run with standard errors: the panel's run type, then Run; hideRun hides the
    // Run button afterwards.
    virtual void RunWithErrors(int32_t runType, bool hideRun) { (void)runType, (void)hideRun; }
    // The bivariate frames: the upper or lower trait pane takes a univariate model, from
    // the variant when one is given, else from the sample view's staged model. False when
    // the frame has no such pane.
    virtual bool LoadTraitPane(bool upper, const Arch_column* variant) { (void)upper, (void)variant; return false; }

    // Set by the launch sequence: the window's class (a ModelWindowClass) and kind number.
    int launchedClass = -1;
    int launchedKind = 0;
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

}  // namespace orv
