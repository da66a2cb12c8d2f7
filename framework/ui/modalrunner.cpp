/*
 * Keeps a registry of modal runners keyed by a dialog's exact class, which RunModal consults
 * before falling back to DoModal.
 */
#include "framework/ui/modalrunner.h"

#include <map>
#include <typeindex>
#include <utility>

namespace orv {

namespace {

// A function-local static, so the map exists on first use whatever the order of static
// initialisation.
std::map<std::type_index, ModalRunner>& Runners() {
    static std::map<std::type_index, ModalRunner> runners;
    return runners;
}

}  // namespace

int RunModal(CDialog& dlg) {
    // typeid on the reference gives the dialog's most-derived class, so a runner for a base class
    // never catches a derived dialog.
    auto it = Runners().find(std::type_index(typeid(dlg)));
    if (it == Runners().end()) return dlg.DoModal();
    // A copy: the runner may install another while it runs.
    const ModalRunner runner = it->second;
    return runner(dlg);
}

void SetModalRunner(const std::type_info& dialogClass, ModalRunner runner) {
    if (runner) {
        Runners()[std::type_index(dialogClass)] = std::move(runner);
    } else {
        Runners().erase(std::type_index(dialogClass));
    }
}

void ClearModalRunners() { Runners().clear(); }

}  // namespace orv
