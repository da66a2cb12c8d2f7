/*
 * Converts between the "\r\n" line ends of stored texts and the single line breaks a
 * QPlainTextEdit holds, and sets up wrapping, tab stops and the caret of the trait dialogs' boxes.
 * SetBoxText drops each '\r' that directly precedes '\n' before showing the text. GetBoxText puts
 * a '\r' before every '\n' the box holds.
 */
#include "traits/ui/reportbox.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include "framework/core/text.h"
#include "framework/ui/dialog.h"

namespace orv {

QPlainTextEdit* MakeReportBox(bool readOnly) {
    auto* box = new QPlainTextEdit;
    box->setReadOnly(readOnly);
    // Reports scroll sideways instead of wrapping; editable boxes wrap at the widget's width.
    box->setLineWrapMode(readOnly ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

void SetBoxText(QPlainTextEdit* box, const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    // A '\r' is skipped only when a '\n' follows it: "a\r\nb\r" reaches DisplayText as "a\nb\r".
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) shown += text[i];
    box->setPlainText(QString::fromStdString(DisplayText(shown)));
}

std::string GetBoxText(const QPlainTextEdit* box) {
    const std::string typed = box->toPlainText().toStdString();
    std::string out;
    out.reserve(typed.size());
    for (char c : typed) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void SetTabStops(const CDialog& dlg, QPlainTextEdit* box, int units) {
    QTextOption option = box->document()->defaultTextOption();
    // The list of stops is cleared so that the single distance, mapped from dialog units to
    // pixels, applies throughout.
    option.setTabArray({});
    option.setTabStopDistance(dlg.MapDialogRect({0, 0, units, 0}).right);
    box->document()->setDefaultTextOption(option);
}

void SetTabStops(const CDialog& dlg, QPlainTextEdit* box, std::initializer_list<int> units) {
    QList<qreal> stops;
    for (int u : units) stops.append(dlg.MapDialogRect({0, 0, u, 0}).right);
    QTextOption option = box->document()->defaultTextOption();
    option.setTabArray(stops);
    box->document()->setDefaultTextOption(option);
}

void ShowEnd(QPlainTextEdit* box) {
    QTextCursor cursor = box->textCursor();
    cursor.movePosition(QTextCursor::End);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
}

}  // namespace orv
