// The message box the program shows: the icon, the text and the buttons of the Windows
// box the flags describe. However long the text, the box fits the screen: a text taller
// than the room left beside the buttons scrolls inside the box, so the buttons stay on the
// screen; and characters that have no picture (control bytes of a binary file named in a
// report, say) are shown escaped instead of vanishing or breaking the lines.
#pragma once
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QAbstractButton;
class QDialogButtonBox;
class QTextEdit;

namespace orv {

// The text a box shows for stored bytes: the display text of the bytes, "\r\n" and "\n"
// as line ends, and every other control or format character but a tab as "\xNN" (below
// 0x100) or "\uNNNN".
QString MessageBoxDisplayText(const std::string& bytes);

class CMessageBoxDialog : public QDialog {
    Q_OBJECT
public:
    // text as stored bytes; caption as given (the caller puts the application's title in
    // for an empty one); flags: the MB_ buttons, icon and default button.
    CMessageBoxDialog(const std::string& text, const std::string& caption, unsigned flags, QWidget* parent = nullptr);

    // The text as shown.
    QString text() const;
    // The button that answers id (IDOK, IDCANCEL, ...); null when the box has none.
    QAbstractButton* Button(int id) const;
    // The IDOK, IDCANCEL, ... of the button pressed; the answer of Escape or of closing the
    // window otherwise (Cancel where there is one, else No, Abort or the only button).
    int Answer() const { return m_answer; }
    // Whether the text scrolls inside the box (it is taller than the room the screen gives).
    bool TextScrolls() const { return m_scrolls; }

protected:
    void showEvent(QShowEvent* event) override;
    // Ctrl+C copies the whole text (the selected part when there is one), as the platform's
    // boxes did.
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void FitToScreen();
    struct Choice {
        QAbstractButton* button;
        int id;
    };
    std::vector<Choice> m_buttons;
    QTextEdit* m_text = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    int m_escapeAnswer = 0;
    int m_answer = 0;
    bool m_scrolls = false;
};

}  // namespace orv
