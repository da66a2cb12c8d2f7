// Dialogs laid out in dialog units assume the narrow face of the original system; texts in
// the fonts here can be wider than their controls. This widens a label, check box or radio
// button to its text: right-aligned labels grow to the left, the others to the right,
// within the dialog.
#pragma once

class QWidget;

namespace orv {

void FitControlsToText(QWidget* dialog);

}  // namespace orv
