// The navigator's view of a sample's fitted curves: the document's curve list read, removed
// from and opened through the tree's interface.
#pragma once
#include <string>

#include "app/navtree.h"

namespace orv {

class CVesku1Doc;

// The name of an approximation type as the tree groups curves by it; "No curve" for -1
// (a curve stored from a window without a fit) and for any code outside 0..9.
std::string CurveTypeName(int type);

// The curves of doc (one adapter, re-bound on every call; the tree asks on the UI thread).
ISampleCurves* SampleCurvesOf(CVesku1Doc& doc);

}  // namespace orv
