/*
 * Dispatches commands and update requests through chains of command maps and along the routes of
 * views and frames. DispatchOwnMap searches one target's maps from the most derived to the base.
 * The OnCmdMsg overrides wrap it to offer a message in turn to the active child, the active view,
 * the main view, the document, the frame and the process-wide application target. DoUpdate,
 * UpdateAs, HasCommandHandler and ExecuteCommand drive those routes in update, query and execute
 * modes.
 */
#include "framework/core/cmdtarget.h"

namespace orv {

namespace {
CCmdTarget* g_appTarget = nullptr;
}

CCmdTarget* GetAppCmdTarget() { return g_appTarget; }
void SetAppCmdTarget(CCmdTarget* app) { g_appTarget = app; }

const CommandMap* CCmdTarget::GetThisCommandMap() {
    // The root map, empty and with no base, ends every chain that BEGIN_COMMAND_MAP builds.
    static const CommandMap s_map{};
    return &s_map;
}

const CommandMap* CCmdTarget::GetCommandMap() const { return GetThisCommandMap(); }

bool CCmdTarget::DispatchOwnMap(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) {
    for (const CommandMap* map = GetCommandMap(); map != nullptr; map = map->base) {
        for (const CommandMapEntry& e : map->entries) {
            // A range entry matches every id from firstId to lastId inclusive; the first match
            // ends the search, so a derived map shadows its base.
            if (e.code != code || id < e.firstId || id > e.lastId) continue;
            // Query mode reports this target without running the handler.
            if (info != nullptr) {
                info->pTarget = this;
                return true;
            }
            if (code == CN_UPDATE_COMMAND_UI) {
                if (ui == nullptr) return false;
                // Cleared before the call so only this handler's ContinueRouting counts; if it
                // asks, false is returned at once, the later maps of this target are not searched,
                // and the route moves on to its next target.
                ui->m_bContinueRouting = false;
                e.call(*this, id, ui);
                // A handler that asks for it lets the next target have its say.
                return !ui->m_bContinueRouting;
            }
            e.call(*this, id, ui);
            return true;
        }
    }
    return false;
}

bool CCmdTarget::OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) {
    return DispatchOwnMap(id, code, ui, info);
}

bool CViewCmdRoute::OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) {
    if (CCmdTarget::OnCmdMsg(id, code, ui, info)) return true;
    CCmdTarget* doc = GetDocumentCmdTarget();
    return doc != nullptr && doc->OnCmdMsg(id, code, ui, info);
}

bool CFrameCmdRoute::OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) {
    if (CCmdTarget* child = GetActiveChildCmdTarget(); child != nullptr && child != this)
        if (child->OnCmdMsg(id, code, ui, info)) return true;
    CCmdTarget* view = GetActiveViewCmdTarget();
    if (view != nullptr && view != this && view->OnCmdMsg(id, code, ui, info)) return true;
    // The main view behind another active pane, for the commands that pane does not take
    // (a command it handles is enabled by its own rules, or by being handled).
    if (CCmdTarget* main = GetMainViewCmdTarget(); main != nullptr && main != view && main != this) {
        // For an update request this checks whether the active pane has a command handler for the
        // id; if it does, the main view is skipped, and DoUpdate's fallback enables the command
        // for the pane instead of the main view's update rule deciding.
        CmdHandlerInfo probe;
        const bool paneTakesIt =
            view != nullptr && view != this && code == CN_UPDATE_COMMAND_UI && view->OnCmdMsg(id, CN_COMMAND, nullptr, &probe);
        if (!paneTakesIt && main->OnCmdMsg(id, code, ui, info)) return true;
    }
    if (CCmdTarget::OnCmdMsg(id, code, ui, info)) return true;
    CCmdTarget* app = GetAppCmdTarget();
    return app != nullptr && app != this && app->OnCmdMsg(id, code, ui, info);
}

void CCmdUI::UpdateAs(CCmdTarget* target) {
    // A fresh CCmdUI runs the route, so handlers start from enabled and unticked; only the enable
    // state and a tick that was set are copied back, never the text.
    CCmdUI there(m_nID);
    there.DoUpdate(target, true);
    Enable(there.m_bEnabled);
    if (there.m_bCheckChanged) SetCheck(there.m_nCheck);
}

bool CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler) {
    if (target == nullptr) {
        if (disableIfNoHandler) Enable(false);
        return false;
    }
    // Reset so that an earlier pass cannot count as a handler having decided.
    m_bEnableChanged = false;
    bool found = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // When no handler decided, a command with a CN_COMMAND entry somewhere on the route ends
    // enabled and one with none ends disabled.
    if (disableIfNoHandler && !m_bEnableChanged) Enable(HasCommandHandler(target, m_nID));
    return found;
}

bool HasCommandHandler(CCmdTarget* target, uint32_t id) {
    if (target == nullptr) return false;
    CmdHandlerInfo info;
    return target->OnCmdMsg(id, CN_COMMAND, nullptr, &info);
}

bool ExecuteCommand(CCmdTarget* target, uint32_t id) {
    if (target == nullptr) return false;
    // A command that became disabled since its menu was shown is not run.
    CCmdUI state(id);
    target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
    // Only an explicit Enable(false) blocks the command; a command without update handlers runs
    // whenever some target handles it.
    if (state.m_bEnableChanged && !state.m_bEnabled) return false;
    return target->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

}  // namespace orv
