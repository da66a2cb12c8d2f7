// When the Simulation window's commands are enabled: plain functions of the document's
// facts, by command id, for the view's update handlers and for the navigator tree's (which
// answers while it has the focus, for the commands it owns; a command it passes on to the
// view reads as the view shows it). Commands that change or free what a serial run uses are
// disabled while a run works on the document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "simul/simcommands.h"

namespace orv {

// The view's own rule of a command; nullopt when the view has none (the sample view's
// rule applies, or the command is always enabled).
std::optional<bool> SimViewRule(uint32_t id, const SimDocFacts& f, const SimRuleContext& ctx);
// The tree's rule of a command; nullopt when the tree's map does not carry it.
std::optional<bool> SimTreeRule(uint32_t id, const SimDocFacts& f, const SimRuleContext& ctx);
// The commands the tree passes on to the document's view, in the order of its map.
struct SimForwardList {
    const uint32_t* ids;
    size_t count;
};
SimForwardList SimTreeForwarded();
bool SimTreeForwards(uint32_t id);

}  // namespace orv
