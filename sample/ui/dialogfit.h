// Dialogs laid out in dialog units assume the narrow face of the original system; texts in
// the fonts here can be wider than their controls. This widens a label, check box or radio
// button to its text: right-aligned labels grow to the left, the others to the right,
// within the dialog.
#pragma once

class QWidget;

namespace orv {

void FitControlsToText(QWidget* dialog);

// Sizes a dialog from its contents: every label, check box and radio button as wide as its
// text (labels right-aligned grow to the left), each group box around the controls that
// stand in it (with the margin of their left edge) and at least as wide as its title, and
// the dialog around everything, with the margin of its leftmost control. Nothing shrinks.
void FitDialogToContents(QWidget* dialog);

}  // namespace orv
