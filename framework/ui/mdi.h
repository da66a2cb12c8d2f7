// Frames and views of the class-library stand-in on Qt Widgets, one class a header: the
// view, the static splitter, the MDI child frame, the MDI main frame and the
// multiple-document template; with the menu tables and command actions they share.
#pragma once
#include "framework/ui/commandactions.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/menutables.h"
#include "framework/ui/multidoctemplate.h"
#include "framework/ui/splitter.h"
#include "framework/ui/view.h"
