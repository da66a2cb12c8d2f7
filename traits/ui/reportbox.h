// The multi-line boxes of the trait dialogs: texts kept with the "\r\n" line ends the
// reports and stored descriptions use, shown with plain line breaks, tab stops in dialog
// units, and the caret on the last character after a text grows.
#pragma once
#include <initializer_list>
#include <string>

class QPlainTextEdit;
class QWidget;

namespace orv {

class CDialog;

// A multi-line box (read-only: a report) with a vertical scroll bar.
QPlainTextEdit* MakeReportBox(bool readOnly);
void SetBoxText(QPlainTextEdit* box, const std::string& text);
// The box's text with "\r\n" line ends, in stored bytes.
std::string GetBoxText(const QPlainTextEdit* box);
// One tab stop every `units` horizontal dialog units of dlg's font.
void SetTabStops(const CDialog& dlg, QPlainTextEdit* box, int units);
// Tab stops at the given horizontal dialog units.
void SetTabStops(const CDialog& dlg, QPlainTextEdit* box, std::initializer_list<int> units);
// The caret on the last character, scrolled into view.
void ShowEnd(QPlainTextEdit* box);

}  // namespace orv
