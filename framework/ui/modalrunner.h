// How the program's own modal dialogs run: RunModal runs the dialog's DoModal unless a
// runner is installed for the dialog's class. A widget test installs one to play the user's
// part (it fills the dialog in and returns what the dialog would have ended with), so no
// window needs a static hook of its own for each dialog it opens.
#pragma once
#include <functional>
#include <typeinfo>

#include "framework/ui/dialog.h"

namespace orv {

// Runs dlg and returns what ended it (IDOK, IDCANCEL or EndDialog's value).
using ModalRunner = std::function<int(CDialog& dlg)>;

int RunModal(CDialog& dlg);

// Installs runner for the dialogs of exactly that class; an empty runner removes it.
void SetModalRunner(const std::type_info& dialogClass, ModalRunner runner);
// Removes every runner (a test's tear-down).
void ClearModalRunners();

template <class D>
void SetModalRunner(std::function<int(D& dlg)> run) {
    if (!run) {
        SetModalRunner(typeid(D), ModalRunner());
        return;
    }
    SetModalRunner(typeid(D), [run = std::move(run)](CDialog& dlg) { return run(static_cast<D&>(dlg)); });
}

}  // namespace orv
