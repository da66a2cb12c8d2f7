/*
 * Holds the program-wide bivariate pane state and makes pane dialogs by kind. Kinds 1 to 3 are
 * built here from the segregation dialogs, and any other kind goes through a factory kept in a
 * function-local map. At creation, a trait pane is given a callback that refreshes whatever run
 * pane sits in slot 3 of g_BivarPanes.pSegrPanes. That slot is read at each change, so the run
 * pane need not exist when the trait pane is made.
 */
#include "models/ui/bivarpanes.h"

#include <map>

#include "models/ui/bivarpanedlgs.h"

namespace orv {

int32_t g_bBivarWindowOpen = 0;
int32_t g_bVCBivarWindowOpen = 0;
int32_t g_bQVCBivarWindowOpen = 0;
BivarPaneTable g_BivarPanes;

namespace {

// A function-local static is built on first use, so registrations made during other files' static
// initialisation find the map ready.
std::map<int, BivarPaneFactory>& Factories() {
    static std::map<int, BivarPaneFactory> f;
    return f;
}

// Makes a pane dialog over template 130 as a child of parent.
template <class Dlg>
IBivarPane* MakeSegrPane(const BivarPaneArgs& a, QWidget* parent) {
    auto* dlg = new Dlg(*a.doc, *a.staging);
    if (!dlg->CreateModeless(parent)) {
        delete dlg;
        return nullptr;
    }
    return dlg;
}

// A trait pane tells the run pane of its window of every change of its trait.
void TellRunPane() {
    if (auto* run = dynamic_cast<CBivarRunDlg*>(g_BivarPanes.pSegrPanes[3])) run->RefreshTraits();
}

}  // namespace

void RegisterBivarPane(int kind, BivarPaneFactory factory) {
    if (factory)
        Factories()[kind] = std::move(factory);
    else
        Factories().erase(kind);
}

// Kinds 1 to 3 always exist; 0, negative and unregistered kinds do not.
bool HasBivarPane(int kind) { return kind >= 1 && (kind <= 3 || Factories().count(kind) != 0); }

IBivarPane* CreateBivarPane(const BivarPaneArgs& a, QWidget* parent) {
    if (a.kind >= 1 && a.kind <= 3) {
        // The built-in kinds need both the document and the staging; without either, no pane is
        // made.
        if (a.doc == nullptr || a.staging == nullptr) return nullptr;
        if (a.kind == 1) {
            IBivarPane* p = MakeSegrPane<CBivarTraitDlg>(a, parent);
            if (auto* trait = dynamic_cast<CBivarTraitDlg*>(p)) trait->m_onTraitChanged = TellRunPane;
            return p;
        }
        if (a.kind == 2) return MakeSegrPane<CBivarLDDlg>(a, parent);
        auto* run = new CBivarRunDlg(*a.doc, *a.staging);
        if (!run->CreateAsChild(parent, true)) {
            delete run;
            return nullptr;
        }
        return run;
    }
    auto it = Factories().find(a.kind);
    if (it == Factories().end() || !it->second) return nullptr;
    return it->second(a, parent);
}

}  // namespace orv
